// SendMessageA. No window exists yet, so every handle is invalid.
#include "win/kernel.h"
#include "win/user.h"

LRESULT WINAPI SendMessageA(HWND /*window*/, UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}
