// "tooltips_class32": tools keyed by (window, id) with flags, rectangle and text.
// Nothing is shown on a screen; which tool is current, whether the tip is up, its
// text, title, icon, tracking position and maximum width are kept for the testing
// readers. A TOOLINFOA is accepted at its whole size and at the older size without
// the reserved pointer; any other size is refused.
#include "platform/comctl/tooltip.h"

#include <algorithm>
#include <cstring>

namespace winplat::comctl {

namespace {

bool SizeKnown(const TOOLINFOA* info) {
  // Null, or any size other than the two accepted, is refused.
  return info && (info->cbSize == TTTOOLINFOA_V3_SIZE || info->cbSize == TTTOOLINFOA_V2_SIZE);
}

// Linear search for the (window, id) pair; -1 if none. TTM_ADDTOOLA replaces a tool with the same
// pair, so at most one matches.
int FindTool(const TooltipState& s, HWND window, UINT_PTR id) {
  for (size_t i = 0; i < s.tools.size(); ++i)
    if (s.tools[i].window == window && s.tools[i].id == id) return static_cast<int>(i);
  return -1;
}

// Right and bottom edges are outside.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

void SetText(Tool& tool, const TOOLINFOA& info) {
  // The callback marker is recorded so the text is asked of the tool's window each time it is
  // shown.
  tool.callback = info.lpszText == LPSTR_TEXTCALLBACKA;
  tool.text = TextOf(info.lpszText);
}

// Fills the tool's fields but leaves lpszText and cbSize as the caller set them.
void FillInfo(const Tool& tool, TOOLINFOA& info) {
  info.uFlags = tool.flags;
  info.hwnd = tool.window;
  info.uId = tool.id;
  info.rect = tool.rect;
  info.hinst = tool.instance;
  info.lParam = tool.lParam;
}

// The text of a tool: its own, or the answer of its window to TTN_GETDISPINFOA.
std::string TextOfTool(HWND window, const Tool& tool) {
  // A fixed text is returned as stored; otherwise the tool's window is asked through WM_NOTIFY
  // with the tool's id.
  if (!tool.callback) return tool.text;
  NMTTDISPINFOA info{};
  info.hdr.hwndFrom = window;
  info.hdr.idFrom = tool.id;
  info.hdr.code = TTN_GETDISPINFOA;
  info.hinst = tool.instance;
  info.uFlags = tool.flags;
  info.lParam = tool.lParam;
  SendMessageA(tool.window, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
  // If the answer leaves lpszText null, the text is read from szText, bounded by its size because
  // it may lack a terminator.
  if (!info.lpszText) return std::string(info.szText, strnlen(info.szText, sizeof info.szText));
  return TextOf(info.lpszText);
}

// Sizes and places the window around the text (wrapped at the maximum width).
void Place(HWND window, TooltipState& s) {
  HFONT font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  // A positive maximum width wraps the text at that width; otherwise it is measured on one line in
  // a 10000-pixel box.
  RECT text{0, 0, s.maxWidth > 0 ? s.maxWidth : 10000, 0};
  const DWORD style = StyleOf(window);
  UINT format = DT_CALCRECT | (s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  if ((style & TTS_NOPREFIX)) format |= DT_NOPREFIX;
  DrawTextA(dc, s.shownText.c_str(), -1, &text, format);
  if (!s.title.empty()) {
    RECT title{0, 0, 10000, 0};
    DrawTextA(dc, s.title.c_str(), -1, &title, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    // The title widens the tip to at least its own width, plus 20 when an icon is set, and adds
    // its height plus 4 above the text.
    text.right = std::max(text.right, title.right + (s.icon != TTI_NONE ? 20 : 0));
    text.bottom += title.bottom + 4;
  }
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  // The text is padded by 8 across and 6 down: a 100 x 13 text gives a 108 x 19 window.
  const LONG width = text.right + 8;
  const LONG height = text.bottom + 6;
  POINT at = s.trackPosition;
  // Without tracking the tip goes at the bottom-left corner of the current tool's rectangle in
  // screen coordinates; while tracking, or with no current tool, it goes at the track position.
  if (!s.tracking && s.current >= 0) {
    const Tool& tool = s.tools[s.current];
    POINT corner{tool.rect.left, tool.rect.bottom};
    ClientToScreen(tool.window, &corner);
    at = corner;
  }
  if (s.current >= 0 && (s.tools[s.current].flags & TTF_CENTERTIP)) at.x -= width / 2;
  SetWindowPos(window, HWND_TOPMOST, at.x, at.y, width, height, SWP_NOACTIVATE);
}

void Show(HWND window, int tool) {
  TooltipState* s = TooltipOf(window);
  if (!s || tool < 0 || tool >= static_cast<int>(s->tools.size())) return;
  // Current is set before the text is asked, while the tool index is still known valid.
  s->current = tool;
  const std::string text = TextOfTool(window, s->tools[tool]);
  // The state is looked up again after the notification, because the answer can destroy the window
  // or delete tools; if either happened, nothing is shown.
  if (!(s = TooltipOf(window)) || tool >= static_cast<int>(s->tools.size())) return;
  s->shownText = text;
  s->shown = true;
  Place(window, *s);
  ShowWindow(window, SW_SHOWNOACTIVATE);
}

void Hide(HWND window) {
  TooltipState* s = TooltipOf(window);
  if (!s) return;
  s->shown = false;
  ShowWindow(window, SW_HIDE);
}

// A mouse message of a tool's window: moving over a tool shows it (when active),
// leaving every tool or pressing a button hides it.
void Relay(HWND window, TooltipState& s, const MSG& msg) {
  // While tracking, the tip ignores the mouse and is moved only by TTM_TRACKPOSITION.
  if (s.tracking) return;
  if (msg.message != WM_MOUSEMOVE) {
    // Every mouse message from WM_LBUTTONDOWN through WM_MOUSELAST hides the tip but keeps the
    // current tool.
    if (msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MOUSELAST) Hide(window);
    return;
  }
  const POINT point{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
  int over = -1;
  for (size_t i = 0; i < s.tools.size() && over < 0; ++i) {
    const Tool& tool = s.tools[i];
    // A TTF_IDISHWND tool's id is a window handle, so it matches anywhere in that window; other
    // tools match their rectangle in their own window. The first match in the tools' order wins.
    if (tool.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(tool.id) == msg.hwnd) over = static_cast<int>(i);
    } else if (tool.window == msg.hwnd && Inside(tool.rect, point)) {
      over = static_cast<int>(i);
    }
  }
  if (over < 0) {
    s.current = -1;
    Hide(window);
    return;
  }
  // Moving within the tool already shown does nothing, so a callback text is not asked again on
  // each move.
  if (over == s.current && s.shown) return;
  // While inactive the tool under the mouse is still recorded as current, so TTM_GETCURRENTTOOLA
  // reports it, but nothing is shown.
  if (!s.active) {
    s.current = over;
    return;
  }
  Show(window, over);
}

}  // namespace

TooltipState* TooltipOf(HWND window) { return StateIf<TooltipState>(window, TOOLTIPS_CLASSA); }

LRESULT CALLBACK TooltipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TooltipState* s = StateOf<TooltipState>(window);
  // Without state every message answers 0.
  if (!s) return 0;
  switch (message) {
    case TTM_ADDTOOLA: {
      const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
      if (!SizeKnown(info)) return FALSE;
      Tool tool;
      tool.flags = info->uFlags;
      tool.window = info->hwnd;
      tool.id = info->uId;
      tool.rect = info->rect;
      tool.instance = info->hinst;
      tool.lParam = info->lParam;
      SetText(tool, *info);
      const int at = FindTool(*s, tool.window, tool.id);
      // Replacing in place keeps the tool's index, so a current tool replaced this way stays
      // current.
      if (at >= 0)
        s->tools[at] = tool;
      else
        s->tools.push_back(tool);
      return TRUE;
    }
    case TTM_DELTOOLA: {
      const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
      if (!SizeKnown(info)) return FALSE;
      const int at = FindTool(*s, info->hwnd, info->uId);
      if (at < 0) return FALSE;
      s->tools.erase(s->tools.begin() + at);
      // Erasing shifts later indices down, so a current tool after the erased one moves down with
      // them; deleting the current tool also ends tracking and hides the tip.
      if (s->current == at) {
        s->current = -1;
        s->tracking = false;
        Hide(window);
      } else if (s->current > at) {
        --s->current;
      }
      return TRUE;
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(s->tools.size());
    case TTM_ACTIVATE:
      s->active = wParam != 0;
      // A tracking tip stays up when deactivated; only TTM_TRACKACTIVATE or TTM_POP removes it.
      if (!s->active && !s->tracking) Hide(window);
      return 0;
    case TTM_RELAYEVENT: {
      const auto* msg = reinterpret_cast<const MSG*>(lParam);
      if (msg) Relay(window, *s, *msg);
      return 0;
    }
    case TTM_GETCURRENTTOOLA: {
      auto* info = reinterpret_cast<TOOLINFOA*>(lParam);
      if (s->current < 0) return FALSE;
      // A null TOOLINFOA only asks whether there is a current tool.
      if (!info) return TRUE;
      if (!SizeKnown(info)) return FALSE;
      FillInfo(s->tools[s->current], *info);
      return TRUE;
    }
    case TTM_TRACKACTIVATE: {
      const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
      if (!wParam) {
        s->tracking = false;
        s->current = -1;
        Hide(window);
        return 0;
      }
      // An unknown size or tool is ignored and tracking does not start.
      const int at = SizeKnown(info) ? FindTool(*s, info->hwnd, info->uId) : -1;
      if (at < 0) return 0;
      s->tracking = true;
      Show(window, at);
      return 0;
    }
    case TTM_TRACKPOSITION:
      // The screen position comes packed in lParam as signed x and y; the tip is moved at once
      // only if it is tracking and shown.
      s->trackPosition = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (s->tracking && s->shown) Place(window, *s);
      return 0;
    case TTM_SETMAXTIPWIDTH: {
      const int previous = s->maxWidth;
      s->maxWidth = static_cast<int>(lParam);
      // The old width is returned; zero or a negative width means a single line.
      return previous;
    }
    case TTM_GETMAXTIPWIDTH:
      return s->maxWidth;
    case TTM_SETTITLEA:
      // wParam is the icon, which only widens the tip in Place.
      s->icon = wParam;
      s->title = TextOf(reinterpret_cast<LPCSTR>(lParam));
      if (s->shown) Place(window, *s);
      return TRUE;
    case TTM_POP:
      Hide(window);
      return 0;
    case WM_NCHITTEST:
      // Mouse input passes through the tip to the windows beneath it.
      return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_ERASEBKGND:
      // Nonzero because the paint below fills the whole client area itself.
      return 1;
    case WM_PAINT: {
      PaintPass paint(window);
      HDC dc = paint.dc();
      RECT client{};
      GetClientRect(window, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
      FrameRect(dc, &client, GetSysColorBrush(COLOR_INFOTEXT));
      HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
      RECT text = Inset(client, 3);
      if (!s->title.empty()) {
        DrawTextA(dc, s->title.c_str(), -1, &text, DT_SINGLELINE | DT_NOPREFIX);
        // The text starts one cell plus 4 below the title, the same 4 that Place adds under it.
        text.top += CellOfDc(dc).height + 4;
      }
      const DWORD style = StyleOf(window);
      UINT format = s->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE;
      if ((style & TTS_NOPREFIX)) format |= DT_NOPREFIX;
      DrawTextA(dc, s->shownText.c_str(), -1, &text, format);
      SelectObject(dc, old);
      return 0;
    }
    default:
      return DefControlProc(window, message, wParam, lParam);
  }
}

}  // namespace winplat::comctl
