// kernel32.dll's exports for GetProcAddress.
#include "win/kernel.h"
#include "winplat/modules.h"

namespace winplat {

void RegisterKernelModules() {
  RegisterModule("kernel32.dll", {
                                     {"FormatMessageA", Export(&FormatMessageA)},
                                     {"TryEnterCriticalSection", Export(&TryEnterCriticalSection)},
                                 });
}

}  // namespace winplat
