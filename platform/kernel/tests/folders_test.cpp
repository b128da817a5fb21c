// Searches, attributes, deleting, folders and their security, the temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/file_system.h"
#include "winplat/testing.h"

namespace folders_test {

namespace {

using winplat::testing::FreshMachine;

// Host maps a path under C: to its file under the machine's drive_c folder. Touch writes one byte
// by default, which is why the searches below report a size of 1.
class Folders : public ::testing::Test {
 protected:
  std::string Host(const std::string& relative) { return m_machine.Root() + "/drive_c/" + relative; }
  void Touch(const std::string& relative, const std::string& bytes = "x") {
    std::ofstream(Host(relative), std::ios::binary) << bytes;
  }
  FreshMachine m_machine;
};

// Every name a search gives, in order; "" alone when the search fails.
std::vector<std::string> Search(const char* pattern, DWORD* error = nullptr) {
  // On failure, only the error out-parameter is written, so a caller's 0 stays 0 when the search
  // succeeds.
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) {
    if (error) *error = GetLastError();
    return {""};
  }
  do names.push_back(data.cFileName);
  while (FindNextFileA(find, &data));
  // The enumeration must end with ERROR_NO_MORE_FILES rather than some other failure, and the
  // handle must close.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(find));
  return names;
}

TEST_F(Folders, SearchesInNameOrder) {
  // The names are in mixed case so that the order is shown to ignore case: A.TXT, b.txt, c.log,
  // long name.text, then Sub.
  std::filesystem::create_directories(Host("d/Sub"));
  Touch("d/b.txt");
  Touch("d/A.TXT");
  Touch("d/c.log");
  Touch("d/long name.text");
  // Slashes are accepted as separators and case is ignored in the drive, folder and name, but the
  // name comes back in its stored case. A trailing backslash gives ERROR_FILE_NOT_FOUND, while a
  // missing folder gives ERROR_PATH_NOT_FOUND.
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
    DWORD error;
  } cases[] = {
      {"C:\\d\\*", {".", "..", "A.TXT", "b.txt", "c.log", "long name.text", "Sub"}, 0},
      {"C:\\d\\*.*", {".", "..", "A.TXT", "b.txt", "c.log", "long name.text", "Sub"}, 0},
      {"c:/D/*.TXT", {"A.TXT", "b.txt"}, 0},
      {"C:\\d\\?.log", {"c.log"}, 0},
      {"C:\\d\\B.TXT", {"b.txt"}, 0},
      {"C:\\d\\sub", {"Sub"}, 0},
      {"C:\\*", {"d", "Documents and Settings", "Program Files", "WINDOWS"}, 0},
      {"C:\\d\\*.exe", {""}, ERROR_FILE_NOT_FOUND},
      {"C:\\d\\missing", {""}, ERROR_FILE_NOT_FOUND},
      {"C:\\d\\", {""}, ERROR_FILE_NOT_FOUND},
      {"C:\\nowhere\\*", {""}, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    DWORD error = 0;
    EXPECT_EQ(Search(c.pattern, &error), c.names) << c.pattern;
    EXPECT_EQ(error, c.error) << c.pattern;
  }

  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA("C:\\d\\long name.text", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // The short name drops the space, keeps the first six letters in upper case with ~1, and cuts
  // the extension to three: "long name.text" becomes LONGNA~1.TEX.
  EXPECT_EQ(std::string(data.cAlternateFileName), "LONGNA~1.TEX");
  EXPECT_EQ(data.nFileSizeLow, 1u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  FindClose(find);
  // A handle already closed is refused on a second close.
  EXPECT_FALSE(FindClose(find));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // A search that fails on its way ends there.
  find = FindFirstFileA("C:\\d\\*.txt", &data);
  winplat::Faults().Add("FindNextFileA", ERROR_NOT_ENOUGH_MEMORY, 1);
  // The failing call consumes no entry: FindFirstFileA gave A.TXT, and the call after the fault
  // still gives b.txt.
  EXPECT_FALSE(FindNextFileA(find, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_TRUE(FindNextFileA(find, &data));
  EXPECT_STREQ(data.cFileName, "b.txt");
  FindClose(find);
}

TEST_F(Folders, AttributesAndDeletion) {
  std::filesystem::create_directories(Host("d/full"));
  Touch("d/full/f");
  Touch("d/plain");
  Touch("d/readonly");
  chmod(Host("d/readonly").c_str(), 0444);
  Touch("d/open");
  Touch("d/locked");
  // This handle stays open through the loop, so its delete fails with a sharing violation; it is
  // closed at the end and the delete then succeeds.
  HANDLE open = CreateFileA("C:\\d\\open", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  // The lock comes from the fault layer rather than from an open handle, and it gives the same
  // sharing violation.
  winplat::Faults().LockFile("C:\\d\\locked");
  Touch("d/target", "kept");
  ASSERT_EQ(symlink(Host("d/target").c_str(), Host("d/link").c_str()), 0);
  ASSERT_EQ(symlink(Host("d/full").c_str(), Host("d/folderlink").c_str()), 0);
  ASSERT_EQ(symlink(Host("d/none").c_str(), Host("d/dangling").c_str()), 0);

  // The read-only host mode shows up as FILE_ATTRIBUTE_READONLY, and DeleteFileA refuses a folder
  // with ERROR_ACCESS_DENIED. Links carry the reparse-point bit together with the kind of their
  // target, and a dangling link reads as a file.
  struct Case {
    const char* path;
    DWORD attributes;  // INVALID_FILE_ATTRIBUTES: fails with `error`
    DWORD error;
    DWORD deleteError;  // 0: DeleteFileA succeeds
  } cases[] = {
      {"C:\\d\\plain", FILE_ATTRIBUTE_ARCHIVE, 0, 0},
      {"C:\\d\\readonly", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0, ERROR_ACCESS_DENIED},
      {"C:\\D\\FULL", FILE_ATTRIBUTE_DIRECTORY, 0, ERROR_ACCESS_DENIED},
      {"C:\\d\\open", FILE_ATTRIBUTE_ARCHIVE, 0, ERROR_SHARING_VIOLATION},
      {"C:\\d\\locked", FILE_ATTRIBUTE_ARCHIVE, 0, ERROR_SHARING_VIOLATION},
      // A link is marked; deleting it leaves what it points at.
      {"C:\\d\\link", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, 0, 0},
      {"C:\\d\\folderlink", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 0, 0},
      {"C:\\d\\dangling", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, 0, 0},
      {"C:\\d\\missing", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
      {"C:\\nowhere\\x", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // Cleared so that a successful GetFileAttributesA must leave the error at 0.
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesA(c.path), c.attributes) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
    // A nonzero deleteError means the delete is expected to fail, and its error is checked.
    EXPECT_EQ(DeleteFileA(c.path), c.deleteError == 0) << c.path;
    if (c.deleteError) {
      EXPECT_EQ(GetLastError(), c.deleteError) << c.path;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(Host("d/plain")));
  // Deleting the links removed only the links: the file target and the folder target are still
  // there.
  EXPECT_TRUE(std::filesystem::exists(Host("d/target")));
  EXPECT_TRUE(std::filesystem::is_directory(Host("d/full")));
  CloseHandle(open);
  EXPECT_TRUE(DeleteFileA("C:\\d\\open"));
}

TEST_F(Folders, MakeAndRemove) {
  Touch("file");
  EXPECT_TRUE(CreateDirectoryA("C:\\New", nullptr));
  EXPECT_TRUE(std::filesystem::is_directory(Host("New")));
  Touch("New/inside");
  struct Case {
    const char* path;
    DWORD createError;
    DWORD removeError;
  } cases[] = {
      {"C:\\new", ERROR_ALREADY_EXISTS, ERROR_DIR_NOT_EMPTY},
      {"C:\\file", ERROR_ALREADY_EXISTS, ERROR_DIRECTORY},
      {"C:\\missing\\child", ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(CreateDirectoryA(c.path, nullptr)) << c.path;
    EXPECT_EQ(GetLastError(), c.createError) << c.path;
    EXPECT_FALSE(RemoveDirectoryA(c.path)) << c.path;
    EXPECT_EQ(GetLastError(), c.removeError) << c.path;
  }
  EXPECT_FALSE(RemoveDirectoryA("C:\\gone"));
  // When the parent exists but the folder does not, the error is ERROR_FILE_NOT_FOUND, not
  // ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(DeleteFileA("C:\\New\\inside"));
  // The folder is emptied first, because a non-empty one is refused; the upper-case name still
  // finds it.
  EXPECT_TRUE(RemoveDirectoryA("C:\\NEW"));
  EXPECT_FALSE(std::filesystem::exists(Host("New")));
}

// A descriptor whose DACL allows `sid` everything, inheritable by folders and files.
struct Descriptor {
  explicit Descriptor(const char* sid) {
    acl = winplat::BuildAcl(
        {{ACCESS_ALLOWED_ACE_TYPE, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, 0x1F01FF, winplat::SidFromText(sid)}});
    sd.Revision = SECURITY_DESCRIPTOR_REVISION;
    // SE_DACL_PROTECTED keeps the folder from taking entries from its parent, and the store
    // reports this control back unchanged.
    sd.Control = SE_DACL_PRESENT | SE_DACL_PROTECTED;
    sd.Dacl = reinterpret_cast<PACL>(acl.data());
    attributes = {sizeof attributes, &sd, FALSE};
  }
  std::vector<BYTE> acl;
  SECURITY_DESCRIPTOR sd{};
  SECURITY_ATTRIBUTES attributes{};
};

TEST(FolderSecurity, GivenKeptInheritedMarked) {
  FreshMachine machine("xp-admin+with-fat-d");
  Descriptor admins("S-1-5-32-544");
  ASSERT_TRUE(CreateDirectoryA("C:\\Secured", &admins.attributes));
  // The lookup ignores case and accepts a trailing backslash.
  auto secured = winplat::StoredFileSecurity(u"c:\\secured\\");
  ASSERT_TRUE(secured);
  EXPECT_EQ(secured->control, SE_DACL_PRESENT | SE_DACL_PROTECTED);
  ASSERT_EQ(secured->dacl.size(), 1u);

  // Made without a descriptor: the parent's entries, marked inherited.
  ASSERT_TRUE(CreateDirectoryA("C:\\Secured\\Child", nullptr));
  HANDLE file =
      CreateFileA("C:\\Secured\\Child\\f.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  // The child folder keeps the inheritance flags beside INHERITED_ACE, while the file gets
  // INHERITED_ACE alone. Both have their control changed from protected to SE_DACL_AUTO_INHERITED.
  struct Case {
    const char16_t* path;
    BYTE flags;
  } cases[] = {
      {u"C:\\Secured\\Child", INHERITED_ACE | OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE},
      {u"C:\\SECURED\\CHILD\\F.TXT", INHERITED_ACE},
  };
  for (const Case& c : cases) {
    auto security = winplat::StoredFileSecurity(c.path);
    ASSERT_TRUE(security);
    EXPECT_EQ(security->control, SE_DACL_PRESENT | SE_DACL_AUTO_INHERITED);
    ASSERT_EQ(security->dacl.size(), 1u);
    EXPECT_EQ(security->dacl[0].flags, c.flags);
    EXPECT_EQ(security->dacl[0].sid, winplat::SidFromText("S-1-5-32-544"));
  }

  // A parent the store lacks: the default; a volume without access lists keeps nothing.
  ASSERT_TRUE(CreateDirectoryA("C:\\Plain", nullptr));
  EXPECT_FALSE(winplat::StoredFileSecurity(u"C:\\Plain"));
  // With no stored entry, Security reports a default list of 3 entries.
  EXPECT_EQ(winplat::testing::Security("C:\\Plain").dacl.size(), 3u);
  ASSERT_TRUE(CreateDirectoryA("D:\\Fat", &admins.attributes));
  // D: in this profile stores nothing even when a descriptor is given.
  EXPECT_FALSE(winplat::StoredFileSecurity(u"D:\\Fat"));

  // Removed with its folder.
  ASSERT_TRUE(DeleteFileA("C:\\Secured\\Child\\f.txt"));
  ASSERT_TRUE(RemoveDirectoryA("C:\\Secured\\Child"));
  // Removing the folder drops its entry but leaves the parent's.
  EXPECT_FALSE(winplat::StoredFileSecurity(u"C:\\Secured\\Child"));
  EXPECT_TRUE(winplat::StoredFileSecurity(u"C:\\Secured"));

  // A zero-filled descriptor, with no revision set, is refused.
  SECURITY_DESCRIPTOR bad{};
  SECURITY_ATTRIBUTES badAttributes{sizeof badAttributes, &bad, FALSE};
  EXPECT_FALSE(CreateDirectoryA("C:\\Bad", &badAttributes));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR));
}

// Each profile takes its temporary folder from its own environment. The path ends with a
// backslash, and the return value leaves out the terminating zero.
TEST(TempPath, FromTheEnvironmentOfEachProfile) {
  struct Case {
    const char* profile;
    std::string expected;
  } cases[] = {
      {"xp-admin", "C:\\Documents and Settings\\Administrator\\Local Settings\\Temp\\"},
      {"xp-user", "C:\\Documents and Settings\\User\\Local Settings\\Temp\\"},
      {"nt4-sp5-admin", "C:\\TEMP\\"},
      {"win98", "C:\\WINDOWS\\TEMP\\"},
  };
  for (const Case& c : cases) {
    FreshMachine machine(c.profile);
    char buffer[MAX_PATH];
    EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), c.expected.size()) << c.profile;
    EXPECT_EQ(std::string(buffer), c.expected) << c.profile;
    // The folder must also exist on each profile's disk.
    EXPECT_EQ(GetFileAttributesA(buffer), FILE_ATTRIBUTE_DIRECTORY) << c.profile;
    // A buffer too small returns the size needed including the zero: "C:\\TEMP\\" is 8 characters,
    // so 5 gives 9.
    EXPECT_EQ(GetTempPathA(5, buffer), c.expected.size() + 1) << c.profile;
  }
  FreshMachine machine;
  // TMP is given without a trailing backslash, and GetTempPathA adds one.
  machine.SetProfileValue("environment", "TMP", "C:\\T");
  char buffer[MAX_PATH];
  GetTempPathA(sizeof buffer, buffer);
  EXPECT_EQ(std::string(buffer), "C:\\T\\");
  winplat::Faults().Add("GetTempPathA", ERROR_ACCESS_DENIED, 1);
  // The injected failure gives 0 and the fault's error instead of a path.
  EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace

}  // namespace folders_test
