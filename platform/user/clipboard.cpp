// The clipboard's owner: one window of the process holds it open at a time.
#include <mutex>

#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/machine.h"

namespace winplat::user {

namespace {

struct Clipboard {
  std::mutex lock;
  bool open = false;
  HWND owner = nullptr;  // the window that opened it (null: the task)
};

Clipboard& State() {
  static Clipboard* const clipboard = [] {
    auto* c = new Clipboard;
    RegisterReset("clipboard", [c] {
      std::lock_guard<std::mutex> guard(c->lock);
      c->open = false;
      c->owner = nullptr;
    });
    return c;
  }();
  return *clipboard;
}

}  // namespace

}  // namespace winplat::user

BOOL WINAPI OpenClipboard(HWND window) {
  if (auto code = winplat::Faults().Check("OpenClipboard")) {
    SetLastError(*code);
    return FALSE;
  }
  if (window && !IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  winplat::user::Clipboard& c = winplat::user::State();
  std::lock_guard<std::mutex> guard(c.lock);
  if (c.open && c.owner != window) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.open = true;
  c.owner = window;
  return TRUE;
}

BOOL WINAPI CloseClipboard() {
  winplat::user::Clipboard& c = winplat::user::State();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!c.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  c.open = false;
  c.owner = nullptr;
  return TRUE;
}

HWND WINAPI GetOpenClipboardWindow() {
  winplat::user::Clipboard& c = winplat::user::State();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.open ? c.owner : nullptr;
}
