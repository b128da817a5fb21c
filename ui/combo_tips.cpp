/*
 * Shows per-item tooltip text for a combo box and its drop-down list through one tooltip window.
 * OnAttach makes the tooltip, owned by the combo box, and stacks a ComboListTipSubclass on the
 * list. On WM_MOUSEMOVE each handler deletes its old tool and adds one with the text for the
 * selected or hovered item. The text map and m_shown are shared under m_lock, and the setters only
 * reset m_shown, so new text is registered at the next mouse move.
 */
#include "ui/combo_tips.h"

#include "zizer/os_version.h"

namespace {

// A tool of id 0 on the window; the text is only read.
TOOLINFOA ToolInfo(HWND window, UINT flags, const RECT& rect, const char* text) {
  TOOLINFOA info{};
  info.cbSize = sizeof info;
  info.uFlags = flags;
  info.hwnd = window;
  info.uId = 0;
  info.rect = rect;
  info.lpszText = const_cast<char*>(text);
  return info;
}

void DeleteTool(HWND tooltip, HWND window) {
  TOOLINFOA info = ToolInfo(window, 0, RECT{}, nullptr);
  SendMessageA(tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}

bool AddTool(HWND tooltip, HWND window, const RECT& rect, const char* text) {
  TOOLINFOA info = ToolInfo(window, TTF_SUBCLASS | TTF_TRANSPARENT, rect, text);
  return SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

// Tooltips need 9x 4.10 or NT 4.0 with service pack 6.
bool TooltipsWork() {
  OsVersion version;
  const VersionTriple v = version.Get();
  if (v.first == VER_PLATFORM_WIN32_WINDOWS) return !version.IsBelow(VER_PLATFORM_WIN32_WINDOWS, 4, 10);
  if (v.first == VER_PLATFORM_WIN32_NT) {
    if (version.IsBelow(VER_PLATFORM_WIN32_NT, 4, 0)) return false;
    // Only NT 4.0 exactly is checked for the service pack; other platform values fall through to
    // true.
    if (v == VersionTriple(VER_PLATFORM_WIN32_NT, 4, 0) && version.ServicePack() < 6) return false;
  }
  return true;
}

}  // namespace

void ComboTipSubclass::OnAttach(HWND combo) {
  if (!TooltipsWork()) return;
  // With the combo box as owner, the tooltip is destroyed along with it.
  m_tooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, combo, nullptr,
                              reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(combo, GWLP_HINSTANCE)), nullptr);
  if (!m_tooltip) return;
  if (m_maxTipWidth > 0) SendMessageA(m_tooltip, TTM_SETMAXTIPWIDTH, 0, m_maxTipWidth);
  SendMessageA(m_tooltip, TTM_ACTIVATE, TRUE, 0);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  // The list handler is stacked only when a tooltip exists, so its m_owner->m_tooltip is set.
  if (SendMessageA(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info)) && IsWindow(info.hwndList))
    SubclassWindow(info.hwndList, RefPtr<SubclassHandler>(new ComboListTipSubclass(this)));
}

LRESULT ComboTipSubclass::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEMOVE && m_tooltip) {
    // CB_GETCURSEL yields -1 with no selection, which equals the initial m_shown, so such a box
    // gets no tool.
    const int selected = static_cast<int>(SendMessageA(window, CB_GETCURSEL, 0, 0));
    CriticalSectionLock lock(m_lock);
    if (selected != m_shown) {
      m_shown = selected;
      if (m_toolWindow) {
        DeleteTool(m_tooltip, m_toolWindow);
        m_toolWindow = nullptr;
      }
      auto text = m_texts.find(selected);
      COMBOBOXINFO info{};
      info.cbSize = sizeof info;
      if (text != m_texts.end() && SendMessageA(window, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info))) {
        HWND tool = info.hwndItem && IsWindow(info.hwndList) ? info.hwndItem : window;
        RECT rect{};
        GetClientRect(tool, &rect);
        // CBS_DROPDOWNLIST combines the CBS_SIMPLE and CBS_DROPDOWN bits, so only an exact match
        // counts; the tool then stops short of the drop button.
        if ((GetWindowLongA(window, GWL_STYLE) & CBS_DROPDOWNLIST) == CBS_DROPDOWNLIST)
          rect.right -= GetSystemMetrics(SM_CXVSCROLL) + 1;
        // m_toolWindow is set only on success, so a failed add leaves nothing to delete.
        if (AddTool(m_tooltip, tool, rect, text->second.c_str())) m_toolWindow = tool;
      }
    }
  }
  return CallPrevious(window, message, wParam, lParam);
}

void ComboTipSubclass::SetItemTip(int item, const NoCrtString& text) {
  CriticalSectionLock lock(m_lock);
  m_texts[item] = text;
  // Example: with item 2 shown, SetItemTip(2, ...) makes m_shown -1, so the next move finds 2
  // differing and registers the new text.
  if (item == m_shown) m_shown = -1;
}

void ComboTipSubclass::RemoveItemTip(int item) {
  CriticalSectionLock lock(m_lock);
  m_texts.erase(item);
  if (item == m_shown) m_shown = -1;
}

void ComboTipSubclass::ClearItemTips() {
  CriticalSectionLock lock(m_lock);
  m_texts.clear();
  m_shown = -1;
}

void ComboTipSubclass::SetMaxTipWidth(int width) {
  m_maxTipWidth = width;
  // Stored for OnAttach too, which applies only widths above 0.
  if (m_tooltip) SendMessageA(m_tooltip, TTM_SETMAXTIPWIDTH, 0, width);
}

LRESULT ComboListTipSubclass::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Forgetting the item on each show or hide gives the hovered item its tip again when the list
  // reopens.
  if (message == WM_SHOWWINDOW) m_lastItem = -1;
  if (message == WM_MOUSEMOVE) {
    RECT client{};
    GetClientRect(window, &client);
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // 0x10000 has high word 1, the same miss mark LB_ITEMFROMPOINT gives; only a zero high word
    // names an item.
    const LRESULT hit = PtInRect(&client, point) ? SendMessageA(window, LB_ITEMFROMPOINT, 0, lParam) : 0x10000;
    const int item = LOWORD(hit);
    if (HIWORD(hit) == 0 && item != m_lastItem) {
      m_lastItem = item;
      HWND tooltip = m_owner->m_tooltip;
      if (m_registered) {
        DeleteTool(tooltip, window);
        m_registered = false;
      }
      CriticalSectionLock lock(m_owner->m_lock);
      auto text = m_owner->m_texts.find(item);
      RECT rect{};
      if (text != m_owner->m_texts.end() &&
          SendMessageA(window, LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&rect)) != 0 &&
          AddTool(tooltip, window, rect, text->second.c_str()))
        m_registered = true;
    }
  }
  return CallPrevious(window, message, wParam, lParam);
}
