// The calling process's pseudo handle and the computer's name.
#include <cstring>

#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/security.h"

HANDLE WINAPI GetCurrentProcess() { return INVALID_HANDLE_VALUE; }

BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  // A fault rule matching "GetComputerNameW" fails the call with its code.
  if (auto code = winplat::Faults().Check("GetComputerNameW")) {
    SetLastError(*code);
    return FALSE;
  }
  if (size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name = winplat::ComputerName();  // ASCII by the profile's rules
  // The size is given in characters. With a null or short buffer, the size needed includes the
  // terminator: "HOST" needs 5. On success, the size returned (4) leaves it out.
  if (buffer == nullptr || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  // Each byte widens to one UTF-16 unit, through unsigned char so that no sign is extended.
  for (size_t i = 0; i < name.size(); ++i) buffer[i] = static_cast<unsigned char>(name[i]);
  buffer[name.size()] = 0;
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}
