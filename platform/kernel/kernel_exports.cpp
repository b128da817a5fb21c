// kernel32.dll's exports for GetProcAddress.
#include "win/kernel.h"
#include "winplat/machine.h"
#include "winplat/modules.h"

namespace winplat {

namespace {

// Windows 2000 (NT 5.0) and later.
bool IsNt5OrLater() {
  // Missing keys count as NT 5, so the default is true.
  return ProfileNumber("os", "platform", VER_PLATFORM_WIN32_NT) == VER_PLATFORM_WIN32_NT &&
         ProfileNumber("os", "major", 5) >= 5;
}

}  // namespace

void RegisterKernelModules() {
  // Only the two GetVolumePathName entries carry a condition, IsNt5OrLater. The other entries
  // carry none.
  RegisterModule("kernel32.dll", {
                                     {"FormatMessageA", Export(&FormatMessageA)},
                                     {"TryEnterCriticalSection", Export(&TryEnterCriticalSection)},
                                     {"MoveFileExA", Export(&MoveFileExA)},
                                     {"GetVolumePathNameA", Export(&GetVolumePathNameA), IsNt5OrLater},
                                     {"GetVolumePathNameW", Export(&GetVolumePathNameW), IsNt5OrLater},
                                 });
}

}  // namespace winplat
