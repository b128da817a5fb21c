// DefWindowProcA: texts, the frame (its layout, hit test and drawing), closing,
// erasing and painting, cursors, activation defaults; and CallWindowProcA.
#include <algorithm>
#include <cstring>

#include "platform/user/frame.h"
#include "platform/user/window_manager.h"
#include "win/kernel.h"

namespace winplat::user {

// All rectangles are in window coordinates, with 0,0 at the window's top-left. One border metric
// applies: thick frame, else dialog frame, else thin border. For a window 200 by 100 with a thick
// frame of 4 and a caption of 18, the edge is {4,22,196,96}.
FrameLayout LayOutFrame(const Window& w) {
  FrameLayout f;
  const LONG width = w.Width();
  const LONG height = w.Height();
  f.window = {0, 0, width, height};
  int border = 0;
  if (w.style & WS_THICKFRAME)
    border = GetSystemMetrics(SM_CXFRAME);
  else if ((w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME))
    border = GetSystemMetrics(SM_CXDLGFRAME);
  else if (w.style & WS_BORDER)
    border = GetSystemMetrics(SM_CXBORDER);
  f.border = border;
  f.thickFrame = (w.style & WS_THICKFRAME) != 0;
  LONG top = border;
  // WS_CAPTION is WS_BORDER plus WS_DLGFRAME, so both bits are needed. Without a thick frame, a
  // captioned window takes the dialog-frame border.
  if ((w.style & WS_CAPTION) == WS_CAPTION) {
    const bool tool = (w.exStyle & WS_EX_TOOLWINDOW) != 0;
    const int captionHeight = GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
    // The caption's bottom is one pixel short of captionHeight, while top advances by the full
    // height. With border 3 and height 18, the caption spans rows 3 to 20 and the edge starts at
    // 21.
    f.caption = {border, border, width - border, border + captionHeight - 1};
    f.hasCaption = true;
    if (w.style & WS_SYSMENU) {
      const int boxWidth = GetSystemMetrics(tool ? SM_CXSMSIZE : SM_CXSIZE) - 2;
      const int boxHeight = GetSystemMetrics(tool ? SM_CYSMSIZE : SM_CYSIZE) - 4;
      // The box sits 2 pixels inside the caption's right and top. It is the size metric less 2
      // wide and less 4 tall: with 18 by 18 metrics, caption right 197 and top 3, it is
      // {179,5,195,19}.
      f.closeBox = {f.caption.right - 2 - boxWidth, f.caption.top + 2, f.caption.right - 2,
                    f.caption.top + 2 + boxHeight};
      f.hasCloseBox = true;
    }
    top += captionHeight;
  }
  f.edge = {border, top, width - border, height - border};
  int edge = 0;
  // Client edge and static edge widths add when both are set.
  if (w.exStyle & WS_EX_CLIENTEDGE) edge += GetSystemMetrics(SM_CXEDGE);
  if (w.exStyle & WS_EX_STATICEDGE) edge += GetSystemMetrics(SM_CXBORDER);
  f.edgeWidth = edge;
  RECT inner{f.edge.left + edge, f.edge.top + edge, f.edge.right - edge, f.edge.bottom - edge};
  // The vertical bar is taken from the right first. The horizontal bar comes from the bottom, then
  // the vertical bar is shortened to meet it, leaving the corner square to neither bar.
  if (w.style & WS_VSCROLL) {
    f.vscroll = {inner.right - GetSystemMetrics(SM_CXVSCROLL), inner.top, inner.right, inner.bottom};
    inner.right = f.vscroll.left;
    f.hasVScroll = true;
  }
  if (w.style & WS_HSCROLL) {
    f.hscroll = {inner.left, inner.bottom - GetSystemMetrics(SM_CYHSCROLL), inner.right, inner.bottom};
    inner.bottom = f.hscroll.top;
    if (f.hasVScroll) f.vscroll.bottom = f.hscroll.top;
    f.hasHScroll = true;
  }
  // A window too small for its frame gets an empty client area, not an inverted one.
  if (inner.right < inner.left) inner.right = inner.left;
  if (inner.bottom < inner.top) inner.bottom = inner.top;
  f.client = inner;
  return f;
}

// At most the screen with the frame around it, at least the profile's tracking minimum.
void DefaultMinMax(const Window& w, MINMAXINFO* info) {
  // The maximum size is the screen plus the frame, placed at minus the insets so that a maximised
  // frame lies just off-screen. For a 1024 by 768 screen with insets of 4 on each side, that is
  // 1032 by 776 at (-4,-4).
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  const RECT insets = FrameInsets(w.style, w.exStyle, false, false);
  info->ptMaxSize = {cx + insets.left + insets.right, cy + insets.top + insets.bottom};
  info->ptMaxPosition = {-insets.left, -insets.top};
  info->ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  info->ptMaxTrackSize = info->ptMaxSize;
}

// Needs WS_SYSMENU and a class without CS_NOCLOSE. Without a system menu object it is allowed.
// With one, an SC_CLOSE item must exist and be neither grayed nor disabled.
bool IsCloseAllowed(const Window& w) {
  if (!(w.style & WS_SYSMENU)) return false;
  if (w.cls && (w.cls->style & CS_NOCLOSE)) return false;
  if (!w.systemMenu) return true;
  for (const auto& item : w.systemMenu->items)
    if (item.first == SC_CLOSE) return !(item.second & (MF_GRAYED | MF_DISABLED));
  return false;
}

namespace {

// Half-open: points on the right and bottom edges are outside.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The close box is tested before the caption because it lies within it. Whatever remains inside
// the window and matches no part is HTBORDER.
LRESULT HitTest(const Window& w, POINT screen) {
  const POINT origin = WindowOrigin(w);
  const POINT p{screen.x - origin.x, screen.y - origin.y};
  const FrameLayout f = LayOutFrame(w);
  if (!Contains(f.window, p)) return HTNOWHERE;
  if (Contains(f.client, p)) return HTCLIENT;
  if (f.hasCloseBox && Contains(f.closeBox, p)) return HTCLOSE;
  if (f.hasCaption && Contains(f.caption, p)) return HTCAPTION;
  if (f.hasVScroll && Contains(f.vscroll, p)) return HTVSCROLL;
  if (f.hasHScroll && Contains(f.hscroll, p)) return HTHSCROLL;
  // The bottom-right zone reaches a scroll-bar width along the right and bottom borders; the other
  // corners exist only where two border strips meet. In a 200 by 100 window with border 4 and grip
  // 16, (198,90) is HTBOTTOMRIGHT and (198,50) is HTRIGHT.
  if (f.thickFrame) {
    const int grip = GetSystemMetrics(SM_CXVSCROLL);
    const bool left = p.x < f.border, right = p.x >= f.window.right - f.border;
    const bool top = p.y < f.border, bottom = p.y >= f.window.bottom - f.border;
    const bool nearRight = p.x >= f.window.right - grip, nearBottom = p.y >= f.window.bottom - grip;
    if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  return HTBORDER;
}

void PaintFrame(const std::shared_ptr<Window>& w) {
  // The dirty mark is cleared even when no DC is obtained and nothing is drawn.
  w->frameDirty = false;
  w->windowLog->Clear();
  const FrameLayout f = LayOutFrame(*w);
  HDC dc = GetWindowDC(w->handle);
  if (!dc) return;
  if (f.border > 0) {
    // Only a plain thin border is drawn as a single line. Dialog and thick frames are filled with
    // button face and drawn raised, and the client edge is drawn sunken on top.
    if (f.border == GetSystemMetrics(SM_CXBORDER) && !(w->style & (WS_DLGFRAME | WS_THICKFRAME)) &&
        !(w->exStyle & WS_EX_DLGMODALFRAME)) {
      FrameRect(dc, &f.window, GetSysColorBrush(COLOR_WINDOWFRAME));
    } else {
      FillRect(dc, &f.window, GetSysColorBrush(COLOR_BTNFACE));
      winplat::DrawEdgeRect(dc, f.window, winplat::kEdgeRaised);
    }
  }
  if (f.edgeWidth > 0) winplat::DrawEdgeRect(dc, f.edge, winplat::kEdgeSunken);
  if (f.hasCaption) {
    const bool active = Thread().active == w->handle;
    FillRect(dc, &f.caption, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0);
    // A caption font is created on each paint, then deselected and deleted.
    HFONT font =
        CreateFontIndirectA((w->exStyle & WS_EX_TOOLWINDOW) ? &metrics.lfSmCaptionFont : &metrics.lfCaptionFont);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    SetBkMode(dc, TRANSPARENT);
    RECT text = f.caption;
    text.left += 2;
    // The title stops 2 pixels before the close box.
    if (f.hasCloseBox) text.right = f.closeBox.left - 2;
    DrawTextA(dc, w->text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    if (old) SelectObject(dc, old);
    if (font) DeleteObject(font);
    if (f.hasCloseBox)
      winplat::DrawMark(dc, f.closeBox, winplat::kMarkClose,
                        IsCloseAllowed(*w) ? 0u : static_cast<UINT>(winplat::kMarkGrey));
  }
  DrawScrollBars(w, dc);
  ReleaseDC(w->handle, dc);
}

LRESULT ControlColor(HDC dc, UINT message) {
  // Edit and list box messages get the window background; all other control colour messages get
  // button face. The text always uses the window text colour.
  const bool window = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE));
}

}  // namespace

// Copies at most size minus 1 characters and always ends with a terminator. Text of 10 with size 4
// copies 3 and returns 3. A null buffer or a size of 0 writes nothing and returns 0.
LRESULT WideTextOut(const WString& text, WPARAM size, LPARAM buffer) {
  auto* out = reinterpret_cast<LPWSTR>(buffer);
  if (!out || size == 0) return 0;
  const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
  std::copy_n(text.data(), n, out);
  out[n] = u'\0';
  return static_cast<LRESULT>(n);
}

}  // namespace winplat::user

using namespace winplat::user;

// A null procedure gives 0.
LRESULT WINAPI CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!procedure) return 0;
  return procedure(window, message, wParam, lParam);
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> w = Find(window);
  // Every message to an unknown window answers 0.
  if (!w) return 0;
  switch (message) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      // The name is kept only when it is a string, not a resource id, and its first byte is not
      // 0xFF. TRUE is returned either way, so creation goes on.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && static_cast<unsigned char>(cs->lpszName[0]) != 0xFF)
        w->text = cs->lpszName;
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      // The client rectangle is placed at the incoming rectangle's top-left, but its size comes
      // from the window's stored size. For old {10,20,…} and a client of {4,22,196,96}, the result
      // is {14,42,206,116}.
      RECT* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect) return 0;
      const FrameLayout f = LayOutFrame(*w);
      const RECT old = *rect;
      rect->left = old.left + f.client.left;
      rect->top = old.top + f.client.top;
      rect->right = old.left + f.client.right;
      rect->bottom = old.top + f.client.bottom;
      return 0;
    }
    case WM_SETTEXT:
      // A null text sets an empty title. A captioned window then redraws its frame to show it.
      w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      if ((w->style & WS_CAPTION) == WS_CAPTION) {
        w->frameDirty = true;
        Invalidate(w, nullptr, false, false);
      }
      return TRUE;
    case WM_GETTEXT: {
      LPSTR out = reinterpret_cast<LPSTR>(lParam);
      if (!out || wParam == 0) return 0;
      // Keeps wParam minus 1 bytes at most and returns the count without the terminator.
      const size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
      std::memcpy(out, w->text.data(), n);
      out[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case kSetTextWide: {
      // Converted and sent as WM_SETTEXT, so a procedure that handles only the ANSI message still
      // sees the change.
      const std::string text = lParam ? ToAnsi(reinterpret_cast<LPCWSTR>(lParam)) : std::string();
      return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    case kGetTextWide:
    case kGetTextLengthWide: {
      // Goes through the ANSI messages: the length plus 1 for the terminator, then shrinks to the
      // count actually copied. A negative answer counts as 0. The length request returns the
      // converted wide length, which can differ from the byte count.
      std::string bytes(static_cast<size_t>(std::max<LRESULT>(0, SendMessageA(window, WM_GETTEXTLENGTH, 0, 0))) + 1,
                        '\0');
      bytes.resize(static_cast<size_t>(std::max<LRESULT>(
          0, SendMessageA(window, WM_GETTEXT, bytes.size(), reinterpret_cast<LPARAM>(bytes.data())))));
      const WString text = FromAnsi(bytes);
      if (message == kGetTextLengthWide) return static_cast<LRESULT>(text.size());
      return WideTextOut(text, wParam, lParam);
    }
    case WM_NCHITTEST:
      // The coordinates are signed, so points left of or above the screen origin hit-test
      // correctly.
      return HitTest(*w, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT:
      PaintFrame(w);
      return 0;
    case WM_NCACTIVATE:
      // Only marks and invalidates the frame; the caption colour is chosen from the thread's
      // active window when it is painted.
      w->frameDirty = true;
      Invalidate(w, nullptr, false, false);
      return TRUE;
    case WM_ERASEBKGND: {
      // Without a class brush, the answer is 0 and nothing is erased.
      HBRUSH brush = w->cls ? w->cls->background : nullptr;
      if (!brush) return 0;
      RECT client = ClientRectOf(*w);
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // Begin and end without drawing, which validates the update area.
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of wParam are masked off before matching; other commands are ignored.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          // A close that is not allowed does nothing, so a grayed close box stays inert.
          if (IsCloseAllowed(*w)) SendMessageA(window, WM_CLOSE, 0, 0);
          return 0;
        case SC_MINIMIZE:
          ShowWindow(window, SW_MINIMIZE);
          return 0;
        case SC_MAXIMIZE:
          ShowWindow(window, SW_SHOWMAXIMIZED);
          return 0;
        case SC_RESTORE:
          ShowWindow(window, SW_RESTORE);
          return 0;
        default:
          return 0;
      }
    case WM_NCLBUTTONDOWN:
      // A click on the close box closes the window. Otherwise scroll-bar tracking is tried first,
      // and sizing or moving by hit code only when tracking does not start.
      if (wParam == HTCLOSE)
        SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, lParam);
      else if (!StartScrollTrack(window, static_cast<int>(wParam), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}))
        StartSizing(window, static_cast<int>(wParam), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      // These messages drive the sizing or moving that WM_NCLBUTTONDOWN started.
      ContinueSizing(window, message, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      // Bit 29 of lParam is set when Alt is held, so only Alt+F4 closes the window.
      if (wParam == VK_F4 && (HIWORD(lParam) & 0x2000)) SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SETCURSOR: {
      // The parent decides first; a nonzero answer from it ends the handling.
      if (w->IsChild() && w->parent && SendMessageA(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      // The hit code is sign-extended, so negative codes keep their sign.
      const int hit = static_cast<SHORT>(LOWORD(lParam));
      if (hit == HTCLIENT) {
        if (w->cls && w->cls->cursor) {
          SetCursor(w->cls->cursor);
          return TRUE;
        }
        // In the client area with no class cursor, the cursor is left as it is and FALSE is
        // returned.
        return FALSE;
      }
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      return TRUE;
    }
    case WM_MOUSEWHEEL:
      // Unhandled, the wheel goes up to the parent.
      if (w->IsChild() && w->parent) return SendMessageA(w->parent, WM_MOUSEWHEEL, wParam, lParam);
      return 0;
    case WM_MOUSEACTIVATE:
      if (w->IsChild() && w->parent) {
        // A nonzero answer from the parent wins; otherwise the window activates.
        LRESULT answer = SendMessageA(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (answer) return answer;
      }
      return MA_ACTIVATE;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      if (info) DefaultMinMax(*w, info);
      return 0;
    }
    case WM_WINDOWPOSCHANGING: {
      // A sizeable or overlapped top-level window keeps within its tracking sizes.
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      // Applies to a top-level window that has a thick frame or is overlapped, is being sized, and
      // is not minimized.
      const bool framed = (w->style & WS_THICKFRAME) || !(w->style & (WS_POPUP | WS_CHILD));
      if (!pos || (pos->flags & SWP_NOSIZE) || w->IsChild() || w->minimized || !framed) return 0;
      MINMAXINFO info{};
      // The defaults come first, then the window's own WM_GETMINMAXINFO may change them. The
      // minimum wins over the maximum: with a minimum width of 112 and a maximum of 1032, cx 50
      // becomes 112 and cx 2000 becomes 1032.
      DefaultMinMax(*w, &info);
      SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
      pos->cx = std::max(info.ptMinTrackSize.x, std::min(pos->cx, info.ptMaxTrackSize.x));
      pos->cy = std::max(info.ptMinTrackSize.y, std::min(pos->cy, info.ptMaxTrackSize.y));
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!pos) return 0;
      if (!(pos->flags & SWP_NOSIZE)) {
        const RECT client = ClientRectOf(*w);
        const WPARAM kind = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
        SendMessageA(window, WM_SIZE, kind, MAKELPARAM(client.right, client.bottom));
      }
      // Checked again because the WM_SIZE handler may have destroyed the window.
      if (!(pos->flags & SWP_NOMOVE) && Find(window))
        SendMessageA(window, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
      return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return ControlColor(reinterpret_cast<HDC>(wParam), message);
    case WM_SETICON: {
      // Any wParam other than ICON_SMALL sets the big icon. The previous icon is returned.
      HICON previous = wParam == ICON_SMALL ? w->smallIcon : w->bigIcon;
      (wParam == ICON_SMALL ? w->smallIcon : w->bigIcon) = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON:
      return reinterpret_cast<LRESULT>(wParam == ICON_SMALL ? w->smallIcon : w->bigIcon);
    case WM_ACTIVATE:
      // On activation of a window that is not minimized, focus moves to it unless focus already
      // lies within it.
      if (LOWORD(wParam) != WA_INACTIVE && !w->minimized) {
        HWND focus = Thread().focus;
        if (focus != window && !IsDescendant(window, focus)) SetFocus(window);
      }
      return 0;
    default:
      return 0;
  }
}
