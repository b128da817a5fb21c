// The clipboard: one window of the process holds it open at a time; its data is one
// global block per format (CF_TEXT), owned by the clipboard once set.
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/machine.h"
#include "winplat/ui.h"

namespace winplat::user {

namespace {

// Shared by every clipboard function in the process. Each field is read or written only while
// `lock` is held.
struct Clipboard {
  std::mutex lock;
  // Set by OpenClipboard and cleared by CloseClipboard. While it is false, EmptyClipboard,
  // SetClipboardData and GetClipboardData fail with ERROR_CLIPBOARD_NOT_OPEN, and SetClipboardText
  // is the only path that can change the data.
  bool open = false;
  HWND openedBy = nullptr;  // the window that opened it (null: the task)
  HWND owner = nullptr;     // the window that emptied it last
  // Maps a format to the one block held for it. The map owns every block it holds, so an entry
  // that is replaced or cleared has its old block passed to FreeBlocks.
  std::map<UINT, HGLOBAL> data;
};

// The state is created on first use and never deleted, so the returned reference stays valid. The
// reset hook registered here puts the clipboard back to closed, ownerless and empty.
Clipboard& State() {
  // The lambda runs only once, even when several threads make the first call together, because the
  // language synchronises the initialisation of a function-local static.
  static Clipboard* const clipboard = [] {
    auto* c = new Clipboard;
    RegisterReset("clipboard", [c] {
      std::lock_guard<std::mutex> guard(c->lock);
      c->open = false;
      c->openedBy = nullptr;
      c->owner = nullptr;
      c->data.clear();  // the blocks went with the machine's memory
    });
    return c;
  }();
  return *clipboard;
}

// Frees blocks the clipboard gave up, outside its lock.
void FreeBlocks(const std::vector<HGLOBAL>& blocks) {
  // Callers first take each block out of `data` under the lock, so no other clipboard call can
  // still return a block while it is being freed here.
  for (HGLOBAL block : blocks) GlobalFree(block);
}

// Probes the handle by locking and then unlocking it. On success the last-error value saved
// beforehand is restored, so a valid handle leaves the caller's error unchanged.
bool IsBlock(HGLOBAL block) {
  const DWORD error = GetLastError();
  if (!GlobalLock(block)) return false;
  GlobalUnlock(block);
  SetLastError(error);
  return true;
}

// The text of a block up to its terminator.
std::string BlockText(HGLOBAL block) {
  // A null lock result gives an empty string. Otherwise the bytes are copied up to the first zero
  // before unlocking, so the returned string does not depend on the block afterwards.
  const char* text = static_cast<const char*>(GlobalLock(block));
  if (!text) return {};
  std::string copy(text);
  GlobalUnlock(block);
  return copy;
}

}  // namespace

}  // namespace winplat::user

using winplat::user::State;

BOOL WINAPI OpenClipboard(HWND window) {
  // When the fault check yields a code, that code becomes the last error and the call fails before
  // the window or the clipboard state is examined.
  if (auto code = winplat::Faults().Check("OpenClipboard")) {
    SetLastError(*code);
    return FALSE;
  }
  if (window && !IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  winplat::user::Clipboard& c = State();
  std::lock_guard<std::mutex> guard(c.lock);
  // A second open by the same window succeeds and changes nothing, including null after a null
  // open. Any other opener is refused with ERROR_ACCESS_DENIED until CloseClipboard is called.
  if (c.open && c.openedBy != window) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.open = true;
  c.openedBy = window;
  return TRUE;
}

// Closing leaves `data` and `owner` as they are, so the blocks stay available to the next opener.
BOOL WINAPI CloseClipboard() {
  winplat::user::Clipboard& c = State();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!c.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  c.open = false;
  c.openedBy = nullptr;
  return TRUE;
}

HWND WINAPI GetOpenClipboardWindow() {
  winplat::user::Clipboard& c = State();
  std::lock_guard<std::mutex> guard(c.lock);
  // Returns null both when the clipboard is closed and when it was opened with no window.
  return c.open ? c.openedBy : nullptr;
}

HWND WINAPI GetClipboardOwner() {
  winplat::user::Clipboard& c = State();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.owner;
}

BOOL WINAPI EmptyClipboard() {
  std::vector<HGLOBAL> released;
  {
    winplat::user::Clipboard& c = State();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!c.open) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    for (const auto& [format, block] : c.data) released.push_back(block);
    c.data.clear();
    // The opener becomes the owner, even when it is null. The blocks collected above are freed
    // only after the lock is released.
    c.owner = c.openedBy;
  }
  winplat::user::FreeBlocks(released);
  return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
  if (auto code = winplat::Faults().Check("SetClipboardData")) {
    SetLastError(*code);
    return nullptr;
  }
  // CF_TEXT is the only format accepted, and the format and handle are validated before the
  // clipboard lock is taken.
  if (format != CF_TEXT || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HGLOBAL block = static_cast<HGLOBAL>(data);
  if (!winplat::user::IsBlock(block)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::vector<HGLOBAL> released;
  {
    winplat::user::Clipboard& c = State();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!c.open) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return nullptr;
    }
    auto it = c.data.find(format);
    // Setting the same block twice keeps it. For example, setting A and then A again frees
    // nothing, while setting A and then B frees A once the lock is released.
    if (it != c.data.end() && it->second != block) released.push_back(it->second);
    c.data[format] = block;
  }
  winplat::user::FreeBlocks(released);
  // On success the caller's handle is returned unchanged, and from then on the clipboard owns the
  // block.
  return data;
}

HANDLE WINAPI GetClipboardData(UINT format) {
  winplat::user::Clipboard& c = State();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!c.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  auto it = c.data.find(format);
  // The returned handle stays owned by the clipboard. A later EmptyClipboard, SetClipboardData for
  // the same format, or SetClipboardText frees it.
  return it == c.data.end() ? nullptr : static_cast<HANDLE>(it->second);
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  winplat::user::Clipboard& c = State();
  std::lock_guard<std::mutex> guard(c.lock);
  // Unlike GetClipboardData, this works whether or not the clipboard is open.
  return c.data.count(format) ? TRUE : FALSE;
}

namespace winplat {

// Copies the clipboard state for the driver. The CF_TEXT handle is picked up under the lock, but
// its text is read after the lock is released, and `info.text` is assigned only when such a block
// exists.
ClipboardInfo UiDriver::Clipboard() {
  ClipboardInfo info;
  HGLOBAL text = nullptr;
  {
    user::Clipboard& c = State();
    std::lock_guard<std::mutex> guard(c.lock);
    info.open = c.open;
    info.openedBy = c.openedBy;
    info.owner = c.owner;
    auto it = c.data.find(CF_TEXT);
    if (it != c.data.end()) text = it->second;
  }
  if (text) info.text = user::BlockText(text);
  return info;
}

bool UiDriver::SetClipboardText(const std::optional<std::string>& text) {
  HGLOBAL block = nullptr;
  if (text) {
    // The allocation is one byte longer than the text so the terminator is copied, which BlockText
    // depends on. With GMEM_FIXED the handle is the memory address itself, which is what the
    // memcpy writes through.
    block = GlobalAlloc(GMEM_FIXED, text->size() + 1);
    if (!block) return false;
    std::memcpy(block, text->c_str(), text->size() + 1);
  }
  std::vector<HGLOBAL> released;
  bool set = false;
  {
    user::Clipboard& c = State();
    std::lock_guard<std::mutex> guard(c.lock);
    // While any window holds the clipboard open, nothing changes: the new block is freed and the
    // call returns false. Otherwise the clipboard is emptied with no owner and then holds only the
    // new text; std::nullopt leaves it empty.
    if (c.open) {
      if (block) released.push_back(block);
    } else {
      set = true;
      for (const auto& [format, held] : c.data) released.push_back(held);
      c.data.clear();
      c.owner = nullptr;
      if (block) c.data[CF_TEXT] = block;
    }
  }
  user::FreeBlocks(released);
  return set;
}

}  // namespace winplat
