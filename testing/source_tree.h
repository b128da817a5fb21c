// Where a test program finds the project's files at run time: the source tree (oracle
// scripts, vector files) and the build tree (the programs the tests run).
#pragma once

#include <string>

namespace qtest {

// Host path of a file of the build tree ("config/cfgshell"). The tree is
// QUARVEL_BINARY_DIR when set, else the nearest folder above the test program that holds
// a CMakeCache.txt. Throws std::runtime_error when neither is found.
std::string BuildFile(const std::string& relative);

// Host path of a file of the source tree ("VoRarEzu/tests/data/blowfish_ecb.txt"). The
// tree is QUARVEL_SOURCE_DIR when set, else the source folder the build tree's
// CMakeCache.txt names. Throws std::runtime_error when neither is found.
std::string SourceFile(const std::string& relative);

// Host path of a script of the shared oracle folder, testing/oracles/.
std::string OracleScript(const std::string& name);

}  // namespace qtest
