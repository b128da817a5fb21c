// "SysTabControl32": a row of tabs with texts; TCM_SETCURSEL changes the selection
// silently, a click or Ctrl+Tab (Ctrl+Shift+Tab, the arrows) asks TCN_SELCHANGING
// (refusable) and reports TCN_SELCHANGE. With TCS_TOOLTIPS a tooltip window holds one
// tool per tab whose text the parent gives through TTN_GETDISPINFOA on hover.
#include "platform/comctl/tab_control.h"

#include <algorithm>

namespace winplat::comctl {

namespace {

constexpr LONG kPadding = 6;  // each side of a tab's text
constexpr LONG kFrame = 2;    // the display area's frame, inside the window

// A tab is the font cell's height plus 7 pixels; a cell 16 high gives tabs 23 high.
LONG TabHeight(const TabControlState& s) { return CellOf(s.font).height + 7; }

// Tabs are laid left to right from kFrame, each as wide as its text plus kPadding on both sides.
// With texts 30 and 40 wide, tab 0 is [2,44) and tab 1 is [44,96). An index past the end gives a
// zero-width rectangle after the last tab.
RECT TabRect(const TabControlState& s, size_t index) {
  const FontCell cell = CellOf(s.font);
  LONG x = kFrame;
  for (size_t i = 0; i < index && i < s.items.size(); ++i) x += cell.Width(s.items[i].text) + 2 * kPadding;
  const LONG width = index < s.items.size() ? cell.Width(s.items[index].text) + 2 * kPadding : 0;
  return {x, kFrame, x + width, kFrame + TabHeight(s)};
}

// A linear hit test over every tab's rectangle; it returns -1 when the point is on no tab.
int TabAt(const TabControlState& s, LONG x, LONG y) {
  for (size_t i = 0; i < s.items.size(); ++i) {
    const RECT r = TabRect(s, i);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return static_cast<int>(i);
  }
  return -1;
}

// Keeps one tool per tab in the tooltip window, each asking for its text.
void SyncTools(HWND window, TabControlState& s) {
  // Tools are deleted from the highest id down, since tool ids are the tab indices added below.
  // The loop stops if a deletion fails, so it cannot spin forever. The tools are then re-added
  // with rectangles from TabRect. For that reason this runs after any change to the tabs or the
  // font.
  if (!s.tooltip) return;
  while (SendMessageA(s.tooltip, TTM_GETTOOLCOUNT, 0, 0) > 0) {
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window;
    tool.uId = static_cast<UINT_PTR>(SendMessageA(s.tooltip, TTM_GETTOOLCOUNT, 0, 0) - 1);
    if (!SendMessageA(s.tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool))) break;
  }
  for (size_t i = 0; i < s.items.size(); ++i) {
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window;
    tool.uId = i;
    tool.rect = TabRect(s, i);
    tool.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(s.tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

// A change by the user: TCN_SELCHANGING, then the selection and TCN_SELCHANGE.
void Choose(HWND window, int index) {
  // Out-of-range indices and the tab that is already selected are ignored. A nonzero answer to
  // TCN_SELCHANGING refuses the change. The state is read again afterwards, because the parent may
  // have destroyed the window or removed tabs while handling the notification.
  TabControlState* s = TabControlOf(window);
  if (!s || index < 0 || index >= static_cast<int>(s->items.size()) || index == s->current) return;
  if (Notify(window, TCN_SELCHANGING)) return;
  s = TabControlOf(window);
  if (!s || index >= static_cast<int>(s->items.size())) return;
  s->current = index;
  InvalidateRect(window, nullptr, TRUE);
  Notify(window, TCN_SELCHANGE);
}

void PaintTabs(HWND window, TabControlState& s) {
  PaintPass paint(window);
  HDC dc = paint.dc();
  RECT client{};
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  const LONG height = TabHeight(s);
  // The raised frame of the display area starts just below the tab row.
  DrawEdgeRect(dc, {client.left, client.top + kFrame + height, client.right, client.bottom}, kEdgeRaised);
  FontScope font(dc, s.font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  for (size_t i = 0; i < s.items.size(); ++i) {
    RECT r = TabRect(s, i);
    // The selected tab grows by 2 pixels at the sides and top and by 1 pixel at the bottom, so it
    // overlaps the display frame.
    if (static_cast<int>(i) == s.current) r = {r.left - 2, r.top - 2, r.right + 2, r.bottom + 1};
    DrawEdgeRect(dc, r, kEdgeRaised);
    RECT text = r;
    DrawTextA(dc, s.items[i].text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
    // The focus frame is drawn only on the selected tab, and only while the control has focus.
    if (static_cast<int>(i) == s.current && GetFocus() == window) DrawFocusFrame(dc, Inset(r, 3));
  }
}

}  // namespace

TabControlState* TabControlOf(HWND window) { return StateIf<TabControlState>(window, WC_TABCONTROLA); }

LRESULT CALLBACK TabControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TabControlState* s = StateOf<TabControlState>(window);
  if (!s) return 0;
  switch (message) {
    case WM_CREATE: {
      const DWORD style = StyleOf(window);
      if ((style & TCS_TOOLTIPS)) {
        // The tooltip is created only with TCS_TOOLTIPS and is destroyed in WM_DESTROY. The state
        // pointer is read again after the creation call.
        s->tooltip = CreateWindowExA(0, TOOLTIPS_CLASSA, "", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                     CW_USEDEFAULT, window, nullptr, InstanceOf(window), nullptr);
        s = TabControlOf(window);
      }
      return 0;
    }
    case WM_DESTROY:
      if (s->tooltip) DestroyWindow(s->tooltip);
      if ((s = TabControlOf(window))) s->tooltip = nullptr;
      return 0;
    case TCM_GETITEMCOUNT:
      return static_cast<LRESULT>(s->items.size());
    case TCM_INSERTITEMA: {
      const auto* from = reinterpret_cast<const TCITEMA*>(lParam);
      if (!from) return -1;
      // An insertion index past the end appends the tab; the return value is the index actually
      // used.
      const size_t at = std::min(static_cast<size_t>(wParam), s->items.size());
      TabItem item;
      if (from->mask & TCIF_TEXT) item.text = TextOf(from->pszText);
      if (from->mask & TCIF_PARAM) item.lParam = from->lParam;
      s->items.insert(s->items.begin() + static_cast<std::ptrdiff_t>(at), item);
      // The first tab inserted becomes selected. An insertion at or before the selection shifts
      // it, so the same tab stays selected: with current 1, inserting at 0 makes current 2.
      if (s->current < 0)
        s->current = 0;
      else if (static_cast<int>(at) <= s->current)
        ++s->current;
      SyncTools(window, *s);
      InvalidateRect(window, nullptr, TRUE);
      return static_cast<LRESULT>(at);
    }
    case TCM_GETITEMA: {
      auto* to = reinterpret_cast<TCITEMA*>(lParam);
      // wParam is unsigned, so a negative index wraps to a large value and fails this check.
      if (!to || wParam >= s->items.size()) return FALSE;
      if (to->mask & TCIF_TEXT) CopyText(s->items[wParam].text, to->pszText, to->cchTextMax);
      if (to->mask & TCIF_PARAM) to->lParam = s->items[wParam].lParam;
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      s->items.clear();
      s->current = -1;
      SyncTools(window, *s);
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMRECT: {
      auto* to = reinterpret_cast<RECT*>(lParam);
      if (!to || wParam >= s->items.size()) return FALSE;
      *to = TabRect(*s, wParam);
      return TRUE;
    }
    case TCM_GETCURSEL:
      return s->current;
    // This changes the selection without notifications. It returns the previous selection, or -1
    // without changing anything when the index is out of range.
    case TCM_SETCURSEL: {
      const int previous = s->current;
      if (wParam >= s->items.size()) return -1;
      s->current = static_cast<int>(wParam);
      InvalidateRect(window, nullptr, TRUE);
      return previous;
    }
    case TCM_ADJUSTRECT: {
      // The display area of a window rectangle (FALSE), or the window of a display area.
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect) return 0;
      // The space above the display area is the frame, the tab row and the frame again; 23-pixel
      // tabs give 27.
      const LONG top = kFrame + TabHeight(*s) + kFrame;
      if (wParam) {
        *rect = {rect->left - kFrame, rect->top - top, rect->right + kFrame, rect->bottom + kFrame};
      } else {
        *rect = {rect->left + kFrame, rect->top + top, rect->right - kFrame, rect->bottom - kFrame};
      }
      return 0;
    }
    case TCM_GETTOOLTIPS:
      return reinterpret_cast<LRESULT>(s->tooltip);
    case WM_LBUTTONDOWN: {
      const int tab = TabAt(*s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      if (tab < 0) return 0;
      SetFocus(window);
      Choose(window, tab);
      return 0;
    }
    // Mouse moves are relayed so the tooltip can tell which tab's tool the pointer is over.
    case WM_MOUSEMOVE: {
      if (!s->tooltip) return 0;
      MSG relay{};
      relay.hwnd = window;
      relay.message = message;
      relay.wParam = wParam;
      relay.lParam = lParam;
      SendMessageA(s->tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
      return 0;
    }
    case WM_NOTIFY:
      // The tooltip asks for a tab's text: the parent answers.
      return PassNotification(window, s->tooltip, wParam, lParam);
    case WM_GETDLGCODE: {
      const auto* msg = reinterpret_cast<const MSG*>(lParam);
      // Ctrl+Tab is claimed only while Ctrl is held, so the dialog delivers it here instead of
      // using Tab to move focus. Plain Tab keeps its usual meaning.
      if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && KeyDown(VK_CONTROL))
        return DLGC_WANTARROWS | DLGC_WANTMESSAGE;
      return DLGC_WANTARROWS;
    }
    case WM_KEYDOWN: {
      const int count = static_cast<int>(s->items.size());
      if (count == 0) return 0;
      int step = 0;
      // Ctrl+Tab and Ctrl+Shift+Tab wrap around through the modulo, while the arrows stop at the
      // ends. With 3 tabs, Ctrl+Tab from 2 gives (2+1+3)%3 = 0, and Ctrl+Shift+Tab from 0 gives
      // (0-1+3)%3 = 2. No selection counts as tab 0.
      if (wParam == VK_TAB && KeyDown(VK_CONTROL)) step = KeyDown(VK_SHIFT) ? -1 : 1;
      if (wParam == VK_RIGHT) step = s->current + 1 < count ? 1 : 0;
      if (wParam == VK_LEFT) step = s->current > 0 ? -1 : 0;
      if (step) Choose(window, ((s->current < 0 ? 0 : s->current) + step + count) % count);
      return 0;
    }
    // The focus frame depends on focus, so a focus change repaints.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      // Tab widths depend on the font, so the tool rectangles are rebuilt; the control repaints
      // only when lParam asks for it.
      SyncTools(window, *s);
      if (lParam) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_ERASEBKGND:
      // The background is left to WM_PAINT, which fills the whole client area itself.
      return 1;
    case WM_PAINT:
      PaintTabs(window, *s);
      return 0;
    default:
      return DefControlProc(window, message, wParam, lParam);
  }
}

}  // namespace winplat::comctl
