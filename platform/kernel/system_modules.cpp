// The other system DLLs the base library binds by name: CreateFileW of kernel32,
// advapi32, DllGetVersion of comctl32, and uxtheme where the profile has it.
#include <cstdio>
#include <string>

#include "win/win.h"
#include "winplat/machine.h"
#include "winplat/modules.h"

namespace winplat {

namespace {

constexpr LONG kInvalidArgument = static_cast<LONG>(0x80070057);

// Comctl32.dll's version from the profile, "major.minor.build".
LONG WINAPI ComctlDllGetVersion(DLLVERSIONINFO* info) {
  if (info == nullptr || info->cbSize != sizeof(DLLVERSIONINFO)) return kInvalidArgument;
  unsigned major = 0, minor = 0, build = 0;
  std::string text = ProfileValue("modules", "comctl32", "6.0.2900");
  std::sscanf(text.c_str(), "%u.%u.%u", &major, &minor, &build);
  info->dwMajorVersion = major;
  info->dwMinorVersion = minor;
  info->dwBuildNumber = build;
  info->dwPlatformID = ProfileNumber("os", "platform", VER_PLATFORM_WIN32_NT) == VER_PLATFORM_WIN32_NT ? 2 : 1;
  return 0;
}

}  // namespace

void RegisterSystemModules() {
  RegisterModule("kernel32.dll", {{"CreateFileW", Export(&CreateFileW)}});
  RegisterModule("advapi32.dll", {});
  RegisterModule("comctl32.dll", {{"DllGetVersion", Export(&ComctlDllGetVersion)}});
  RegisterModule("uxtheme.dll", {});
  SetModulePresence("uxtheme.dll", [] { return ProfileNumber("modules", "uxtheme", 1) != 0; });
}

}  // namespace winplat
