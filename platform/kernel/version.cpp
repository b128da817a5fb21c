// GetVersionExA from the machine profile's [os] section.
#include <algorithm>
#include <cstring>
#include <string>

#include "win/kernel.h"
#include "winplat/machine.h"

// 148 and 156 are the values a caller puts in dwOSVersionInfoSize, the only two sizes the call
// accepts.
static_assert(sizeof(OSVERSIONINFOA) == 148, "OSVERSIONINFOA has the Windows layout");
static_assert(sizeof(OSVERSIONINFOEXA) == 156, "OSVERSIONINFOEXA has the Windows layout");

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD size = info->dwOSVersionInfoSize;
  const bool extended = size == sizeof(OSVERSIONINFOEXA);
  if ((size != sizeof(OSVERSIONINFOA) && !extended) ||
      (extended && winplat::ProfileNumber("os", "versionex", 1) == 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Each field is read from the [os] section, falling back to 5.1 build 2600 on the NT platform.
  info->dwMajorVersion = static_cast<DWORD>(winplat::ProfileNumber("os", "major", 5));
  info->dwMinorVersion = static_cast<DWORD>(winplat::ProfileNumber("os", "minor", 1));
  info->dwBuildNumber = static_cast<DWORD>(winplat::ProfileNumber("os", "build", 2600));
  info->dwPlatformId = static_cast<DWORD>(winplat::ProfileNumber("os", "platform", VER_PLATFORM_WIN32_NT));
  std::string csd = winplat::ProfileValue("os", "csd", "Service Pack 2");
  // The 148-byte layout leaves 128 bytes for this text, so at most 127 are copied and the zeroed
  // tail ends it; longer text is cut.
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  std::memcpy(info->szCSDVersion, csd.data(), std::min(csd.size(), sizeof info->szCSDVersion - 1));
  if (extended) {
    // The extended fields are written only when the caller declared the 156-byte size.
    auto* ex = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
    ex->wServicePackMajor = static_cast<WORD>(winplat::ProfileNumber("os", "servicepack", 2));
    ex->wServicePackMinor = static_cast<WORD>(winplat::ProfileNumber("os", "servicepackminor", 0));
    ex->wSuiteMask = static_cast<WORD>(winplat::ProfileNumber("os", "suite", 0x100));
    ex->wProductType = static_cast<BYTE>(winplat::ProfileNumber("os", "producttype", VER_NT_WORKSTATION));
    ex->wReserved = 0;
  }
  return TRUE;
}
