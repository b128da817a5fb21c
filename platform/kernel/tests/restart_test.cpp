// Deletion at restart, INI files, short names and volumes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/registry.h"
#include "winplat/testing.h"

namespace restart_test {

namespace {

using winplat::testing::FreshMachine;

// The registry key whose PendingFileRenameOperations value lists what the restart is to rename or
// delete.
const char kSessionManager[] = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// Creates or empties the file, leaving the single byte "x".
void TouchHost(const std::string& path) { std::ofstream(path, std::ios::binary) << "x"; }

// The strings of the pending renames, empty strings included.
std::vector<std::string> Pending() {
  auto value = winplat::Registry().GetValue(kSessionManager, "PendingFileRenameOperations");
  // An absent value reads as no pending operations.
  if (!value) return {};
  EXPECT_EQ(value->type, static_cast<DWORD>(REG_MULTI_SZ));
  return winplat::MultiStrings(value->data);
}

TEST(PendingRenames, DeleteAtRestartPerProfile) {
  struct Case {
    const char* profile;
    DWORD error;  // 0: scheduled
  } cases[] = {
      {"xp-admin", 0},
      {"xp-user", ERROR_ACCESS_DENIED},
      {"win98", ERROR_CALL_NOT_IMPLEMENTED},
  };
  for (const Case& c : cases) {
    FreshMachine machine(c.profile);
    const std::string file = machine.Root() + "/drive_c/Program Files/a.txt";
    const std::string folder = machine.Root() + "/drive_c/Program Files/Empty";
    TouchHost(file);
    std::filesystem::create_directory(folder);
    SetLastError(0);
    BOOL scheduled = MoveFileExA("C:\\Program Files\\a.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    EXPECT_EQ(scheduled, c.error == 0) << c.profile;
    EXPECT_EQ(GetLastError(), c.error) << c.profile;
    if (c.error) {
      EXPECT_TRUE(Pending().empty()) << c.profile;
      continue;
    }
    EXPECT_EQ(Pending(), (std::vector<std::string>{"\\??\\C:\\Program Files\\a.txt", ""}));
    // A second deletion is appended as a further pair, so the list grows to 4 strings; the folder
    // keeps the case and the trailing backslash it was given.
    EXPECT_TRUE(MoveFileExA("c:\\program files\\EMPTY\\", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(Pending().size(), 4u);
    EXPECT_EQ(Pending()[2], "\\??\\C:\\program files\\EMPTY\\");
    // Scheduling alone leaves the file in place until Reboot.
    EXPECT_TRUE(std::filesystem::exists(file));
    machine.Reboot();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(folder));
    // Once the restart has carried out both deletions, the value itself is gone.
    EXPECT_FALSE(winplat::Registry().GetValue(kSessionManager, "PendingFileRenameOperations"));
  }
  FreshMachine machine;
  // A null target is refused without MOVEFILE_DELAY_UNTIL_REBOOT, and also when one further flag
  // bit is set beside it.
  for (DWORD flags : {0u, MOVEFILE_DELAY_UNTIL_REBOOT | 1u}) {
    EXPECT_FALSE(MoveFileExA("C:\\x", nullptr, flags));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_FALSE(MoveFileExA("C:\\x", "C:\\y", MOVEFILE_DELAY_UNTIL_REBOOT));
}

// A list another program emptied (written as zeros alone) takes a new deletion as a pair
// of its own, which the restart carries out.
TEST(PendingRenames, AnEmptiedListTakesNewDeletions) {
  // The emptied list is tried as one zero byte and as two. Both read as no strings, and the new
  // deletion must start the list instead of following the zeros.
  for (const std::vector<BYTE>& emptied : {std::vector<BYTE>{0}, std::vector<BYTE>{0, 0}}) {
    FreshMachine machine;
    const std::string file = machine.Root() + "/drive_c/Program Files/a.txt";
    TouchHost(file);
    ASSERT_TRUE(winplat::Registry().SetValue(kSessionManager, "PendingFileRenameOperations", REG_MULTI_SZ, emptied));
    EXPECT_TRUE(Pending().empty());
    ASSERT_TRUE(MoveFileExA("C:\\Program Files\\a.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(Pending(), (std::vector<std::string>{"\\??\\C:\\Program Files\\a.txt", ""}));
    machine.Reboot();
    EXPECT_FALSE(std::filesystem::exists(file)) << emptied.size() << " zeros";
  }
}

// A section's block as GetPrivateProfileSectionA gives it.
std::string Section(const char* section, const char* file, DWORD size = 32767, DWORD* result = nullptr) {
  // The size+1 bytes are filled with '#' first, so any byte the call did not write shows as '#'
  // within the n returned; all n bytes are returned, embedded zeros included.
  std::vector<char> buffer(size + 1, '#');
  DWORD n = GetPrivateProfileSectionA(section, buffer.data(), size, file);
  if (result) *result = n;
  return std::string(buffer.data(), n);
}

TEST(IniFiles, SectionsRoundTripInTheWindowsFolder) {
  // A bare file name resolves to C:\WINDOWS, as the host path checked below shows.
  FreshMachine machine("win98");
  const std::string host = machine.Root() + "/drive_c/WINDOWS/WININIT.INI";
  DWORD n = 99;
  // A section that is not there gives an empty block and sets the count to 0, over the 99 it held.
  EXPECT_EQ(Section("Rename", "WININIT.INI", 100, &n), "");
  EXPECT_EQ(n, 0u);

  const char block[] = "NUL=C:\\PROGRA~1\\A.TXT\0NUL=C:\\TEMP\\B\0C:\\NEW.TXT=C:\\OLD.TXT\0";
  ASSERT_TRUE(WritePrivateProfileSectionA("Rename", block, "WININIT.INI"));
  ASSERT_TRUE(WritePrivateProfileStringA("Other", "key", "value", "WININIT.INI"));
  // sizeof block - 1 drops the literal's implicit null, leaving each entry's own terminator.
  // Section and file names match without regard to case.
  EXPECT_EQ(Section("rename", "wininit.ini"), std::string(block, sizeof block - 1));
  // The full path names the same file as the bare name.
  EXPECT_EQ(Section("Other", "C:\\WINDOWS\\WININIT.INI"), std::string("key=value\0", 10));
  std::ifstream in(host, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // On disk there is a bracketed header and CRLF line ends: "[Rename]\r\n" is 10 characters and
  // the first entry with its CRLF is 23, giving 33.
  EXPECT_EQ(text.substr(0, 33), "[Rename]\r\nNUL=C:\\PROGRA~1\\A.TXT\r\n");

  // A block that does not fit is cut at a line; the result is the size less 2.
  EXPECT_EQ(Section("Rename", "WININIT.INI", 30, &n), std::string("NUL=C:\\PROGRA~1\\A.TXT\0\0\0\0\0\0\0\0", 28));
  EXPECT_EQ(n, 28u);

  // Keys replace their line, null values remove it, a null key the section.
  ASSERT_TRUE(WritePrivateProfileStringA("Other", "KEY", "new", "WININIT.INI"));
  EXPECT_EQ(Section("Other", "WININIT.INI"), std::string("KEY=new\0", 8));
  ASSERT_TRUE(WritePrivateProfileStringA("Other", "key", nullptr, "WININIT.INI"));
  EXPECT_EQ(Section("Other", "WININIT.INI"), "");
  ASSERT_TRUE(WritePrivateProfileStringA("Rename", nullptr, nullptr, "WININIT.INI"));
  EXPECT_EQ(Section("Rename", "WININIT.INI"), "");

  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "C:\\missing\\x.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // An injected fault reaches the caller as the code it was given, and the write reports failure.
  winplat::Faults().Add("WritePrivateProfileSectionA", ERROR_ACCESS_DENIED, 1);
  EXPECT_FALSE(WritePrivateProfileSectionA("Rename", block, "WININIT.INI"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// On win98 the restart works through WININIT.INI's [Rename] section. The NUL= entries delete, here
// a file by its short name and then its folder, and "new=old" renames old.txt to new.txt. The
// section is emptied afterwards.
TEST(IniFiles, RestartCarriesOutTheRenameSection) {
  FreshMachine machine("win98");
  const std::string c = machine.Root() + "/drive_c/";
  std::filesystem::create_directory(c + "Program Files/Quarvel Halvern");
  TouchHost(c + "Program Files/Quarvel Halvern/uninst.exe");
  TouchHost(c + "old.txt");
  char shortPath[MAX_PATH];
  // Each long component is replaced by its alias, while uninst.exe already fits the short form and
  // stays as written.
  ASSERT_GT(GetShortPathNameA("C:\\Program Files\\Quarvel Halvern\\uninst.exe", shortPath, MAX_PATH), 0u);
  EXPECT_STREQ(shortPath, "C:\\PROGRA~1\\QUARVE~1\\uninst.exe");
  std::string block =
      std::string("NUL=") + shortPath + '\0' + "NUL=C:\\PROGRA~1\\QUARVE~1" + '\0' + "C:\\new.txt=C:\\old.txt" + '\0';
  ASSERT_TRUE(WritePrivateProfileSectionA("Rename", block.c_str(), "WININIT.INI"));
  machine.Reboot();
  EXPECT_FALSE(std::filesystem::exists(c + "Program Files/Quarvel Halvern"));
  EXPECT_TRUE(std::filesystem::exists(c + "new.txt"));
  EXPECT_FALSE(std::filesystem::exists(c + "old.txt"));
  EXPECT_EQ(Section("Rename", "WININIT.INI"), "");
}

TEST(ShortNames, AliasesByRankAndBack) {
  FreshMachine machine;
  const std::string c = machine.Root() + "/drive_c/";
  std::filesystem::create_directory(c + "Programs Old");
  std::filesystem::create_directory(c + "Program Files/T x");
  TouchHost(c + "Program Files/T x/HalvernCfgManip.dll");
  TouchHost(c + "Program Files/a.txt");
  struct Case {
    const char* path;
    std::string expected;  // "": fails with `error`
    DWORD error;
  } cases[] = {
      {"C:\\Program Files", "C:\\PROGRA~1", 0},
      {"C:\\Programs Old", "C:\\PROGRA~2", 0},
      {"c:\\program files\\", "c:\\PROGRA~1\\", 0},
      {"C:\\Program Files\\T x\\HalvernCfgManip.dll", "C:\\PROGRA~1\\TX~1\\HALVER~1.DLL", 0},
      {"C:\\Program Files\\a.txt", "C:\\PROGRA~1\\a.txt", 0},
      {"\\\\?\\C:\\Program Files\\a.txt", "\\\\?\\C:\\PROGRA~1\\a.txt", 0},
      {"C:\\PROGRA~2", "C:\\PROGRA~2", 0},
      {"C:\\", "C:\\", 0},
      {"C:\\Program Files\\missing.txt", "", ERROR_FILE_NOT_FOUND},
      {"C:\\Missing\\a.txt", "", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& k : cases) {
    char buffer[MAX_PATH];
    SetLastError(0);
    DWORD n = GetShortPathNameA(k.path, buffer, sizeof buffer);
    // A missing last component fails with ERROR_FILE_NOT_FOUND and a missing folder on the way
    // with ERROR_PATH_NOT_FOUND; both return a count of 0.
    if (k.expected.empty()) {
      EXPECT_EQ(n, 0u) << k.path;
      EXPECT_EQ(GetLastError(), k.error) << k.path;
      continue;
    }
    EXPECT_EQ(n, k.expected.size()) << k.path;
    EXPECT_EQ(std::string(buffer), k.expected) << k.path;
    // A buffer exactly as long as the alias has no room for the terminator, so the call returns
    // the size needed: for C:\PROGRA~1, 11 characters, it returns 12.
    EXPECT_EQ(GetShortPathNameA(k.path, buffer, static_cast<DWORD>(k.expected.size())), k.expected.size() + 1);
    // The alias names the same file.
    EXPECT_NE(GetFileAttributesA(k.expected.c_str()), INVALID_FILE_ATTRIBUTES) << k.expected;
  }
}

TEST(Volumes, PathsAndInformation) {
  // The profile adds a FAT32 drive D beside the NTFS drive C.
  FreshMachine machine("xp-admin+with-fat-d");
  struct PathCase {
    const char* path;
    const char* root;
  } paths[] = {
      {"C:\\x\\y", "C:\\"},
      {"c:/x", "C:\\"},
      {"\\\\srv\\share\\d\\f", "\\\\srv\\share\\"},
      {"\\\\srv\\share", "\\\\srv\\share\\"},
      {"D:\\data", "D:\\"},
  };
  // Drive paths reduce to their root with a backslash, whatever the slash or letter case. A UNC
  // path reduces to \\server\share\, with the backslash added when absent, and the wide call must
  // agree.
  for (const PathCase& p : paths) {
    char buffer[MAX_PATH];
    ASSERT_TRUE(GetVolumePathNameA(p.path, buffer, sizeof buffer)) << p.path;
    EXPECT_STREQ(buffer, p.root);
    char16_t wide[MAX_PATH];
    std::u16string widePath(p.path, p.path + std::strlen(p.path));
    ASSERT_TRUE(GetVolumePathNameW(widePath.c_str(), wide, MAX_PATH));
    EXPECT_EQ(std::u16string(wide), std::u16string(p.root, p.root + std::strlen(p.root)));
  }
  char small[3];
  // "C:\" with its terminator needs 4 characters, one more than the 3 given.
  EXPECT_FALSE(GetVolumePathNameA("C:\\x", small, sizeof small));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));

  struct InfoCase {
    const char* root;
    std::string fileSystem;  // "": fails with `error`
    bool acls;
    DWORD error;
  } infos[] = {
      {"C:\\", "NTFS", true, 0},
      {"D:\\", "FAT32", false, 0},
      {"\\\\srv\\share\\", "NTFS", true, 0},
      {"C:\\WINDOWS\\", "", false, ERROR_DIR_NOT_ROOT},
      {"C:", "", false, ERROR_DIR_NOT_ROOT},
      {"Q:\\", "", false, ERROR_PATH_NOT_FOUND},
  };
  // Only a root with a trailing backslash is accepted: a folder below it or a bare "C:" fails with
  // ERROR_DIR_NOT_ROOT, and an unknown letter with ERROR_PATH_NOT_FOUND. The NTFS roots, the share
  // included, report persistent ACLs; FAT32 does not.
  for (const InfoCase& k : infos) {
    char name[MAX_PATH], label[MAX_PATH];
    DWORD serial = 0, component = 0, flags = 0;
    SetLastError(0);
    BOOL ok = GetVolumeInformationA(k.root, label, sizeof label, &serial, &component, &flags, name, sizeof name);
    EXPECT_EQ(ok, !k.fileSystem.empty()) << k.root;
    if (!ok) {
      EXPECT_EQ(GetLastError(), k.error) << k.root;
      continue;
    }
    EXPECT_EQ(std::string(name), k.fileSystem) << k.root;
    EXPECT_EQ((flags & FS_PERSISTENT_ACLS) != 0, k.acls) << k.root;
    // The maximum component length is 255 on every volume listed.
    EXPECT_EQ(component, 255u);
  }
  char16_t wideName[16];
  DWORD flags = 0;
  // Outputs that are not wanted may be null with a size of 0.
  ASSERT_TRUE(GetVolumeInformationW(u"D:\\", nullptr, 0, nullptr, nullptr, &flags, wideName, 16));
  EXPECT_EQ(std::u16string(wideName), u"FAT32");
  char tiny[4];
  // "NTFS" with its terminator needs 5 characters, one more than tiny holds, so this call fails
  // with ERROR_BAD_LENGTH.
  EXPECT_FALSE(GetVolumeInformationA("C:\\", nullptr, 0, nullptr, nullptr, nullptr, tiny, sizeof tiny));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_LENGTH));
}

// The profile's [drives] host names the letter that maps the host, and that letter reports
// DRIVE_REMOTE; with "none", Z has no root at all. UNC roots are remote, while a folder below a
// root or an unknown letter has no root dir.
TEST(Volumes, DriveTypes) {
  struct Case {
    const char* host;  // the profile's [drives] host
    const char* root;
    UINT type;
  } cases[] = {
      {"Z", "C:\\", DRIVE_FIXED},
      {"Z", "D:\\", DRIVE_FIXED},
      {"Z", "Z:\\", DRIVE_REMOTE},
      {"none", "Z:\\", DRIVE_NO_ROOT_DIR},
      {"H", "H:\\", DRIVE_REMOTE},
      {"Z", "\\\\srv\\share\\", DRIVE_REMOTE},
      {"Z", "C:\\WINDOWS\\", DRIVE_NO_ROOT_DIR},
      {"Z", "Q:\\", DRIVE_NO_ROOT_DIR},
  };
  for (const Case& c : cases) {
    // A new machine per case, so the profile value set for one case does not carry into the next.
    FreshMachine machine("xp-admin+with-fat-d");
    machine.SetProfileValue("drives", "host", c.host);
    EXPECT_EQ(GetDriveTypeA(c.root), c.type) << c.root << " with the host drive " << c.host;
  }
}

// Only the xp and w2k profiles export GetVolumePathNameA and W from kernel32, while MoveFileExA is
// there in all four.
TEST(Volumes, ExportedFromWindows2000On) {
  struct Case {
    const char* profile;
    bool volumePath;
  } cases[] = {{"xp-admin", true}, {"w2k-admin", true}, {"nt4-sp6-admin", false}, {"win98", false}};
  for (const Case& c : cases) {
    FreshMachine machine(c.profile);
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    EXPECT_EQ(GetProcAddress(kernel, "GetVolumePathNameA") != nullptr, c.volumePath) << c.profile;
    EXPECT_EQ(GetProcAddress(kernel, "GetVolumePathNameW") != nullptr, c.volumePath) << c.profile;
    EXPECT_NE(GetProcAddress(kernel, "MoveFileExA"), nullptr) << c.profile;
    // Balances the LoadLibraryA above.
    FreeLibrary(kernel);
  }
}

}  // namespace

}  // namespace restart_test
