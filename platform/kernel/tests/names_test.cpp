// Names as Windows has them: every call that resolves a path refuses the characters
// Windows never allows in a name, and changes nothing.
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
// something else to the call.
struct PathCall {
  const char* name;
  std::function<DWORD(const std::string&)> run;
  std::vector<std::string> besides = {};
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
       }},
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
      {"LoadLibraryA", [](const std::string& p) { return LastErrorUnless(LoadLibraryA((p + ".dll").c_str())); }},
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
      {"IPersistFile::Save", SaveShortcut},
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

}  // namespace

}  // namespace names_test
