// An installation's uninstaller killed before each of its changes in turn: run again
// from its entry, and the machine restarted, it leaves nothing of the installation.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "installer/tests/step_support.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/machine.h"
#include "winplat/machine_diff.h"
#include "winplat/programs.h"
#include "winplat/testing.h"
#include "winplat/whole_files.h"

namespace killtest {

// The exit status of a program killed with SIGKILL.
inline constexpr DWORD kKilled = 128 + 9;

// The uninstall line of the entry; "" when it has none.
inline std::string EntryLine(const std::string& entry) {
  const auto value = winplat::Registry().GetValue(entry, "UninstallString");
  if (!value) return "";
  std::string line(value->data.begin(), value->data.end());
  while (!line.empty() && line.back() == '\0') line.pop_back();
  return line;
}

// Runs the uninstall line of the entry as a program, as the list of programs does; its
// exit code, or nullopt when the entry has no line (the uninstallation is over).
inline std::optional<DWORD> RunEntry(const std::string& entry) {
  std::string line = EntryLine(entry);
  if (line.empty()) return std::nullopt;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << line << ": " << GetLastError();
    return GetLastError();
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return code;
}

// Puts the machine's root back as a snapshot (winplat::SnapshotMachine) holds it.
inline void Restore(const std::string& snapshot) { winplat::testing::RestoreMachine(snapshot); }

// On the machine in force, with `before` taken before `install`: installs, then for
// each change of the uninstaller in turn kills it before that change, runs it again
// from its entry when the entry is still there, restarts, and expects nothing left
// but what `kept` accepts. The uninstaller runs in process (its stand-in stops where a
// program is killed), as a program killed with SIGKILL where `asProgram` says so. The
// number of changes the uninstaller made.
inline unsigned UninstallKilledAtEveryChange(const steptest::MachineBefore& before, const std::function<int()>& install,
                                             const std::string& entry,
                                             const std::function<bool(const std::string&)>& kept,
                                             const std::function<bool(unsigned)>& asProgram) {
  EXPECT_EQ(install(), 0);
  const qtest::TempDir dir("installed");
  winplat::SnapshotMachine(dir.File("root"));
  const auto left = [&] {
    std::vector<std::string> changes = before.Diff();
    std::erase_if(changes, kept);
    return changes;
  };
  for (unsigned kill = 1; kill < 100; ++kill) {
    const bool program = asProgram(kill);
    SCOPED_TRACE("killed before change " + std::to_string(kill) + (program ? ", a program" : ""));
    Restore(dir.File("root"));
    if (!program) winplat::Programs().UseDefaults();
    winplat::Programs().Set("uninstaller", "kill", std::to_string(kill));
    const std::optional<DWORD> first = RunEntry(entry);
    std::filesystem::remove(winplat::RootFile("programs.ini"));
    winplat::Programs().UseDefaults();
    if (first != kKilled) {
      // Every change made: the uninstallation is whole.
      EXPECT_EQ(first, 0u);
      winplat::testing::Reboot();
      EXPECT_THAT(left(), ::testing::IsEmpty());
      return kill - 1;
    }
    const std::optional<DWORD> second = RunEntry(entry);
    EXPECT_TRUE(!second || *second == 0) << second.value_or(0);
    winplat::testing::Reboot();
    EXPECT_THAT(left(), ::testing::IsEmpty());
  }
  ADD_FAILURE() << "the uninstaller never finished";
  return 0;
}

}  // namespace killtest
