// The host drive turned off by the profile or by WINPLAT_HOST_DRIVE: paths on it reach
// nothing, and standard error says once per folder what keeps it off.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testing/captured_output.h"
#include "win/win.h"
#include "winplat/machine.h"
#include "winplat/testing.h"

namespace host_drive_test {

namespace {

using winplat::testing::FreshMachine;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string WorkingFolder() {
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) ? cwd : "";
}

// What standard error says while the calls run on the host drive, each twice, and on C:.
std::string NoticesOfCalls() {
  qtest::CapturedOutput captured(qtest::CapturedOutput::kBothApart);
  for (int round = 0; round < 2; ++round) {
    for (const char* path : {"relative.txt", "sub\\deeper.txt", "Z:\\tmp\\no-drive\\a.txt", "Z:\\tmp\\no-drive\\b"}) {
      SetLastError(0);
      EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES) << path;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND)) << path;
    }
    HANDLE file = CreateFileA("made.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    EXPECT_NE(GetFileAttributesA("C:\\WINDOWS"), INVALID_FILE_ATTRIBUTES);
  }
  captured.End();
  return captured.Err();
}

TEST(HostDriveOff, EachFolderOnNoDriveIsNamedOnceWithWhatDecides) {
  FreshMachine machine;
  // On: nothing said.
  EXPECT_NE(GetFileAttributesA("Z:\\"), INVALID_FILE_ATTRIBUTES);
  machine.SetProfileValue("drives", "host", "none");
  const std::string profile = machine.Root() + "/machine.ini";
  const std::vector<std::string> lines = Lines(NoticesOfCalls());
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  const std::string why = " lies on no drive of this machine: line ";
  EXPECT_EQ(lines[0].rfind("winplat: the working folder " + WorkingFolder() + why, 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("winplat: Z:\\tmp\\no-drive (the host's /tmp/no-drive)" + why, 0), 0u) << lines[1];
  for (const std::string& line : lines) {
    EXPECT_NE(line.find(" of " + profile + " (\"host=none\" under [drives]) maps no drive to the host's files"),
              std::string::npos)
        << line;
  }

  // Another machine says it again; the profile's drive back on says nothing.
  winplat::ResetInProcessState();
  EXPECT_EQ(Lines(NoticesOfCalls()).size(), 2u);
  machine.SetProfileValue("drives", "host", "Z");
  qtest::CapturedOutput captured(qtest::CapturedOutput::kBothApart);
  EXPECT_NE(GetFileAttributesA("Z:\\"), INVALID_FILE_ATTRIBUTES);
  captured.End();
  EXPECT_EQ(captured.Err(), "");
}

TEST(HostDriveOff, TheEnvironmentTurnsItOffForOneRun) {
  FreshMachine machine;
  setenv("WINPLAT_HOST_DRIVE", "NONE", 1);
  winplat::ResetInProcessState();
  const std::vector<std::string> lines = Lines(NoticesOfCalls());
  unsetenv("WINPLAT_HOST_DRIVE");
  winplat::ResetInProcessState();
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  for (const std::string& line : lines) {
    EXPECT_NE(line.find("lies on no drive of this machine: WINPLAT_HOST_DRIVE=none in the environment"),
              std::string::npos)
        << line;
  }
  // The machine's own drive stays on.
  EXPECT_EQ(winplat::ProfileValue("drives", "host", "Z"), "Z");
  EXPECT_NE(GetFileAttributesA("Z:\\"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace

}  // namespace host_drive_test
