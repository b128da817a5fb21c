// Names as Windows has them: every call that resolves a path refuses the characters
// Windows never allows in a name, a device's name, and a path beyond MAX_PATH, and
// changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/machine_diff.h"
#include "winplat/paths.h"
#include "winplat/testing.h"

namespace names_test {

namespace {

using winplat::testing::FreshMachine;

// A call given one path; its Win32 code (0 on success). `besides` are names that mean
// something else to the call; a wide call takes its path as UTF-16.
struct PathCall {
  const char* name;
  std::function<DWORD(const std::string&)> run;
  std::vector<std::string> besides = {};
  bool wide = false;
};

DWORD LastErrorUnless(bool done) { return done ? 0 : GetLastError(); }

DWORD OpenAndClose(HANDLE file) {
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(file);
  return 0;
}

DWORD Search(const std::string& pattern) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return GetLastError();
  FindClose(find);
  return 0;
}

DWORD StartProgram(const std::string& path) {
  std::string line = "\"" + path + "\" -x";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return GetLastError();
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}

DWORD SaveShortcut(const std::string& path) {
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                             reinterpret_cast<void**>(&link)),
            S_OK);
  EXPECT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  link->SetPath("C:\\ok\\file.txt");
  const HRESULT saved = file->Save(winplat::AnsiToWide(path.c_str()).c_str(), TRUE);
  file->Release();
  link->Release();
  CoUninitialize();
  return saved == S_OK ? 0 : static_cast<DWORD>(saved & 0xFFFF);
}

const std::vector<PathCall>& Calls() {
  static const std::vector<PathCall> calls = {
      {"CreateFileA",
       [](const std::string& p) {
         return OpenAndClose(CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
       }},
      {"CreateFileW",
       [](const std::string& p) {
         const std::u16string wide = winplat::AnsiToWide(p.c_str());
         return OpenAndClose(CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr));
       },
       {},
       true},
      {"CreateDirectoryA", [](const std::string& p) { return LastErrorUnless(CreateDirectoryA(p.c_str(), nullptr)); }},
      {"RemoveDirectoryA", [](const std::string& p) { return LastErrorUnless(RemoveDirectoryA(p.c_str())); }},
      {"DeleteFileA", [](const std::string& p) { return LastErrorUnless(DeleteFileA(p.c_str())); }},
      {"GetFileAttributesA",
       [](const std::string& p) { return LastErrorUnless(GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES); }},
      {"FindFirstFileA", Search, {"C:\\a*b", "C:\\a?b"}},  // patterns
      {"GetShortPathNameA",
       [](const std::string& p) {
         char buffer[MAX_PATH];
         return LastErrorUnless(GetShortPathNameA(p.c_str(), buffer, sizeof buffer) != 0);
       }},
      {"MoveFileExA from",
       [](const std::string& p) {
         return LastErrorUnless(MoveFileExA(p.c_str(), "C:\\ok\\moved.txt", MOVEFILE_REPLACE_EXISTING));
       }},
      {"MoveFileExA to",
       [](const std::string& p) {
         return LastErrorUnless(MoveFileExA("C:\\ok\\file.txt", p.c_str(), MOVEFILE_REPLACE_EXISTING));
       }},
      {"MoveFileExA at restart",
       [](const std::string& p) {
         return LastErrorUnless(MoveFileExA(p.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
       }},
      {"WritePrivateProfileStringA",
       [](const std::string& p) { return LastErrorUnless(WritePrivateProfileStringA("s", "k", "v", p.c_str())); }},
      {"LoadLibraryA", [](const std::string& p) { return LastErrorUnless(LoadLibraryA(p.c_str())); }},
      {"CreateProcessA", StartProgram, {"C:\\a\"b"}},  // the quote ends the program's name
      {"GetNamedSecurityInfoA",
       [](const std::string& p) {
         PSECURITY_DESCRIPTOR descriptor = nullptr;
         PACL dacl = nullptr;
         DWORD code = GetNamedSecurityInfoA(p.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                            &dacl, nullptr, &descriptor);
         if (descriptor) LocalFree(static_cast<HLOCAL>(descriptor));
         return code;
       }},
      {"SetNamedSecurityInfoA",
       [](const std::string& p) {
         std::string name = p;
         return SetNamedSecurityInfoA(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                      nullptr);
       }},
      {"IPersistFile::Save", SaveShortcut, {}, true},
  };
  return calls;
}

class Names : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(m_machine.Root() + "/drive_c/ok");
    std::ofstream(m_machine.Root() + "/drive_c/ok/file.txt") << "x";
  }
  FreshMachine m_machine;
};

TEST_F(Names, EveryCallRefusesWhatWindowsRefusesAndChangesNothing) {
  const std::vector<std::string> names = {
      "C:\\bad|name<>", "C:\\a<b",        "C:\\a>b",          "C:\\a\"b",         "C:\\a*b",
      "C:\\a?b",        "C:\\tab\there",  "C:\\a\x1f",        "C:\\ok\\a|b",      "C:\\no|such\\x",
      "C:\\ok|\\file",  "\\\\?\\C:\\a|b", "\\\\?\\C:\\a?\\x", "C:\\ok\\*\\x.txt", "ok\\a<b",
  };
  qtest::TempDir scratch;
  const std::string before = scratch.Path() + "/before", after = scratch.Path() + "/after";
  winplat::SnapshotMachine(before);
  for (const PathCall& call : Calls()) {
    for (const std::string& name : names) {
      if (std::find(call.besides.begin(), call.besides.end(), name) != call.besides.end()) continue;
      EXPECT_EQ(call.run(name), static_cast<DWORD>(ERROR_INVALID_NAME)) << call.name << " " << name;
    }
  }
  winplat::SnapshotMachine(after);
  EXPECT_EQ(winplat::DiffMachines(before, after), std::vector<std::string>{});
}

TEST_F(Names, PrefixesDriveColonsAndPatternsStayAccepted) {
  EXPECT_TRUE(CreateDirectoryA("\\\\?\\C:\\ok\\made", nullptr));
  EXPECT_NE(GetFileAttributesA("\\??\\C:\\ok\\made"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(OpenAndClose(CreateFileA("\\\\?\\C:\\ok\\made\\f.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)),
            0u);
  char buffer[MAX_PATH];
  EXPECT_NE(GetShortPathNameA("\\\\?\\C:\\ok\\made\\f.txt", buffer, sizeof buffer), 0u);
  EXPECT_TRUE(MoveFileExA("\\\\?\\C:\\ok\\made\\f.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));

  struct Case {
    const char* pattern;
    DWORD error;
  } cases[] = {
      {"C:\\ok\\*", 0},
      {"C:\\ok\\f?le.*", 0},
      {"\\\\?\\C:\\ok\\*.txt", 0},
      {"C:\\o?\\file.txt", ERROR_INVALID_NAME},
      {"C:\\*\\file.txt", ERROR_INVALID_NAME},
      {"C:\\ok\\*|", ERROR_INVALID_NAME},
      {"C:\\ok\\<*", ERROR_INVALID_NAME},
      {"C:\\ok\\\"*\"", ERROR_INVALID_NAME},
      {"C:\\ok\\*\x01", ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) EXPECT_EQ(Search(c.pattern), c.error) << c.pattern;
}

bool Found(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The code each call answers for a device's name: no folder holds one, and only NUL is
// present.
DWORD DeviceAnswer(const std::string& call) {
  if (call == "CreateDirectoryA" || call == "RemoveDirectoryA") return ERROR_DIRECTORY;
  return call == "LoadLibraryA" ? ERROR_MOD_NOT_FOUND : ERROR_FILE_NOT_FOUND;
}

TEST_F(Names, DeviceNamesAreNeitherFilesNorFolders) {
  const std::vector<std::string> devices = {
      "C:\\CON",      "C:\\con",          "C:\\ok\\Prn", "C:\\ok\\aux.txt", "C:\\ok\\lpt1",  "C:\\LPT9.tar.gz",
      "C:\\ok\\COM1", "C:\\ok\\com9.log", "con",         "C:\\ok\\CON .x",  "C:\\ok\\lpt3.",
  };
  const std::vector<std::string> nulls = {"C:\\ok\\nul", "C:\\ok\\Nul.txt", "nul"};
  qtest::TempDir scratch;
  const std::string before = scratch.Path() + "/before", after = scratch.Path() + "/after";
  winplat::SnapshotMachine(before);
  for (const PathCall& call : Calls()) {
    // A deletion at restart is only recorded; the restart finds no file to delete.
    if (std::string(call.name) == "MoveFileExA at restart") continue;
    for (const std::string& name : devices)
      EXPECT_EQ(call.run(name), DeviceAnswer(call.name)) << call.name << " " << name;
    if (std::string(call.name).starts_with("CreateFile")) continue;  // the null device opens
    for (const std::string& name : nulls)
      EXPECT_EQ(call.run(name), DeviceAnswer(call.name)) << call.name << " " << name;
  }
  for (const char* name : {"C:\\ok\\aux\\", "C:\\no\\such\\Com5", "C:\\no\\such\\nul"})
    EXPECT_EQ(LastErrorUnless(CreateDirectoryA(name, nullptr)), static_cast<DWORD>(ERROR_DIRECTORY)) << name;
  winplat::SnapshotMachine(after);
  EXPECT_EQ(winplat::DiffMachines(before, after), std::vector<std::string>{});

  // Reads of the null device find nothing, writes go nowhere, under any folder.
  for (const char* name : {"C:\\ok\\nul.txt", "C:\\no\\such\\NUL", "nul"}) {
    HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
    DWORD done = 0;
    char buffer[8];
    EXPECT_TRUE(WriteFile(file, "bytes", 5, &done, nullptr));
    EXPECT_EQ(done, 5u);
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(done, 0u);
    CloseHandle(file);
  }
  HANDLE file = CreateFileW(u"C:\\ok\\NUL", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_FALSE(std::filesystem::exists(m_machine.Root() + "/drive_c/ok/nul.txt"));

  // Names that only begin like a device's are names; a "\\?\" path names what it says.
  for (const char* name : {"C:\\ok\\COM10", "C:\\ok\\LPT0", "C:\\ok\\console", "C:\\ok\\nul-x", "C:\\ok\\ con",
                           "C:\\ok\\con-1.txt", "\\\\?\\C:\\ok\\con"})
    EXPECT_TRUE(CreateDirectoryA(name, nullptr)) << name;
  EXPECT_TRUE(std::filesystem::is_directory(m_machine.Root() + "/drive_c/ok/con"));
  EXPECT_FALSE(Found("C:\\ok\\con"));
  EXPECT_TRUE(Found("\\\\?\\C:\\ok\\con"));
  // As a folder on the way, the name is a folder's.
  EXPECT_TRUE(CreateDirectoryA("C:\\ok\\con\\sub", nullptr));
  EXPECT_TRUE(Found("C:\\ok\\con\\sub"));
}

// A file in C:\ddd...\ (a folder of 100 characters), of `length` characters in all.
std::string PathOfLength(size_t length) {
  const std::string folder = "C:\\" + std::string(100, 'd') + "\\";
  return folder + std::string(length - folder.size() - 4, 'f') + ".txt";
}

// ANSI calls take up to MAX_PATH - 1 characters (206 beyond), CreateDirectoryA up to
// MAX_PATH - 13, so that an 8.3 name fits below; a wide call takes a "\\?\" path of any
// length, and any other whose full form stays below MAX_PATH (3 beyond).
TEST_F(Names, PathsStopAtMaxPath) {
  std::filesystem::create_directories(m_machine.Root() + "/drive_c/" + std::string(100, 'd'));
  struct Row {
    size_t length;
    DWORD folder;  // CreateDirectoryA
    DWORD ansi;    // CreateFileA and every other ANSI call
    DWORD wide;    // CreateFileW and IPersistFile::Save
  } rows[] = {
      {247, 0, 0, 0},
      {248, ERROR_FILENAME_EXCED_RANGE, 0, 0},
      {249, ERROR_FILENAME_EXCED_RANGE, 0, 0},
      {250, ERROR_FILENAME_EXCED_RANGE, 0, 0},
      {251, ERROR_FILENAME_EXCED_RANGE, 0, 0},
      {252, ERROR_FILENAME_EXCED_RANGE, 0, 0},
      {253, ERROR_FILENAME_EXCED_RANGE, 0, 0},
      {254, ERROR_FILENAME_EXCED_RANGE, 0, 0},
      {255, ERROR_FILENAME_EXCED_RANGE, 0, 0},
      {256, ERROR_FILENAME_EXCED_RANGE, 0, 0},
      {257, ERROR_FILENAME_EXCED_RANGE, 0, 0},
      {258, ERROR_FILENAME_EXCED_RANGE, 0, 0},
      {259, ERROR_FILENAME_EXCED_RANGE, 0, 0},
      {260, ERROR_FILENAME_EXCED_RANGE, ERROR_FILENAME_EXCED_RANGE, ERROR_PATH_NOT_FOUND},
      {261, ERROR_FILENAME_EXCED_RANGE, ERROR_FILENAME_EXCED_RANGE, ERROR_PATH_NOT_FOUND},
      {262, ERROR_FILENAME_EXCED_RANGE, ERROR_FILENAME_EXCED_RANGE, ERROR_PATH_NOT_FOUND},
  };
  qtest::TempDir scratch;
  for (const Row& row : rows) {
    const std::string path = PathOfLength(row.length);
    ASSERT_EQ(path.size(), row.length);
    SCOPED_TRACE(row.length);
    const std::string before = scratch.Path() + "/before", after = scratch.Path() + "/after";
    std::filesystem::remove_all(before);
    std::filesystem::remove_all(after);
    winplat::SnapshotMachine(before);

    EXPECT_EQ(LastErrorUnless(CreateDirectoryA(path.c_str(), nullptr)), row.folder);
    EXPECT_EQ(Found(path), row.folder == 0);
    if (row.folder == 0) {
      EXPECT_TRUE(RemoveDirectoryA(path.c_str()));
    }
    EXPECT_EQ(OpenAndClose(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)), row.ansi);
    EXPECT_EQ(Found(path), row.ansi == 0);
    if (row.ansi == 0) {
      EXPECT_TRUE(DeleteFileA(path.c_str()));
    }
    const std::u16string wide = winplat::AnsiToWide(path.c_str());
    EXPECT_EQ(OpenAndClose(CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)), row.wide);
    EXPECT_EQ(Found(path), row.wide == 0);
    if (row.wide == 0) {
      EXPECT_TRUE(DeleteFileA(path.c_str()));
    }

    // Every call stops at the limit; below it, none answers for the length. (A shortcut
    // is saved through a temporary beside it, which needs room of its own.)
    for (const PathCall& call : Calls()) {
      const std::string name = call.name;
      const DWORD expected = name == "CreateDirectoryA" ? row.folder : call.wide ? row.wide : row.ansi;
      if (expected != 0) {
        EXPECT_EQ(call.run(path), expected) << name;
      } else if (name != "IPersistFile::Save") {
        const DWORD code = call.run(path);
        EXPECT_NE(code, static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE)) << name;
        EXPECT_NE(code, static_cast<DWORD>(ERROR_PATH_NOT_FOUND)) << name;
      }
    }
    if (row.ansi != 0) {
      winplat::SnapshotMachine(after);
      EXPECT_EQ(winplat::DiffMachines(before, after), std::vector<std::string>{});
    }
  }
}

// The limits hold for the path as an ANSI call is given it and for its full form: a
// short relative name in a deep working folder, a long name whose full form is short;
// a "\\?\" path reaches beyond MAX_PATH through a wide call only.
TEST_F(Names, PathsStopAtMaxPathGivenOrFull) {
  qtest::TempDir scratch;
  const std::string deep = scratch.Path() + "/" + std::string(200, 'd') + "/" + std::string(60, 'e');
  std::filesystem::create_directories(deep + "/sub");
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(deep);
  for (const PathCall& call : Calls()) {
    // A module that cannot be found, wherever the search ended.
    const DWORD expected = std::string(call.name) == "LoadLibraryA" ? ERROR_MOD_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    EXPECT_EQ(call.run("sub\\x.txt"), expected) << call.name;
  }
  EXPECT_EQ(LastErrorUnless(CreateDirectoryA("sub\\x", nullptr)), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(std::filesystem::is_empty(deep + "/sub"));

  std::string roundabout = "C:\\ok";
  while (roundabout.size() < MAX_PATH) roundabout += "\\..\\ok";
  roundabout += "\\file.txt";
  EXPECT_EQ(OpenAndClose(CreateFileA(roundabout.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)),
            static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  const std::u16string wideRoundabout = winplat::AnsiToWide(roundabout.c_str());
  EXPECT_EQ(OpenAndClose(CreateFileW(wideRoundabout.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)), 0u);

  const std::string folder = "C:\\ok\\" + std::string(200, 'd');
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  const std::string literal = "\\\\?\\" + folder + "\\" + std::string(100, 'f');
  EXPECT_EQ(OpenAndClose(CreateFileA(literal.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)),
            static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  const std::u16string wideLiteral = winplat::AnsiToWide(literal.c_str());
  EXPECT_EQ(OpenAndClose(CreateFileW(wideLiteral.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)), 0u);
  EXPECT_TRUE(
      std::filesystem::exists(m_machine.Root() + "/drive_c/ok/" + std::string(200, 'd') + "/" + std::string(100, 'f')));
}

}  // namespace

}  // namespace names_test
