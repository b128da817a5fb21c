// Icons and cursors: shared handles with a size, the system's by number and a
// module's by its icon group.
#include <map>
#include <mutex>
#include <tuple>

#include "platform/user/icons.h"
#include "platform/user/window_manager.h"
#include "win/kernel.h"
#include "winplat/machine.h"

namespace winplat::user {

namespace {

// icons maps each handle value to what it names; shared maps each (instance, number, width,
// height, cursor) request to its handle, so repeated loads return one handle; next is the value
// the next new handle takes, stepped by 4.
struct IconTable {
  std::mutex lock;
  std::map<uintptr_t, IconInfo> icons;
  std::map<std::tuple<uintptr_t, uintptr_t, int, int, bool>, uintptr_t> shared;
  uintptr_t next = 0x06000010;
};

IconTable& Icons() {
  // Made once on first use and never freed; the reset hook empties both maps and restarts
  // numbering, so handles begin from the same value after a reset.
  static IconTable* const table = [] {
    auto* t = new IconTable;
    RegisterReset("user-icons", [t] {
      std::lock_guard<std::mutex> guard(t->lock);
      t->icons.clear();
      t->shared.clear();
      t->next = 0x06000010;
    });
    return t;
  }();
  return *table;
}

// With no module only these numbers load: icons 32512 to 32517, cursors 32512 to 32516 and 32640
// to 32651.
bool IsSystemIcon(WORD id) { return id >= 32512 && id <= 32517; }
bool IsSystemCursor(WORD id) { return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651); }

}  // namespace

HICON IconHandle(HINSTANCE instance, LPCSTR name, bool cursor, int cx, int cy) {
  // Only numeric resource names are accepted; a string name fails the same way as a missing one.
  if (!name || !IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  if (!instance) {
    if (cursor ? !IsSystemCursor(id) : !IsSystemIcon(id)) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
  } else if (!ModuleHasIconGroup(instance, id)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // A size of 0 or below takes the system metric, so a 0x0 request and a default-size load share
  // one handle.
  if (cx <= 0) cx = GetSystemMetrics(cursor ? SM_CXCURSOR : SM_CXICON);
  if (cy <= 0) cy = GetSystemMetrics(cursor ? SM_CYCURSOR : SM_CYICON);
  IconTable& t = Icons();
  std::lock_guard<std::mutex> guard(t.lock);
  auto key = std::make_tuple(reinterpret_cast<uintptr_t>(instance), static_cast<uintptr_t>(id), cx, cy, cursor);
  // Example: two LoadCursorA(NULL, 32512) calls build the same key and get the same handle;
  // LoadImageA of that cursor at 48x48 builds a different key and gets a new handle.
  auto it = t.shared.find(key);
  if (it != t.shared.end()) return reinterpret_cast<HICON>(it->second);
  const uintptr_t value = t.next;
  t.next += 4;
  t.icons[value] = IconInfo{instance, id, cx, cy, cursor};
  t.shared[key] = value;
  return reinterpret_cast<HICON>(value);
}

std::optional<IconInfo> FindIcon(HICON icon) {
  IconTable& t = Icons();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.icons.find(reinterpret_cast<uintptr_t>(icon));
  if (it == t.icons.end()) return std::nullopt;
  // A copy is returned, so the caller reads it after the lock is released.
  return it->second;
}

}  // namespace winplat::user

using namespace winplat::user;

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) { return IconHandle(instance, name, false, 0, 0); }

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) { return IconHandle(instance, name, true, 0, 0); }

HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT) {
  if (type != IMAGE_ICON && type != IMAGE_CURSOR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // cx and cy go through unchanged; IconHandle turns 0 into the system size.
  return IconHandle(instance, name, type == IMAGE_CURSOR, cx, cy);
}

BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info) {
  std::optional<IconInfo> found = FindIcon(icon);
  // The handle is checked before the output pointer, so a bad handle reports
  // ERROR_INVALID_ICON_HANDLE even when info is null.
  if (!found) {
    SetLastError(ERROR_INVALID_ICON_HANDLE);
    return FALSE;
  }
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->fIcon = found->cursor ? FALSE : TRUE;
  // The hotspot is the centre: a 32x32 cursor reports (16, 16); there are no bitmaps, so both
  // bitmap handles are NULL.
  info->xHotspot = static_cast<DWORD>(found->cx / 2);
  info->yHotspot = static_cast<DWORD>(found->cy / 2);
  info->hbmMask = nullptr;
  info->hbmColor = nullptr;
  return TRUE;
}

BOOL WINAPI DestroyIcon(HICON icon) {
  // Destroying only checks the handle; the entry stays, so the handle keeps working for everyone
  // else holding it.
  if (!FindIcon(icon)) {
    SetLastError(ERROR_INVALID_ICON_HANDLE);
    return FALSE;
  }
  return TRUE;  // every icon of the layer is shared
}
