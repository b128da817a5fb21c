#include <gtest/gtest.h>

#include <string>

#include "win/win.h"
#include "winplat/modules.h"
#include "winplat/testing.h"

namespace modules_test {

namespace {

using winplat::testing::FreshMachine;

HMODULE Handle(ULONG_PTR value) { return reinterpret_cast<HMODULE>(value); }

TEST(Modules, NamesAndPaths) {
  FreshMachine machine;
  struct Case {
    const char* name;
    HMODULE handle;  // NULL: fails with 126
  } cases[] = {
      {"kernel32.dll", Handle(0x10000000)},
      {"KERNEL32.DLL", Handle(0x10000000)},
      {"Kernel32", Handle(0x10000000)},
      {"C:\\WINDOWS\\system32\\kernel32.dll", Handle(0x10000000)},
      {"c:/windows/SYSTEM32/Kernel32.DLL", Handle(0x10000000)},
      {"kernel32.", nullptr},
      {"kernel32.dll.dll", nullptr},
      {"C:\\Program Files\\kernel32.dll", nullptr},
      {"D:\\WINDOWS\\system32\\kernel32.dll", nullptr},
      {"C:\\WINDOWS\\system32\\", nullptr},
      {"nosuch.dll", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleA(c.name), c.handle) << c.name;
    EXPECT_EQ(LoadLibraryA(c.name), c.handle) << c.name;
    if (c.handle) {
      EXPECT_TRUE(FreeLibrary(c.handle)) << c.name;
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << c.name;
    }
  }
  EXPECT_EQ(GetModuleHandleA(nullptr), Handle(0x00400000));
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Modules, Exports) {
  FreshMachine machine;
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  EXPECT_EQ(GetProcAddress(kernel, "FormatMessageA"), reinterpret_cast<FARPROC>(&FormatMessageA));
  struct Case {
    HMODULE module;
    LPCSTR name;
    DWORD error;
  } cases[] = {
      {kernel, "formatmessagea", ERROR_PROC_NOT_FOUND},
      {kernel, "NoSuchExport", ERROR_PROC_NOT_FOUND},
      {kernel, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(1)), ERROR_PROC_NOT_FOUND},
      {GetModuleHandleA(nullptr), "FormatMessageA", ERROR_PROC_NOT_FOUND},
      {Handle(0x12340000), "FormatMessageA", ERROR_INVALID_HANDLE},
      {nullptr, "FormatMessageA", ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(c.module, c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }

  // What GetProcAddress hands out is the call itself.
  auto tryEnter = reinterpret_cast<BOOL(WINAPI*)(LPCRITICAL_SECTION)>(
      GetProcAddress(LoadLibraryA("kernel32.dll"), "TryEnterCriticalSection"));
  ASSERT_NE(tryEnter, nullptr);
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EXPECT_TRUE(tryEnter(&section));
  LeaveCriticalSection(&section);
  DeleteCriticalSection(&section);
}

TEST(Modules, ReferencesAreCountedPerMachine) {
  HMODULE kernel;
  {
    FreshMachine machine;
    kernel = LoadLibraryA("kernel32.dll");
    EXPECT_EQ(LoadLibraryA("KERNEL32"), kernel);
    EXPECT_EQ(winplat::ModuleReferences(kernel), 2u);
    EXPECT_TRUE(FreeLibrary(kernel));
    EXPECT_EQ(winplat::ModuleReferences(kernel), 1u);
    // The system's modules stay loaded when the program's references are gone.
    EXPECT_TRUE(FreeLibrary(kernel));
    EXPECT_TRUE(FreeLibrary(kernel));
    EXPECT_EQ(winplat::ModuleReferences(kernel), 0u);
    EXPECT_EQ(GetModuleHandleA("kernel32.dll"), kernel);
    LoadLibraryA("kernel32.dll");
  }
  FreshMachine machine;
  EXPECT_EQ(winplat::ModuleReferences(kernel), 0u);
  EXPECT_FALSE(FreeLibrary(Handle(0x12340000)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

int WINAPI Answer() { return 42; }
int WINAPI OtherAnswer() { return 43; }

TEST(Modules, AreasRegisterModulesAndExports) {
  FreshMachine machine;
  winplat::RegisterModule("Registered.DLL", {{"Answer", winplat::Export(&Answer)}});
  HMODULE module = LoadLibraryA("C:\\WINDOWS\\system32\\registered.dll");
  ASSERT_NE(module, nullptr);
  // Unknown names rank after the system's own modules.
  EXPECT_GE(reinterpret_cast<ULONG_PTR>(module), 0x100B0000u);
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(module) % 0x10000, 0u);
  EXPECT_EQ(winplat::BuiltinModuleHandle("REGISTERED"), module);
  EXPECT_EQ(winplat::BuiltinModuleHandle("advapi32.dll") == nullptr ||
                winplat::BuiltinModuleHandle("advapi32.dll") == Handle(0x10010000),
            true);

  winplat::RegisterModule("registered.dll",
                          {{"Answer", winplat::Export(&OtherAnswer)}, {"Other", winplat::Export(&Answer)}});
  EXPECT_EQ(LoadLibraryA("registered.dll"), module);
  auto answer = reinterpret_cast<int(WINAPI*)()>(GetProcAddress(module, "Answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 43);
  EXPECT_NE(GetProcAddress(module, "Other"), nullptr);
  // A null function hides the export, as on a system without it.
  winplat::RegisterModule("registered.dll", {{"Other", nullptr}});
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(module, "Other"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  // Adding to kernel32 keeps its own exports.
  winplat::RegisterModule("kernel32.dll", {{"Answer", winplat::Export(&Answer)}});
  EXPECT_NE(GetProcAddress(GetModuleHandleA("kernel32.dll"), "Answer"), nullptr);
  EXPECT_NE(GetProcAddress(GetModuleHandleA("kernel32.dll"), "FormatMessageA"), nullptr);
}

TEST(Modules, TheLoadHookRunsAtTheProcesssFirstLoadOnly) {
  static bool present = false;
  static int runs = 0;
  static HMODULE loadedInside = nullptr;
  winplat::SetModulePresence("hooked.dll", [] { return present; });
  winplat::SetModuleLoadHook("hooked.dll", [] {
    ++runs;
    // The table is not locked: the hook may load the module itself.
    loadedInside = LoadLibraryA("hooked.dll");
  });
  {
    FreshMachine machine;
    EXPECT_EQ(LoadLibraryA("hooked.dll"), nullptr) << "absent: fails, and the hook waits";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    present = true;
    EXPECT_NE(GetModuleHandleA("hooked.dll"), nullptr);
    EXPECT_EQ(runs, 0) << "finding the module is no load";
    HMODULE module = LoadLibraryA("C:\\WINDOWS\\system32\\HOOKED.DLL");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(loadedInside, module);
    EXPECT_EQ(winplat::ModuleReferences(module), 2u);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(LoadLibraryA("hooked.dll"), module);
    EXPECT_EQ(runs, 1) << "a load after the last FreeLibrary";
  }
  FreshMachine machine;
  EXPECT_NE(LoadLibraryA("hooked.dll"), nullptr);
  EXPECT_EQ(runs, 1) << "a fresh machine in the same process";
  present = false;
}

}  // namespace

}  // namespace modules_test
