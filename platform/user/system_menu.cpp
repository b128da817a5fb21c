// The system menu of a window: its items and their states. Removing or greying
// SC_CLOSE also disables the close box and WM_SYSCOMMAND SC_CLOSE.
#include <atomic>

#include "platform/user/window_manager.h"
#include "win/kernel.h"

using namespace winplat::user;

namespace {

// Each new system menu takes the current value as its handle and the counter moves on by 4. The
// atomic add keeps concurrent first calls from sharing a handle.
std::atomic<uintptr_t> g_nextMenu{0x07000010};

// Restore starts greyed, and move and close are always present; size, minimize and maximize follow
// the style bits. A window with only WS_THICKFRAME gets restore, move, size and close.
std::vector<std::pair<UINT, UINT>> DefaultItems(const Window& w) {
  std::vector<std::pair<UINT, UINT>> items;
  items.push_back({SC_RESTORE, MF_GRAYED});
  items.push_back({SC_MOVE, 0});
  if (w.style & WS_THICKFRAME) items.push_back({SC_SIZE, 0});
  if (w.style & WS_MINIMIZEBOX) items.push_back({SC_MINIMIZE, 0});
  if (w.style & WS_MAXIMIZEBOX) items.push_back({SC_MAXIMIZE, 0});
  items.push_back({SC_CLOSE, 0});
  return items;
}

// The window whose system menu a handle is, or null with 1401.
std::shared_ptr<Window> MenuOwner(HMENU menu) {
  // Searches every window, so the cost grows with the number of windows.
  for (HWND window : AllWindows()) {
    std::shared_ptr<Window> w = Find(window);
    if (w && w->systemMenu && w->systemMenu->handle == menu) return w;
  }
  SetLastError(ERROR_INVALID_MENU_HANDLE);
  return nullptr;
}

// The item by command or position; -1 when the menu lacks it.
int ItemIndex(const SystemMenu& menu, UINT item, UINT flags) {
  // A position is checked only against the item count; a command is matched by its id, and the
  // first match wins.
  if (flags & MF_BYPOSITION) return item < menu.items.size() ? static_cast<int>(item) : -1;
  for (size_t i = 0; i < menu.items.size(); ++i)
    if (menu.items[i].first == item) return static_cast<int>(i);
  return -1;
}

void FrameChanged(const std::shared_ptr<Window>& w) {
  // Marks the frame for repainting so the caption buttons reflect the menu's new state.
  w->frameDirty = true;
  Invalidate(w, nullptr, false, false);
}

}  // namespace

HMENU WINAPI GetSystemMenu(HWND window, BOOL revert) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return nullptr;
  // Reverting discards the menu and returns null; the next call builds fresh default items under a
  // new handle.
  if (revert) {
    w->systemMenu.reset();
    FrameChanged(w);
    return nullptr;
  }
  if (!w->systemMenu) {
    w->systemMenu = std::make_shared<SystemMenu>();
    w->systemMenu->handle = reinterpret_cast<HMENU>(g_nextMenu.fetch_add(4));
    w->systemMenu->items = DefaultItems(*w);
  }
  return w->systemMenu->handle;
}

BOOL WINAPI RemoveMenu(HMENU menu, UINT item, UINT flags) {
  std::shared_ptr<Window> w = MenuOwner(menu);
  if (!w) return FALSE;
  const int index = ItemIndex(*w->systemMenu, item, flags);
  if (index < 0) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  // Later items shift down, so a position used afterwards refers to a different item.
  w->systemMenu->items.erase(w->systemMenu->items.begin() + index);
  FrameChanged(w);
  return TRUE;
}

UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::shared_ptr<Window> w = MenuOwner(menu);
  if (!w) return 0xFFFFFFFF;
  const int index = ItemIndex(*w->systemMenu, item, flags);
  // A missing item returns 0xFFFFFFFF without setting an error code here.
  if (index < 0) return 0xFFFFFFFF;
  return w->systemMenu->items[static_cast<size_t>(index)].second;
}

BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  std::shared_ptr<Window> w = MenuOwner(menu);
  if (!w) return -1;
  // The enable argument also carries MF_BYPOSITION, so it selects how the item is looked up.
  const int index = ItemIndex(*w->systemMenu, item, enable);
  if (index < 0) return -1;
  UINT& state = w->systemMenu->items[static_cast<size_t>(index)].second;
  const UINT previous = state & (MF_GRAYED | MF_DISABLED);
  // Only the grey and disabled bits change. An item at MF_GRAYED given MF_ENABLED (0) becomes 0,
  // and the call returns MF_GRAYED.
  state = (state & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  FrameChanged(w);
  return static_cast<BOOL>(previous);
}
