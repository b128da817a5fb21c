// ExpandEnvironmentStringsA over the profile's environment block.
#include <cstring>

#include "win/kernel.h"
#include "winplat/faults.h"
#include "winplat/machine.h"
#include "winplat/paths.h"

DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size) {
  if (auto code = winplat::Faults().Check("ExpandEnvironmentStringsA", source ? source : "")) {
    SetLastError(*code);
    return 0;
  }
  if (source == nullptr || (destination == nullptr && size > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The block's names and values are host text (UTF-8); the caller's are ANSI.
  std::string expanded = winplat::WideToAnsi(
      winplat::HostToWide(winplat::ExpandEnvironmentText(winplat::WideToHost(winplat::AnsiToWide(source)))));
  const DWORD needed = static_cast<DWORD>(expanded.size() + 1);
  if (needed <= size) std::memcpy(destination, expanded.c_str(), needed);
  return needed;
}
