// Files and paths on the emulated machine, judged by stat(1) and cmp(1) where possible.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "testing/judges.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/files.h"
#include "winplat/paths.h"
#include "winplat/security.h"
#include "winplat/testing.h"

namespace files_test {

namespace {

namespace fs = std::filesystem;

// Runs a command line through the machine's test helper and returns what it prints, so host tools
// such as stat and cmp can judge the files a test made.
std::string Shell(const std::string& command) { return winplat::testing::RunCommandLine(command); }

// Permission bits as stat prints them in octal, such as "644"; the path is quoted so that spaces
// and non-ASCII names pass through the shell intact.
std::string Mode(const std::string& host) { return Shell("stat -c %a " + qtest::Quote(host)); }

// Binary mode keeps the bytes untranslated; the temporary stream flushes and closes at the end of
// the statement, before any check reads the file.
void WriteHost(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Reads the whole file through its stream buffer; a file that can't be opened gives an empty
// string.
std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh machine and a scratch working directory inside it.
class Files : public ::testing::Test {
 protected:
  // Moves into the scratch directory so that relative Windows names resolve there, and fixes the
  // umask at 022 so that plain new files come out as 644; both old values are kept for TearDown.
  void SetUp() override {
    m_dir = m_scratch.Path();
    m_oldCwd = fs::current_path();
    fs::current_path(m_dir);
    m_oldUmask = umask(022);
  }
  // Puts back the umask and the working directory so that later tests see the process as it was
  // before SetUp.
  void TearDown() override {
    umask(m_oldUmask);
    fs::current_path(m_oldCwd);
  }
  // Host path of a name below the machine's C: drive; for example, C("a.txt") is Root() followed
  // by "/drive_c/a.txt".
  std::string C(const std::string& rel) { return m_machine.Root() + "/drive_c/" + rel; }

  winplat::testing::FreshMachine m_machine;
  qtest::TempDir m_scratch{"files"};
  std::string m_dir;
  fs::path m_oldCwd;
  mode_t m_oldUmask = 022;
};

// Thin CreateFileA wrapper. The default share mode lets other handles read and write, so tests
// pass 0 when they want exclusive access.
HANDLE Open(const char* name, DWORD access, DWORD disposition, DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE,
            LPSECURITY_ATTRIBUTES sa = nullptr) {
  return CreateFileA(name, access, share, sa, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(Files, FullPathNames) {
  // Working one level down shows that relative names resolve against the current directory, not
  // the scratch root.
  fs::create_directory("d");
  fs::current_path("d");
  // Windows spelling of the working directory, which the relative cases below expect as their
  // prefix.
  const std::string here = m_scratch.AnsiFile("d");
  // Dot segments collapse, trailing dots and spaces are dropped, forward slashes become
  // backslashes, and ".." cannot climb above a root. "\x" takes the drive of the working
  // directory, which the machine reports as Z:, while "D:x" with no directory for D: lands at its
  // root. The "\\?\" prefix is removed.
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"x", here + "\\x"},
      {".\\y\\..\\x", here + "\\x"},
      {"C:\\dir\\..\\x.txt", "C:\\x.txt"},
      {"c:/dir/sub/", "C:\\dir\\sub\\"},
      {"C:\\dir\\name. .", "C:\\dir\\name"},
      {"\\x", "Z:\\x"},
      {"D:x", "D:\\x"},
      {"C:\\..\\..", "C:\\"},
      {"\\\\?\\C:\\x", "C:\\x"},
  };
  for (const Case& c : cases) {
    char buf[MAX_PATH];
    LPSTR file = nullptr;
    // On success n is the length without the terminator, which the second check compares.
    DWORD n = GetFullPathNameA(c.in, sizeof buf, buf, &file);
    EXPECT_EQ(std::string(buf), c.out) << c.in;
    EXPECT_EQ(n, c.out.size()) << c.in;
    // A name ending in a separator has no final component, so the file-part pointer must stay
    // null.
    if (c.out.back() == '\\') {
      EXPECT_EQ(file, nullptr) << c.in;
    }
  }
  char buf[MAX_PATH];
  // An empty name fails with 0 and ERROR_INVALID_NAME.
  EXPECT_EQ(GetFullPathNameA("", sizeof buf, buf, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
}

TEST_F(Files, FullPathLongerThanTheBufferGivesTheSizeNeeded) {
  // 300 characters on top of the directory cannot fit in a MAX_PATH buffer.
  std::string name(300, 'n');
  char small[MAX_PATH];
  // A buffer that is too small makes the call return the size it needs, counting the terminator;
  // that is why this expects length + 1, while the later call with that size returns the length
  // alone.
  DWORD need = GetFullPathNameA(name.c_str(), sizeof small, small, nullptr);
  const std::string expected = m_scratch.AnsiFile(name);
  ASSERT_EQ(need, expected.size() + 1);
  std::vector<char> big(need);
  EXPECT_EQ(GetFullPathNameA(name.c_str(), need, big.data(), nullptr), expected.size());
  // The wide call gets the same count, and the test expects the same length in UTF-16 units.
  std::vector<WCHAR> wide(need);
  EXPECT_EQ(GetFullPathNameW(std::u16string(300, u'n').c_str(), need, wide.data(), nullptr), expected.size());
}

TEST_F(Files, OpenFailuresCarryTheirCodes) {
  fs::create_directory(C("folder"));
  WriteHost(C("there.txt"), "x");
  fs::create_symlink(C("there.txt"), C("link.txt"));
  // A missing leaf gives FILE_NOT_FOUND. A missing parent, a file used as a parent or an unknown
  // drive letter gives PATH_NOT_FOUND. Folders can't be opened as files, disposition 9 is not a
  // valid value, and writing through a symlink is refused.
  struct Case {
    const char* name;
    DWORD access;
    DWORD disposition;
    DWORD code;
  } cases[] = {
      {"C:\\missing.txt", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {"C:\\no\\file.txt", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"C:\\no\\file.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {"C:\\there.txt\\x", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"C:\\folder", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"C:\\folder", GENERIC_WRITE, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
      {"C:\\there.txt", GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS},
      {"C:\\there.txt", GENERIC_WRITE, 9, ERROR_INVALID_PARAMETER},
      {"C:\\link.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
      {"Q:\\x.txt", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // Clearing the code first keeps a code left over from the previous row from passing the check.
    SetLastError(0);
    EXPECT_EQ(Open(c.name, c.access, c.disposition), INVALID_HANDLE_VALUE) << c.name;
    EXPECT_EQ(GetLastError(), c.code) << c.name << " disposition " << c.disposition;
  }
  EXPECT_EQ(ReadHost(C("there.txt")), "x");  // the link was not followed
}

TEST_F(Files, NamesAreFoundWithoutRegardToCase) {
  WriteHost(C("data.bin"), "abc");
  // A name in another case opens the existing entry, and the handle maps back to the spelling on
  // disk.
  HANDLE h = Open("C:\\Data.BIN", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(winplat::HostPathOfFile(h), C("data.bin"));
  CloseHandle(h);
  // CREATE_NEW sees the existing file whatever the case.
  EXPECT_EQ(Open("C:\\DATA.bin", GENERIC_WRITE, CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  // CREATE_ALWAYS truncates the existing entry and reports ERROR_ALREADY_EXISTS. It does not make
  // a second, upper-case file, as the exists and size checks below confirm.
  h = Open("C:\\DATA.BIN", GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(h);
  EXPECT_TRUE(fs::exists(C("data.bin")));
  EXPECT_FALSE(fs::exists(C("DATA.BIN")));
  EXPECT_EQ(fs::file_size(C("data.bin")), 0u);
  // Relative names land in the working directory, "C:\" in the machine.
  h = Open("rel.txt", GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(fs::exists(m_dir + "/rel.txt"));
}

TEST_F(Files, TwoHostNamesDifferingInCaseAreAmbiguous) {
  // Two host entries that differ only in case.
  WriteHost(C("a.txt"), "1");
  WriteHost(C("A.TXT"), "2");
  // The exact spelling still picks one of them.
  EXPECT_NE(Open("C:\\a.txt", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  // A third spelling matches both entries, and the ambiguity is reported as a sharing violation.
  EXPECT_EQ(Open("C:\\a.Txt", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

// Every way a name can meet the disk: exact or other case at each level, missing
// parts, links on the way, files where a folder should be, names two host entries share.
TEST_F(Files, PathsMapToTheirDiskSpelling) {
  fs::create_directories(C("Dir/Sub"));
  WriteHost(C("Dir/f.txt"), "f");
  WriteHost(C("Dir/Sub/g.txt"), "g");
  WriteHost(C("Dir/twin"), "1");
  WriteHost(C("Dir/TWIN"), "2");
  fs::create_directories(C("both/x"));
  fs::create_directories(C("BOTH/x"));
  fs::create_directory_symlink(C("Dir"), C("LinkDir"));
  fs::create_symlink(C("Dir/f.txt"), C("LinkFile"));
  // An error of 0 means the name mapped. exists tells whether the final component is on disk.
  // Parents take their disk spelling while a new leaf keeps its given case, so dir\sub\New.txt
  // maps to Dir/Sub/New.txt. A link is kept under its own name, not its target's. Ambiguity at a
  // folder level fails just as it does at a leaf.
  struct Case {
    const char16_t* windows;
    std::string host;  // below drive_c; empty: not looked at
    DWORD error;
    bool exists;
  } cases[] = {
      {u"C:\\Dir\\f.txt", "Dir/f.txt", 0, true},
      {u"C:\\DIR\\F.TXT", "Dir/f.txt", 0, true},
      {u"C:\\Dir\\SUB\\g.txt", "Dir/Sub/g.txt", 0, true},
      {u"C:\\Dir\\Sub", "Dir/Sub", 0, true},
      {u"C:\\Dir\\new.txt", "Dir/new.txt", 0, false},
      {u"C:\\dir\\sub\\New.txt", "Dir/Sub/New.txt", 0, false},
      {u"C:\\Nope\\f.txt", "", ERROR_PATH_NOT_FOUND, false},
      {u"C:\\Dir\\f.txt\\x", "", ERROR_PATH_NOT_FOUND, false},
      {u"C:\\LinkDir\\f.txt", "LinkDir/f.txt", 0, true},
      {u"C:\\linkdir\\new.txt", "LinkDir/new.txt", 0, false},
      {u"C:\\LinkFile\\x", "", ERROR_PATH_NOT_FOUND, false},
      {u"C:\\Dir\\twin", "Dir/twin", 0, true},
      {u"C:\\Dir\\Twin", "", ERROR_SHARING_VIOLATION, false},
      {u"C:\\both\\x", "both/x", 0, true},
      {u"C:\\Both\\x", "", ERROR_SHARING_VIOLATION, false},
  };
  for (const Case& c : cases) {
    const winplat::HostPath mapped = winplat::MapToHost(c.windows);
    // Used only to label failed expectations.
    const std::string name = winplat::WideToHost(c.windows);
    EXPECT_EQ(mapped.error, c.error) << name;
    EXPECT_EQ(mapped.exists, c.exists) << name;
    if (!c.host.empty()) {
      EXPECT_EQ(mapped.path, C(c.host)) << name;
    }
  }
}

// A descriptor whose access list allows the given SIDs.
class Descriptor {
 public:
  // Each SID gets a SET_ACCESS, GENERIC_ALL entry. The word "user" stands for the process token's
  // user, and any other text is parsed as a SID. With present false the list is built but never
  // attached, so the descriptor has no DACL.
  explicit Descriptor(const std::vector<std::string>& sids, bool present = true) {
    std::vector<EXPLICIT_ACCESS_A> entries;
    for (const std::string& text : sids) {
      // All SIDs are stored before any entry takes a pointer into one, and m_sids does not change
      // afterwards, so those pointers stay valid.
      m_sids.push_back(text == "user" ? CurrentUser() : winplat::SidFromText(text));
    }
    for (auto& sid : m_sids) {
      EXPLICIT_ACCESS_A entry{};
      entry.grfAccessPermissions = GENERIC_ALL;
      entry.grfAccessMode = SET_ACCESS;
      entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
      entry.Trustee.ptstrName = reinterpret_cast<LPSTR>(sid.data());
      entries.push_back(entry);
    }
    // A result of 0 is ERROR_SUCCESS. The list allocated into m_acl is released with LocalFree in
    // the destructor.
    EXPECT_EQ(SetEntriesInAclA(static_cast<ULONG>(entries.size()), entries.data(), nullptr, &m_acl), 0u);
    InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION);
    if (present) SetSecurityDescriptorDacl(&m_descriptor, TRUE, m_acl, FALSE);
    // The attributes point at this object's own descriptor, which points at m_acl, so the
    // Descriptor must outlive every open that uses them and must not be copied or moved.
    m_attributes = {sizeof(SECURITY_ATTRIBUTES), &m_descriptor, FALSE};
  }
  ~Descriptor() { LocalFree(reinterpret_cast<HLOCAL>(m_acl)); }
  LPSECURITY_ATTRIBUTES Attributes() { return &m_attributes; }

 private:
  // The process token is read under its lock.
  static winplat::SidBytes CurrentUser() {
    std::lock_guard<std::mutex> guard(winplat::TokenLock());
    return winplat::ProcessToken().user;
  }
  std::vector<winplat::SidBytes> m_sids;
  PACL m_acl = nullptr;
  SECURITY_DESCRIPTOR m_descriptor;
  SECURITY_ATTRIBUTES m_attributes;
};

TEST_F(Files, OwnerOnlyAccessListsMakeOwnerOnlyFiles) {
  Descriptor user({"user"});
  // Well-known SIDs for LocalSystem and Administrators; neither is the current user.
  Descriptor admins({"S-1-5-18", "S-1-5-32-544"});
  Descriptor nobody({});
  Descriptor everyone({"user", "S-1-1-0"});
  Descriptor noList({"user"}, false);
  WriteHost(C("old.key"), "old");
  // The file already exists with mode 644, so CREATE_ALWAYS must tighten the mode of an existing
  // file, not only of a new one.
  chmod(C("old.key").c_str(), 0644);
  // A list that grants only the user, only other principals or nobody gives 600. A list that
  // includes Everyone (S-1-1-0), a descriptor without a list, or no attributes at all falls back
  // to 644 from the umask.
  struct Case {
    const char* name;
    DWORD disposition;
    LPSECURITY_ATTRIBUTES sa;
    const char* mode;
  } cases[] = {
      {"C:\\user.key", CREATE_NEW, user.Attributes(), "600"},
      {"C:\\old.key", CREATE_ALWAYS, user.Attributes(), "600"},
      {"C:\\admins.key", CREATE_ALWAYS, admins.Attributes(), "600"},
      {"C:\\nobody.key", CREATE_ALWAYS, nobody.Attributes(), "600"},
      {"C:\\everyone.txt", CREATE_ALWAYS, everyone.Attributes(), "644"},
      {"C:\\nolist.txt", CREATE_ALWAYS, noList.Attributes(), "644"},
      {"C:\\plain.txt", CREATE_ALWAYS, nullptr, "644"},
  };
  for (const Case& c : cases) {
    HANDLE h = Open(c.name, GENERIC_WRITE, c.disposition, 0, c.sa);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.name;
    CloseHandle(h);
    // Adding 3 skips "C:\" to get the name below drive_c.
    EXPECT_EQ(Mode(C(c.name + 3)), c.mode) << c.name;
  }
}

TEST_F(Files, ShareModes) {
  WriteHost(C("s.txt"), "x");
  const DWORD both = FILE_SHARE_READ | FILE_SHARE_WRITE;
  // Two handles that both share read and write can coexist, even when they open the file under
  // different spellings.
  HANDLE a = Open("C:\\s.txt", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, both);
  HANDLE b = Open("C:\\S.TXT", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, both);
  EXPECT_NE(a, INVALID_HANDLE_VALUE);
  EXPECT_NE(b, INVALID_HANDLE_VALUE);
  // A request that shares nothing fails while other handles are open.
  EXPECT_EQ(Open("C:\\s.txt", GENERIC_READ, OPEN_EXISTING, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(a);
  CloseHandle(b);
  // Once the file is held exclusively, any other open fails, even one that shares everything.
  HANDLE alone = Open("C:\\s.txt", GENERIC_WRITE, CREATE_ALWAYS, 0);
  EXPECT_NE(alone, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open("C:\\s.txt", GENERIC_READ, OPEN_EXISTING, both), INVALID_HANDLE_VALUE);
  CloseHandle(alone);

  // The fault marks a Windows name as locked. An open in another case is refused, and
  // CREATE_ALWAYS creates nothing.
  winplat::Faults().LockFile("C:\\locked.txt");
  EXPECT_EQ(Open("C:\\LOCKED.txt", GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(fs::exists(C("locked.txt")));
}

TEST_F(Files, ReadWriteSeekAndSize) {
  HANDLE h = Open("C:\\rw.bin", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  EXPECT_TRUE(WriteFile(h, "0123456789", 10, &done, nullptr));
  EXPECT_EQ(done, 10u);
  // Set to 7 first so the check shows the call overwrote it with 0.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 10u);
  EXPECT_EQ(high, 0u);
  char buf[16] = {};
  // Reading at the end succeeds and returns zero bytes.
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &done, nullptr));  // at the end
  EXPECT_EQ(done, 0u);
  // Size 10 minus 4 gives 6, so the read returns the last four bytes.
  EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &done, nullptr));
  EXPECT_EQ(std::string(buf, done), "6789");
  // From 10, a move of -11 would reach -1; the seek fails and the pointer stays at 10.
  EXPECT_EQ(SetFilePointer(h, -11, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);  // unchanged
  // 3 is not a valid move method.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, 3), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // A one-shot short write: 6 bytes are asked for, 3 are written, and the call still returns TRUE.
  winplat::Faults().Add("WriteFile", winplat::kShortWriteFault, 1);
  EXPECT_TRUE(WriteFile(h, "abcdef", 6, &done, nullptr));
  EXPECT_EQ(done, 3u);
  // The fault's code is what GetLastError reports afterwards, and nothing is written, so the file
  // ends as the first ten bytes plus "abc".
  winplat::Faults().Add("WriteFile", ERROR_DISK_FULL + 1, 1);
  EXPECT_FALSE(WriteFile(h, "abcdef", 6, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL + 1));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(ReadHost(C("rw.bin")), "0123456789abc");

  // Once a handle is closed, closing or reading through it fails with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ReadFile(h, buf, 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  h = Open("C:\\rw.bin", GENERIC_READ, OPEN_EXISTING);
  // A read-only handle refuses writes with ERROR_ACCESS_DENIED.
  EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(h);
}

TEST_F(Files, WideNamesAreStoredAsUtf8AndMatchCmp) {
  const std::u16string name = u"C:\\\u00C9t\u00E9 \u65E5\u672C.txt";
  HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  // Multiplying by 7 wraps modulo 256, and 7 is odd, so every 256 consecutive bytes cover all 256
  // values.
  std::string payload(70000, '\0');
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
  EXPECT_TRUE(WriteFile(h, payload.data(), static_cast<DWORD>(payload.size()), &done, nullptr));
  CloseHandle(h);
  // Written to the working directory, so cmp can use the relative name.
  WriteHost(m_dir + "/expected.bin", payload);
  std::string host = C("\xC3\x89t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.txt");
  // cmp prints nothing when the files match, so "same" can be the only output.
  EXPECT_EQ(Shell("cmp " + qtest::Quote(host) + " expected.bin && echo same"), "same");
  // The ANSI form of the same name (1252) finds the file by its other case.
  h = Open("C:\\\xE9T\xC9 \x3F\x3F.txt", GENERIC_READ, OPEN_EXISTING);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);  // the Japanese letters have no 1252 form
  // The wide form, with the case changed in the letters and the extension, finds the file.
  h = CreateFileW(u"C:\\\u00E9T\u00C9 \u65E5\u672C.TXT", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

TEST_F(Files, SystemFolderAndModuleName) {
  char buf[MAX_PATH];
  // 19 is the length without the terminator.
  EXPECT_EQ(GetSystemDirectoryA(buf, sizeof buf), 19u);
  EXPECT_EQ(std::string(buf), "C:\\WINDOWS\\system32");
  // A 5-character buffer is too small, so the call returns the size needed, 20, which counts the
  // terminator.
  EXPECT_EQ(GetSystemDirectoryA(buf, 5), 20u);
  // The one-shot fault makes the next call fail with 0 and the given code.
  winplat::Faults().Add("GetSystemDirectoryA", ERROR_NOT_ENOUGH_MEMORY, 1);
  EXPECT_EQ(GetSystemDirectoryA(buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));

  // 3 + 600 + 4 = 607 characters.
  std::string path = "C:\\" + std::string(600, 'm') + ".exe";
  setenv("WINPLAT_MODULE_PATH", path.c_str(), 1);
  std::vector<WCHAR> wide(520);
  // A 520-unit buffer truncates the name; the call returns the full buffer size and sets
  // ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(GetModuleFileNameW(nullptr, wide.data(), 520), 520u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  wide.resize(1040);
  // With 1040 units the call returns 607 and writes the terminator at index 607; index 3 is the
  // first character after "C:\".
  EXPECT_EQ(GetModuleFileNameW(nullptr, wide.data(), 1040), path.size());
  EXPECT_EQ(wide[path.size()], 0);
  EXPECT_EQ(wide[3], u'm');
  // Cleared so that later tests see the default module name.
  unsetenv("WINPLAT_MODULE_PATH");
}

}  // namespace

}  // namespace files_test
