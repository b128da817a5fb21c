// An installer killed alone while the uninstaller it runs for the earlier installation
// goes on: the uninstaller makes no change once its installer is gone, so the setup
// that follows finds the machine as one of them left it, and what it installed stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "installer/tests/installer_run.h"
#include "installer/tests/killed_uninstall.h"
#include "installer/tests/small_payload.h"
#include "installer/tests/step_support.h"
#include "testing/process.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "winplat/host_processes.h"
#include "winplat/programs.h"
#include "winplat/testing.h"

namespace killed_installer_test {

namespace {

// Waits at most two minutes for `done`.
bool WaitFor(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    usleep(10 * 1000);
  }
  return true;
}

// A stopped child of the host process `parent`; 0 when it has none.
pid_t StoppedChildOf(pid_t parent) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string line;
    std::getline(std::ifstream(entry.path() / "stat"), line);
    const size_t close = line.rfind(')');  // "pid (name) state ppid ..."
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    long ppid = 0;
    if (rest >> state >> ppid && ppid == parent && state == 'T') return static_cast<pid_t>(std::stol(name));
  }
  return 0;
}

// Starts a program in this process's group, its output to `out`: a stopped program it
// leaves behind when killed is not hung up on, as it would be in a group of its own.
pid_t StartInThisGroup(std::vector<std::string> argv, const std::string& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error ? 0 : pid;
}

// Kills a program this test left running, should a case end early.
struct KilledAtEnd {
  pid_t pid = 0;
  ~KilledAtEnd() {
    if (pid) kill(pid, SIGKILL);
  }
};

// The change of the uninstaller (its count from 1) that deletes its entry: the last one
// before which a kill leaves the entry, found on copies of the machine as it is now.
unsigned EntryChange() {
  const qtest::TempDir dir("installed");
  winplat::SnapshotMachine(dir.File("root"));
  unsigned kept = 1, gone = 200;  // a kill before change `kept` keeps the entry, before `gone` not
  while (gone - kept > 1) {
    const unsigned kill = (kept + gone) / 2;
    killtest::Restore(dir.File("root"));
    winplat::Programs().UseDefaults();
    winplat::Programs().Set("uninstaller", "kill", std::to_string(kill));
    killtest::RunEntry(runtest::kEntry);
    (winplat::Registry().Exists(runtest::kEntry) ? kept : gone) = kill;
  }
  killtest::Restore(dir.File("root"));
  winplat::Programs().Clear();
  std::filesystem::remove(winplat::RootFile("programs.ini"));
  return kept;
}

TEST(KilledInstaller, ItsUninstallerChangesNothingOnceItIsGone) {
  const runtest::BuiltPayload payload;
  for (const bool atEntry : {false, true}) {
    SCOPED_TRACE(atEntry ? "held before it deletes its entry" : "held before its first change");
    runtest::Machine machine;
    ASSERT_EQ(runtest::RunInstaller(runtest::kDefaultLine).code, 0);
    winplat::Programs().Set("uninstaller", "stop", std::to_string(atEntry ? EntryChange() : 1));

    // A second installation of the site, as a program: it runs the uninstaller of the
    // first, which stops itself at the change chosen; the installer is killed alone.
    const qtest::TempDir dir("installer");
    const pid_t installer = StartInThisGroup({qtest::BuildFile("installer/main/HalvernInstaller"),
                                              "-installDir=C:\\Program Files\\Quarvel Halvern", "-acceptEULA"},
                                             dir.File("out"));
    ASSERT_NE(installer, 0);
    KilledAtEnd installerKilled{installer}, uninstallerKilled;
    int status = 0;
    pid_t uninstaller = 0;
    ASSERT_TRUE(WaitFor(
        [&] { return (uninstaller = StoppedChildOf(installer)) != 0 || waitpid(installer, &status, WNOHANG) != 0; }));
    uninstallerKilled.pid = uninstaller;
    ASSERT_NE(uninstaller, 0) << qtest::FileText(dir.File("out"));
    kill(installer, SIGKILL);
    ASSERT_EQ(waitpid(installer, &status, 0), installer);
    installerKilled.pid = 0;
    EXPECT_TRUE(WIFSIGNALED(status));
    std::filesystem::remove(winplat::RootFile("programs.ini"));

    // A third, while the uninstaller is held; then the uninstaller goes on.
    const runtest::Run third = runtest::RunInstaller(runtest::kDefaultLine);
    EXPECT_EQ(third.code, 0) << third.out << third.err;
    kill(uninstaller, SIGCONT);
    EXPECT_TRUE(WaitFor([&] { return !winplat::HostProcessInfo(uninstaller); }));
    uninstallerKilled.pid = 0;

    winplat::testing::Reboot();
    EXPECT_TRUE(winplat::Registry().Exists(runtest::kEntry));
    const std::string line = killtest::EntryLine(runtest::kEntry);
    EXPECT_TRUE(!line.empty() && steptest::Exists(line.substr(1, line.find('"', 1) - 1))) << line;
    EXPECT_TRUE(steptest::Exists("C:\\Program Files\\Quarvel Halvern\\Halvern.exe"));
    bool stopped = false;
    for (const winplat::TranscriptEntry& entry : winplat::testing::MachineTranscript())
      stopped = stopped || entry.kind == "UninstallStopped";
    EXPECT_TRUE(stopped);
  }
}

}  // namespace

}  // namespace killed_installer_test
