// Accelerator tables: virtual keys with their Shift, Ctrl and Alt state, and
// characters matched exactly.
#include <map>
#include <mutex>
#include <vector>

#include "platform/user/window_manager.h"
#include "win/kernel.h"
#include "winplat/faults.h"
#include "winplat/machine.h"

using namespace winplat::user;

namespace {

// Every live accelerator table sits under one mutex, keyed by the handle value and holding its own
// copy of the entries.
struct AcceleratorTables {
  std::mutex lock;
  std::map<uintptr_t, std::vector<ACCEL>> tables;
  // Handles are handed out from this value upward in steps of 4: the first table gets this value,
  // the second this value plus 4. The reset clears the tables but not next, so handles made after
  // a reset do not repeat earlier ones.
  uintptr_t next = 0x05000010;
};

// Created on first use and never deleted. It registers a reset under "user-accelerators" that
// empties the tables under their lock.
AcceleratorTables& Tables() {
  static AcceleratorTables* const tables = [] {
    auto* t = new AcceleratorTables;
    winplat::RegisterReset("user-accelerators", [t] {
      std::lock_guard<std::mutex> guard(t->lock);
      t->tables.clear();
    });
    return t;
  }();
  return *tables;
}

// Bit 0x80 of the thread's key state marks a key that is down.
bool Down(int key) { return (Thread().keys[key] & 0x80) != 0; }

// A virtual-key entry matches only WM_KEYDOWN or WM_SYSKEYDOWN, with the same key code and Shift,
// Ctrl and Alt exactly as its flags say: an entry for Ctrl+S does not match Ctrl+Shift+S.
// WM_SYSKEYDOWN counts as Alt even when VK_MENU is not marked down. A character entry matches
// WM_CHAR or WM_SYSCHAR by exact code, and its FALT flag must agree with whether the message is
// WM_SYSCHAR.
bool Matches(const ACCEL& entry, const MSG& message) {
  if (entry.fVirt & FVIRTKEY) {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
    if (entry.key != static_cast<WORD>(message.wParam)) return false;
    const bool alt = message.message == WM_SYSKEYDOWN || Down(VK_MENU);
    return ((entry.fVirt & FSHIFT) != 0) == Down(VK_SHIFT) && ((entry.fVirt & FCONTROL) != 0) == Down(VK_CONTROL) &&
           ((entry.fVirt & FALT) != 0) == alt;
  }
  if (message.message != WM_CHAR && message.message != WM_SYSCHAR) return false;
  if (entry.key != static_cast<WORD>(message.wParam)) return false;
  return ((entry.fVirt & FALT) != 0) == (message.message == WM_SYSCHAR);
}

}  // namespace

// The entries are copied, so the caller's array may be freed afterwards. A null array or a count
// of 0 or less fails with ERROR_INVALID_PARAMETER.
HACCEL WINAPI CreateAcceleratorTableA(LPACCEL entries, int count) {
  if (!entries || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // When the fault list yields a code for this name, the call fails with that code as the last
  // error and creates no table.
  if (auto code = winplat::Faults().Check("CreateAcceleratorTableA")) {
    SetLastError(*code);
    return nullptr;
  }
  AcceleratorTables& t = Tables();
  std::lock_guard<std::mutex> guard(t.lock);
  const uintptr_t value = t.next;
  t.next += 4;
  t.tables[value] = std::vector<ACCEL>(entries, entries + count);
  return reinterpret_cast<HACCEL>(value);
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL table) {
  AcceleratorTables& t = Tables();
  std::lock_guard<std::mutex> guard(t.lock);
  if (!t.tables.erase(reinterpret_cast<uintptr_t>(table))) {
    SetLastError(ERROR_INVALID_ACCEL_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// The entries are copied out and the lock is released before WM_COMMAND is sent, so the window
// procedure can create or destroy tables without blocking on this non-recursive mutex. An unknown
// handle sets ERROR_INVALID_ACCEL_HANDLE. A null message or an invalid window returns 0.
int WINAPI TranslateAcceleratorA(HWND window, HACCEL table, LPMSG message) {
  std::vector<ACCEL> entries;
  {
    AcceleratorTables& t = Tables();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.tables.find(reinterpret_cast<uintptr_t>(table));
    if (it == t.tables.end()) {
      SetLastError(ERROR_INVALID_ACCEL_HANDLE);
      return 0;
    }
    entries = it->second;
  }
  if (!message || !Require(window)) return 0;
  // The first matching entry in table order wins. WM_COMMAND carries the entry's command in the
  // low word and 1 in the high word, with lParam 0, and the function returns 1.
  for (const ACCEL& entry : entries) {
    if (!Matches(entry, *message)) continue;
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
    return 1;
  }
  return 0;
}
