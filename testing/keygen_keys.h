// Key pairs made by ssh-keygen, the judge of the key formats.
#pragma once

#include <string>

#include "testing/temp_dir.h"

namespace qtest {

struct KeygenKey {
  std::string privatePath;
  std::string pubPath;  // the OpenSSH public-key line
  std::string comment;
  std::string blob;  // the public-key blob of that line
};

// `ssh-keygen -t <type> [-b <bits>] -N '' -C <comment> <options> -f <dir>/<name>`;
// bits 0 leaves the type's default. Throws std::runtime_error when ssh-keygen fails.
KeygenKey MakeKeygenKey(const TempDir& dir, const std::string& name, const std::string& type, int bits,
                        const std::string& comment, const std::string& options = "");

}  // namespace qtest
