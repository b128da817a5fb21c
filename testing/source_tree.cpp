/*
 * Finds the build and source trees at run time. Each tree comes from an environment variable when
 * that is set, else from the build tree's CMakeCache.txt. Every call works the root out again,
 * since nothing is cached. When its own variable is unset, the source root depends on finding the
 * build root.
 */
#include "testing/source_tree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace qtest {

namespace {

namespace fs = std::filesystem;

std::string FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset.
  return value && *value ? value : "";
}

std::string BuildRoot() {
  if (std::string root = FromEnvironment("QUARVEL_BINARY_DIR"); !root.empty()) return root;
  std::error_code ec;
  // The search starts from the folder of the running program, found through its /proc link, and
  // climbs toward the filesystem root.
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  for (fs::path dir = program.parent_path(); !ec && !dir.empty(); dir = dir.parent_path()) {
    // A filesystem error sets ec, which also ends the loop.
    if (fs::exists(dir / "CMakeCache.txt", ec)) return dir.string();
    // The root's parent is the root itself, so without this check the loop would never end.
    if (dir == dir.root_path()) break;
  }
  throw std::runtime_error("no build tree above " + program.string() + " and QUARVEL_BINARY_DIR is not set");
}

// The source folder a build tree was configured from.
std::string SourceRoot() {
  if (std::string root = FromEnvironment("QUARVEL_SOURCE_DIR"); !root.empty()) return root;
  const std::string cache = BuildRoot() + "/CMakeCache.txt";
  std::ifstream in(cache);
  const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
  throw std::runtime_error(cache + " names no source folder and QUARVEL_SOURCE_DIR is not set");
}

}  // namespace

std::string BuildFile(const std::string& relative) { return BuildRoot() + "/" + relative; }

std::string SourceFile(const std::string& relative) { return SourceRoot() + "/" + relative; }

std::string OracleScript(const std::string& name) { return SourceFile("testing/oracles/" + name); }

}  // namespace qtest
