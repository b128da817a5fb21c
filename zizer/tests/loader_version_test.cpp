// DllLoader, OsVersion and GetDllVersion on machines of several profiles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "winplat/modules.h"
#include "winplat/testing.h"
#include "zizer/dll_loader.h"
#include "zizer/os_version.h"

namespace loader_version_test {

namespace {

// Strips trailing CR and LF from the system message so it can sit after "Windows error N: " inside
// a one-line expected message.
std::string SystemText(DWORD code) {
  std::string text = winplat::testing::SystemText(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Wraps narrow text in the ANSI code page that GetACP reports.
CodePageText A(const char* text) { return CodePageText(text, kTextAll, GetACP()); }

// The message of the DllLoader::Err that `action` throws.
template <class Action>
std::string Thrown(Action action) {
  // Only DllLoader::Err is caught, so any other exception escapes and fails the test. When nothing
  // is thrown, the returned text matches no expected message.
  try {
    action();
  } catch (const DllLoader::Err& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

// With true as its first argument, DllLoader joins the name to the system folder, so the message
// shows the full path. With false it shows the bare name. GetProcAddress and GetSystemDirectory
// failures also throw, naming the call and the Windows error.
TEST(DllLoader, FailuresNameTheCall) {
  winplat::testing::FreshMachine machine;
  struct Case {
    std::function<void()> action;
    std::string message;
  } cases[] = {
      {[] { DllLoader loader(true, A("NoSuch.dll"), false); },
       "LoadLibrary(C:\\WINDOWS\\system32\\NoSuch.dll) failed. Windows error 126: The module could not be found."},
      {[] { DllLoader loader(false, A("NoSuch.dll"), false); },
       "LoadLibrary(NoSuch.dll) failed. Windows error 126: The module could not be found."},
      {[] {
         DllLoader loader(true, A("Kernel32.dll"), false);
         DllLoader::GetProc(loader.Module(), "NoSuchProc", false);
       },
       "GetProcAddress(NoSuchProc) failed. Windows error 127: The procedure could not be found in the module."},
      {[] {
         // Makes the next GetSystemDirectoryA call fail, so the loader fails before any
         // LoadLibrary.
         winplat::Faults().Add("GetSystemDirectoryA", ERROR_NOT_ENOUGH_MEMORY, 1);
         DllLoader loader(true, A("Kernel32.dll"), false);
       },
       "GetSystemDirectory() failed. Windows error 8: " + SystemText(8)},
  };
  for (const Case& c : cases) EXPECT_EQ(Thrown(c.action), c.message);
  // A system folder longer than the buffer is no folder at all.
  machine.SetProfileValue("os", "systemdir", "C:\\" + std::string(300, 'w'));
  EXPECT_EQ(Thrown([] { DllLoader loader(true, A("Kernel32.dll"), false); }),
            "GetSystemDirectory() failed. Windows error 122: The buffer is too small for the data.");
  machine.SetProfileValue("os", "systemdir", "C:\\WINDOWS\\system32");

  // Without throwing: null results, and the loader stays usable.
  ThemeLibrary kernel(true, A("Kernel32.dll"), false);
  EXPECT_EQ(kernel.GetProc("NoSuchProc", true), nullptr);
  EXPECT_EQ(kernel.GetProc("CreateFileW", true), reinterpret_cast<FARPROC>(&CreateFileW));
  DllLoader missing(true, A("NoSuch.dll"), true);
  EXPECT_EQ(missing.Module(), nullptr);
  winplat::Faults().Add("GetSystemDirectoryA", ERROR_NOT_ENOUGH_MEMORY, 1);
  DllLoader noFolder(true, A("Kernel32.dll"), true);
  EXPECT_EQ(noFolder.Module(), nullptr);
}

// A successful load takes one reference on the module, and the loader's destructor drops it back
// to zero. The failed loader frees nothing. Kernel32Library still resolves afterwards.
TEST(DllLoader, FreesWhatItLoadedOnly) {
  winplat::testing::FreshMachine machine;
  HMODULE comctl = winplat::BuiltinModuleHandle("comctl32.dll");
  {
    DllLoader loader(false, A("Comctl32.dll"), false);
    EXPECT_EQ(winplat::ModuleReferences(comctl), 1u);
    DllLoader failed(false, A("NoSuch.dll"), true);
  }
  EXPECT_EQ(winplat::ModuleReferences(comctl), 0u);
  EXPECT_NE(Kernel32Library().GetProc("CreateFileW", false), nullptr);
}

// FreeSid through the loader frees the block, so LocalFree on the same pointer fails and returns
// the pointer. The module is then registered without the export, and the same loader, loaded
// earlier, now throws the GetProcAddress error. The real export is registered again afterwards so
// that later cases see a normal module.
TEST(DllLoader, Advapi32FreeSidByName) {
  winplat::testing::FreshMachine machine;
  Advapi32Loader advapi;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID sid = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &sid));
  advapi.FreeSid(sid);
  EXPECT_EQ(LocalFree(static_cast<HLOCAL>(sid)), static_cast<HLOCAL>(sid));  // no longer a block
  // A system without the entry point.
  winplat::RegisterModule("advapi32.dll", {{"FreeSid", nullptr}});
  EXPECT_EQ(Thrown([&] { advapi.FreeSid(nullptr); }),
            "GetProcAddress(FreeSid) failed. Windows error 127: The procedure could not be found in the module.");
  winplat::RegisterModule("advapi32.dll", {{"FreeSid", winplat::Export(&FreeSid)}});
}

TEST(DllLoader, LoadingTwiceIsAnAssertion) {
  // The second Load on a loader that already holds a module fails the !m_hDll assertion. The
  // process exits with code 5 and prints the source name and the assertion. Both Load overloads
  // make this check, each at its own line.
  winplat::testing::DyingMachine machine;
  DllLoader loader;
  loader.Load(A("Kernel32.dll"), false);
  EXPECT_EXIT(loader.Load(true, A("Kernel32.dll"), false), ::testing::ExitedWithCode(5),
              ::testing::HasSubstr("source file 'zizer\\DllLoader', line 14:\r\n!m_hDll\r\n"));
  EXPECT_EXIT(loader.Load(A("Kernel32.dll"), false), ::testing::ExitedWithCode(5),
              ::testing::HasSubstr("source file 'zizer\\DllLoader', line 7:\r\n!m_hDll\r\n"));
}

// Fields are compared as unsigned, so 0x80000000 ranks above 1. The comparison is lexicographic:
// 2.5.0 is above 2.4.0xFFFFFFFF because the second field decides. IsAtLeast is the negation of
// "less".
TEST(VersionTriple, ComparesUnsignedAndLexicographically) {
  struct Case {
    VersionTriple a, b;
    bool less, equal;
  } cases[] = {
      {{1, 0, 0}, {0x80000000, 0, 0}, true, false}, {{2, 5, 1}, {2, 5, 1}, false, true},
      {{2, 4, 99}, {2, 5, 0}, true, false},         {{2, 5, 0}, {2, 4, 0xFFFFFFFF}, false, false},
      {{6, 0, 0}, {5, 82, 0}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a < c.b, c.less);
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.a > c.b, !c.less && !c.equal);
    EXPECT_EQ(c.a <= c.b, c.less || c.equal);
    EXPECT_EQ(c.a.IsAtLeast(c.b), !c.less);
  }
}

// Each profile sets the version, service pack, product type and suite. win98 has no service pack
// (-1), and IsNt is expected exactly when the first field is 2.
TEST(OsVersion, AnswersFromTheProfile) {
  struct Case {
    const char* profile;
    VersionTriple version;
    int servicePack;
    BYTE productType;
    WORD suite;
  } cases[] = {
      {"xp-admin", {2, 5, 1}, 2, 1, 0x100},
      {"nt4-sp5-admin", {2, 4, 0}, 5, 1, 0},  // ProductType "WinNT" from the registry
      {"win98", {1, 4, 10}, -1, 0, 0},
  };
  for (const Case& c : cases) {
    winplat::testing::FreshMachine machine(c.profile);
    OsVersion os;
    EXPECT_EQ(os.Get(), c.version) << c.profile;
    EXPECT_EQ(os.ServicePack(), c.servicePack) << c.profile;
    EXPECT_EQ(os.ProductType(), c.productType) << c.profile;
    EXPECT_EQ(os.SuiteMask(), c.suite) << c.profile;
    EXPECT_EQ(os.IsNt(), c.version.first == 2) << c.profile;
  }
  winplat::testing::FreshMachine machine;
  OsVersion os;
  EXPECT_TRUE(os.IsAtLeast(2, 5, 0));
  EXPECT_TRUE(os.IsAtLeast(2, 5, 1));
  EXPECT_FALSE(os.IsAtLeast(2, 5, 2));
  EXPECT_TRUE(os.IsBelow(2, 6, 0));
  EXPECT_TRUE(os.IsBelowOrSame(2, 5, 1));
  EXPECT_FALSE(os.IsBelowOrSame(2, 5, 0));
  // The profile changes after the first Get, but the object keeps the version it already read.
  machine.SetProfileValue("os", "major", "6");
  EXPECT_EQ(os.Get(), VersionTriple(2, 5, 1));  // cached
}

// The number after "Service Pack" is read regardless of case, and a trailing letter is ignored, so
// "3a" gives 3. A missing number, a letter, a minus sign or unrelated text gives -1.
TEST(OsVersion, ServicePackFromTheCsdText) {
  winplat::testing::FreshMachine machine("nt4-sp5-admin");
  struct Case {
    const char* csd;
    int servicePack;
  } cases[] = {
      {"Service Pack 6", 6},  {"service pack 3a", 3},  {"Service Pack", -1},
      {"Service Pack x", -1}, {"Service Pack -1", -1}, {"Beta 2", -1},
  };
  for (const Case& c : cases) {
    machine.SetProfileValue("os", "csd", c.csd);
    OsVersion os;
    EXPECT_EQ(os.ServicePack(), c.servicePack) << c.csd;
  }
  // A failed answer is asked again; a good one is kept.
  OsVersion os;
  machine.SetProfileValue("os", "csd", "Beta 2");
  EXPECT_EQ(os.ServicePack(), -1);
  machine.SetProfileValue("os", "csd", "Service Pack 5");
  EXPECT_EQ(os.ServicePack(), 5);
  machine.SetProfileValue("os", "csd", "Service Pack 6");
  EXPECT_EQ(os.ServicePack(), 5);
}

// Built-in comctl32 answers under any spelling: any case, with or without ".dll", or as the full
// system path. A same-named file planted in the working directory is not picked up, and no module
// reference is left behind. Kernel32 and unknown names give zeros.
TEST(GetDllVersion, AsksTheBuiltInModuleOnly) {
  namespace fs = std::filesystem;
  winplat::testing::FreshMachine machine;
  fs::path old = fs::current_path();
  // Puts the planted file where a bare-name load would look. The old working directory is restored
  // before the second machine.
  fs::current_path(machine.Root());
  std::ofstream("Comctl32.dll") << "planted";
  struct Case {
    const char16_t* name;
    VersionTriple version;
  } cases[] = {
      {u"Comctl32.dll", {6, 0, 2900}},
      {u"COMCTL32", {6, 0, 2900}},
      {u"C:\\WINDOWS\\system32\\comctl32.dll", {6, 0, 2900}},
      {u"Kernel32.dll", {0, 0, 0}},
      {u"NoSuch.dll", {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(GetDllVersion(Utf16Text(c.name)), c.version);
  EXPECT_EQ(winplat::ModuleReferences(winplat::BuiltinModuleHandle("comctl32.dll")), 0u);
  EXPECT_EQ(OsVersion::GetDllVersion(Utf16Text(u"Comctl32.dll")), VersionTriple(6, 0, 2900));
  fs::current_path(old);

  // On the NT4 profile comctl32 reports 4.70.0. The uxtheme loader ends with a null module instead
  // of throwing.
  winplat::testing::FreshMachine nt4("nt4-sp5-admin");
  EXPECT_EQ(GetDllVersion(Utf16Text(u"Comctl32.dll")), VersionTriple(4, 70, 0));
  UxthemeLoader uxtheme(true);
  EXPECT_EQ(uxtheme.Module(), nullptr);
}

}  // namespace

}  // namespace loader_version_test
