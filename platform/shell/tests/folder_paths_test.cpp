// The shell's special folders on each machine, as programs reach them: through
// "shell32.dll", whose export is there only from browser version 4.71 on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/testing.h"

namespace folder_paths_test {

namespace {

using winplat::testing::FreshMachine;

using SpecialFolderPath = BOOL(WINAPI*)(HWND, LPSTR, int, BOOL);

SpecialFolderPath Export() {
  // Loads shell32 and looks up the export. It returns null when either the library or the export
  // is missing, and GetLastError tells which one.
  HMODULE shell = LoadLibraryA("shell32.dll");
  return shell ? reinterpret_cast<SpecialFolderPath>(GetProcAddress(shell, "SHGetSpecialFolderPathA")) : nullptr;
}

// The folder of a CSIDL, or "-" when the call fails.
std::string Folder(SpecialFolderPath call, int csidl, BOOL create = TRUE) {
  // The buffer is prefilled, but a failed call gives "-" whatever the buffer holds, so leftover
  // text never passes as a path.
  char path[MAX_PATH] = "untouched";
  return call(nullptr, path, csidl, create) ? path : "-";
}

// For each profile, lists the six folders in the order of csidls. win98 has no common folders, and
// nt4 has no common administrative tools.
TEST(SpecialFolders, EachMachinesFolders) {
  const std::string xp = "C:\\Documents and Settings\\";
  const std::string nt4 = "C:\\WINDOWS\\Profiles\\";
  struct Case {
    const char* profile;
    // CSIDL 2, 0x10, 23, 0x19, 38, 47; "-" when the call fails
    std::vector<std::string> folders;
  } cases[] = {
      {"xp-admin",
       {xp + "Administrator\\Start Menu\\Programs", xp + "Administrator\\Desktop",
        xp + "All Users\\Start Menu\\Programs", xp + "All Users\\Desktop", "C:\\Program Files",
        xp + "All Users\\Start Menu\\Programs\\Administrative Tools"}},
      {"xp-user",
       {xp + "User\\Start Menu\\Programs", xp + "User\\Desktop", xp + "All Users\\Start Menu\\Programs",
        xp + "All Users\\Desktop", "C:\\Program Files", xp + "All Users\\Start Menu\\Programs\\Administrative Tools"}},
      {"w2k-admin",
       {xp + "Administrator\\Start Menu\\Programs", xp + "Administrator\\Desktop",
        xp + "All Users\\Start Menu\\Programs", xp + "All Users\\Desktop", "C:\\Program Files",
        xp + "All Users\\Start Menu\\Programs\\Administrative Tools"}},
      {"w2003-admin",
       {xp + "Administrator\\Start Menu\\Programs", xp + "Administrator\\Desktop",
        xp + "All Users\\Start Menu\\Programs", xp + "All Users\\Desktop", "C:\\Program Files",
        xp + "All Users\\Start Menu\\Programs\\Administrative Tools"}},
      {"nt4-sp6-admin",
       {nt4 + "Administrator\\Start Menu\\Programs", nt4 + "Administrator\\Desktop",
        nt4 + "All Users\\Start Menu\\Programs", nt4 + "All Users\\Desktop", "C:\\Program Files", "-"}},
      {"win98", {"C:\\WINDOWS\\Start Menu\\Programs", "C:\\WINDOWS\\Desktop", "-", "-", "C:\\Program Files", "-"}},
  };
  // The i-th expected folder of each case belongs to csidls[i]. The two lists must stay in the
  // same order.
  const int csidls[] = {CSIDL_PROGRAMS,        CSIDL_DESKTOPDIRECTORY,
                        CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY,
                        CSIDL_PROGRAM_FILES,   CSIDL_COMMON_ADMINTOOLS};
  for (const Case& c : cases) {
    // Each profile gets a fresh machine, so folders made by create=TRUE in one case cannot carry
    // over to the next.
    FreshMachine machine(c.profile);
    SpecialFolderPath call = Export();
    ASSERT_NE(call, nullptr) << c.profile;
    for (size_t i = 0; i < c.folders.size(); ++i) {
      EXPECT_EQ(Folder(call, csidls[i]), c.folders[i]) << c.profile << " " << csidls[i];
      if (c.folders[i] != "-") {
        // Since create is TRUE by default, each folder the call reports must exist on the machine
        // afterwards.
        EXPECT_NE(GetFileAttributesA(c.folders[i].c_str()), INVALID_FILE_ATTRIBUTES) << c.profile << " " << csidls[i];
      }
    }
    EXPECT_EQ(Folder(call, 0x0005), "-") << c.profile;  // CSIDL_PERSONAL: not served
  }
}

TEST(SpecialFolders, NoExportBelowBrowser471) {
  // On nt4-sp5 the browser version is below 4.71. GetProcAddress fails with ERROR_PROC_NOT_FOUND,
  // while shell32 itself still loads.
  FreshMachine machine("nt4-sp5-admin");
  EXPECT_EQ(Export(), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_NE(LoadLibraryA("shell32.dll"), nullptr);
  // The browser's version decides, as the program reads it.
  struct Case {
    const char* version;
    bool exported;
  } cases[] = {{"4.71.1712", true}, {"4.70.3110", false}, {"5.0", true}, {"10.0.1", true}, {"garbage", false}};
  for (const Case& c : cases) {
    // Each case rewrites the registry value and calls Export again, so the version is read again
    // for each lookup.
    winplat::Registry().SetString("HKLM\\SOFTWARE\\Microsoft\\Internet Explorer", "Version", c.version);
    EXPECT_EQ(Export() != nullptr, c.exported) << c.version;
  }
}

TEST(SpecialFolders, CreateMakesTheMissingFolder) {
  FreshMachine machine;
  const std::string host = machine.Root() + "/drive_c/Documents and Settings/All Users/Start Menu/Programs";
  // Removing Programs on the host also removes the parent of Administrative Tools, so two levels
  // are missing.
  std::filesystem::remove_all(host);
  SpecialFolderPath call = Export();
  const std::string tools = "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Administrative Tools";
  // With create FALSE the call fails and creates nothing.
  EXPECT_EQ(Folder(call, CSIDL_COMMON_ADMINTOOLS, FALSE), "-");
  EXPECT_FALSE(std::filesystem::exists(host));
  // With create TRUE both missing levels are made, and the same path is then found with create
  // FALSE.
  EXPECT_EQ(Folder(call, CSIDL_COMMON_ADMINTOOLS, TRUE), tools);
  EXPECT_TRUE(std::filesystem::is_directory(host + "/Administrative Tools"));
  EXPECT_EQ(Folder(call, CSIDL_COMMON_ADMINTOOLS, FALSE), tools);

  // The fault is filtered to the argument "47", which is CSIDL_COMMON_ADMINTOOLS, and has count 1:
  // one failure, then normal results.
  winplat::Faults().Add("SHGetSpecialFolderPathA", ERROR_ACCESS_DENIED, 1, "47");
  EXPECT_EQ(Folder(call, CSIDL_COMMON_ADMINTOOLS), "-");
  EXPECT_EQ(Folder(call, CSIDL_COMMON_ADMINTOOLS), tools);
}

}  // namespace

}  // namespace folder_paths_test
