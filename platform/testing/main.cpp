// The main of every test program.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The build the program lies in: QUARVEL_BINARY_DIR, else the nearest folder above it
// that holds a CMakeCache.txt.
fs::path BuildRoot(const fs::path& program) {
  if (const std::string root = Variable("QUARVEL_BINARY_DIR"); !root.empty()) return fs::absolute(root);
  std::error_code ec;
  for (fs::path dir = program.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (fs::exists(dir / "CMakeCache.txt", ec)) return dir;
    if (dir == dir.root_path()) break;
  }
  throw std::runtime_error("no build tree above " + program.string() + " and QUARVEL_BINARY_DIR is not set");
}

// The source folder the build was configured from: QUARVEL_SOURCE_DIR, else the cache's.
fs::path SourceRoot(const fs::path& build) {
  if (const std::string root = Variable("QUARVEL_SOURCE_DIR"); !root.empty()) return root;
  std::ifstream in(build / "CMakeCache.txt");
  const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
  throw std::runtime_error((build / "CMakeCache.txt").string() + " names no source folder");
}

// The outside programs the tests start (ssh, sshd, PuTTY's tools, python3, php ...) keep
// what they keep in <build>/outside/<test program>/, never in the home of whoever runs
// the tests: scripts/outside_homes.py makes the folders and gives the variables (HOME,
// PUTTYDIR, the XDG folders, PATH with its wrappers), once per test program; the
// programs it starts again (death tests, child cases) inherit them.
void KeepOutsideProgramsInTheBuild() {
  fs::path program = fs::read_symlink("/proc/self/exe");
  // A program relinked while it runs reads as "<path> (deleted)".
  const std::string deleted = " (deleted)";
  if (const std::string text = program.string(); text.size() > deleted.size() && text.ends_with(deleted))
    program = text.substr(0, text.size() - deleted.size());
  const fs::path build = BuildRoot(program);
  const std::string name = program.filename().string();
  if (Variable("HOME") == (build / "outside" / name / "home").string()) return;
  const std::string script = (SourceRoot(build) / "scripts" / "outside_homes.py").string();
  std::vector<std::string> words{"/usr/bin/python3", "-B", script, build.string(), name};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; started == 0 && (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0)
      text.append(buffer, static_cast<size_t>(n));
    else if (errno != EINTR)
      break;
  }
  close(out[0]);
  int status = 0;
  if (started != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(script + " failed");
  for (size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
    const std::string entry = text.substr(start, end - start);
    const size_t equals = entry.find('=');
    if (equals != std::string::npos) setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    KeepOutsideProgramsInTheBuild();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: the outside programs' folder: %s\n", argv[0], e.what());
    return 2;
  }
  ::testing::InitGoogleTest(&argc, argv);
  // Death tests re-run the program: the thread-safe style works with the sanitizers.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  return RUN_ALL_TESTS();
}
