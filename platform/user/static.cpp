// The "Static" control: texts (one set wide kept in UTF-16, painted in the ANSI code
// page), rectangles and frames, etched lines, icons (an ordinal title names a module
// icon, else a system one; the control takes the icon's size) and owner drawing. Without SS_NOTIFY it lets the mouse
// through (HTTRANSPARENT); with it a click sends STN_CLICKED.
#include <optional>

#include "platform/user/control_common.h"
#include "platform/user/controls.h"
#include "platform/user/icons.h"

namespace winplat::user {

namespace {

// Per-control state found through StateOf; a static whose state is missing ignores every message
// and returns 0.
struct StaticState : ControlState {
  // Set only by WM_SETFONT and returned by WM_GETFONT; PaintStatic selects it before drawing the
  // text.
  HFONT font = nullptr;
  // Comes from an ordinal title at WM_NCCREATE or WM_SETTEXT, or from STM_SETICON or STM_SETIMAGE;
  // SetIcon hands the replaced icon back to its caller and does not destroy it.
  HICON icon = nullptr;
  // The text as SetWindowTextW gave it; none after an ANSI one.
  std::optional<WString> wide;
};

// The SS_ type is a value in the low style bits, not a set of flags, so callers compare it with ==
// rather than testing bits.
DWORD Type(const Window& w) { return w.style & SS_TYPEMASK; }

// Looks the handle up again, so a window that no longer exists is skipped without error.
void Redraw(HWND window) {
  if (std::shared_ptr<Window> w = Find(window)) Invalidate(w, nullptr, true, false);
}

// Returns the old icon so that STM_SETICON and STM_SETIMAGE can pass it back. A null icon is
// stored and redrawn but leaves the size alone.
HICON SetIcon(HWND window, StaticState* s, HICON icon) {
  HICON previous = s->icon;
  s->icon = icon;
  std::shared_ptr<Window> w = Find(window);
  // Resizes only an SS_ICON without SS_CENTERIMAGE. For example, a 32x32 icon makes the window
  // 32x32, and SWP_NOMOVE keeps its position.
  if (icon && w && Type(*w) == SS_ICON && !(w->style & SS_CENTERIMAGE)) {
    if (std::optional<IconInfo> info = FindIcon(icon))
      SetWindowPos(window, nullptr, 0, 0, info->cx, info->cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Redraw(window);
  return previous;
}

// The icon an SS_ICON title names: "\xFF" and a number (a module's icon group, else
// the system icon of that number).
HICON IconOfTitle(const Window& w, LPCSTR title) {
  // A null title, or one that does not start with the 0xFF marker, is ordinary text and names no
  // icon.
  if (!title || static_cast<unsigned char>(title[0]) != 0xFF) return nullptr;
  // The two bytes after the marker form a little-endian number: bytes 0x34 then 0x12 give id
  // 0x1234.
  const WORD id = static_cast<WORD>(static_cast<unsigned char>(title[1]) | (static_cast<unsigned char>(title[2]) << 8));
  HICON icon = nullptr;
  if (w.instance) icon = LoadIconA(w.instance, MAKEINTRESOURCEA(id));
  if (!icon) icon = LoadIconA(nullptr, MAKEINTRESOURCEA(id));
  return icon;
}

void PaintStatic(HWND window) {
  std::shared_ptr<Window> w = Find(window);
  StaticState* s = StateOf<StaticState>(window);
  if (!w || !s) return;
  Paint paint(window);
  HDC dc = paint.dc();
  const RECT client = ClientRectOf(*w);
  const DWORD type = Type(*w);
  // The rectangle, frame, etched and owner-draw types return inside the switch, so
  // WM_CTLCOLORSTATIC is sent only for text, icon and bitmap statics.
  switch (type) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
      // Each rectangle type has a matching frame type with the same colour: black uses
      // COLOR_WINDOWFRAME, gray uses COLOR_BACKGROUND and white uses COLOR_WINDOW.
      FillRect(dc, &client,
               GetSysColorBrush(type == SS_BLACKRECT  ? COLOR_WINDOWFRAME
                                : type == SS_GRAYRECT ? COLOR_BACKGROUND
                                                      : COLOR_WINDOW));
      return;
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME:
      FrameRect(dc, &client,
                GetSysColorBrush(type == SS_BLACKFRAME  ? COLOR_WINDOWFRAME
                                 : type == SS_GRAYFRAME ? COLOR_BACKGROUND
                                                        : COLOR_WINDOW));
      return;
    case SS_ETCHEDHORZ:
      winplat::DrawEdgeRect(dc, {client.left, client.top, client.right, client.top + 2}, winplat::kEdgeEtched);
      return;
    case SS_ETCHEDVERT:
      winplat::DrawEdgeRect(dc, {client.left, client.top, client.left + 2, client.bottom}, winplat::kEdgeEtched);
      return;
    case SS_ETCHEDFRAME:
      winplat::DrawEdgeRect(dc, client, winplat::kEdgeEtched);
      return;
    // The control draws nothing itself. itemID and itemData stay zero, and the request goes out
    // only when the window is a child that has a parent.
    case SS_OWNERDRAW: {
      DRAWITEMSTRUCT item{};
      item.CtlType = ODT_STATIC;
      item.CtlID = static_cast<UINT>(w->id);
      item.itemAction = ODA_DRAWENTIRE;
      if (w->style & WS_DISABLED) item.itemState |= ODS_DISABLED;
      item.hwndItem = window;
      item.hDC = dc;
      item.rcItem = client;
      if (w->IsChild() && w->parent)
        SendMessageA(w->parent, WM_DRAWITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&item));
      return;
    }
    default:
      break;
  }
  HBRUSH brush = ControlBrush(window, dc, WM_CTLCOLORSTATIC);
  // With WS_EX_TRANSPARENT the background is not filled, so whatever lies beneath shows through
  // behind the icon or text.
  if (!(w->exStyle & WS_EX_TRANSPARENT)) FillRect(dc, &client, brush);
  if (type == SS_ICON) {
    // The icon is drawn at the client's top-left corner at its own size; an unknown handle leaves
    // only the background.
    if (std::optional<IconInfo> info = FindIcon(s->icon))
      winplat::DrawMark(dc, {client.left, client.top, client.left + info->cx, client.top + info->cy},
                        winplat::kMarkIcon, info->id);
    return;
  }
  // A bitmap static paints its background and nothing more.
  if (type == SS_BITMAP) return;
  SelectFont font(dc, s->font);
  SetBkMode(dc, TRANSPARENT);
  if (w->style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  UINT format = DT_WORDBREAK;
  if (type == SS_CENTER) format |= DT_CENTER;
  if (type == SS_RIGHT) format |= DT_RIGHT;
  // These two types replace the format outright, so any alignment and the word break are dropped.
  if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) format = DT_SINGLELINE;
  // For example, SS_CENTER with SS_CENTERIMAGE gives DT_CENTER|DT_SINGLELINE|DT_VCENTER, with the
  // word break removed.
  if (w->style & SS_CENTERIMAGE) format = (format & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
  if (w->style & SS_NOPREFIX) format |= DT_NOPREFIX;
  RECT text = client;
  // The text painted is the ANSI copy, which kSetTextWide rebuilds from the wide text each time it
  // is set.
  DrawTextA(dc, w->text.c_str(), -1, &text, format);
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> w = Find(window);
  StaticState* s = StateOf<StaticState>(window);
  if (!w || !s) return 0;
  switch (message) {
    case WM_NCCREATE: {
      // Default handling runs first so the title is stored. The icon is then resolved, and
      // WM_CREATE applies its size through SetIcon.
      LRESULT result = DefWindowProcA(window, message, wParam, lParam);
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      if (Type(*w) == SS_ICON && cs) s->icon = IconOfTitle(*w, cs->lpszName);
      return result;
    }
    case WM_CREATE:
      if (s->icon) SetIcon(window, s, s->icon);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST:
      // A transparent hit lets the click go to the window beneath; the
      // ClicksPassThroughUnlessTheyNotify test expects the parent to receive the raw button
      // messages.
      if (!(w->style & SS_NOTIFY)) return HTTRANSPARENT;
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
      // The notification is sent on the press, not on the release.
      if (w->style & SS_NOTIFY) NotifyParent(window, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (w->style & SS_NOTIFY) NotifyParent(window, STN_DBLCLK);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      // A nonzero lParam asks for a redraw; otherwise the new font shows at the next paint.
      if (lParam) Redraw(window);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case kSetTextWide:
      // An icon static's text is not kept wide; the default handler deals with it.
      if (Type(*w) == SS_ICON) return DefWindowProcA(window, message, wParam, lParam);
      // A null pointer sets an empty text rather than failing.
      s->wide = lParam ? WString(reinterpret_cast<LPCWSTR>(lParam)) : WString();
      w->text = ToAnsi(*s->wide);
      Redraw(window);
      return TRUE;
    case kGetTextWide:
      // Without a wide text, for example after an ANSI set, the answer comes from the stored ANSI
      // text through the default handler.
      return s->wide ? WideTextOut(*s->wide, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
    case kGetTextLengthWide:
      return s->wide ? static_cast<LRESULT>(s->wide->size()) : DefWindowProcA(window, message, wParam, lParam);
    case WM_SETTEXT: {
      // Any ANSI set drops the wide copy, so the wide getters then convert the new ANSI text.
      s->wide.reset();
      if (Type(*w) == SS_ICON) {
        // A title that is not an ordinal leaves both the icon and the stored text unchanged, yet
        // the message still returns TRUE.
        HICON icon = IconOfTitle(*w, reinterpret_cast<LPCSTR>(lParam));
        if (icon) SetIcon(window, s, icon);
        return TRUE;
      }
      LRESULT result = DefWindowProcA(window, message, wParam, lParam);
      Redraw(window);
      return result;
    }
    case STM_SETICON:
      return reinterpret_cast<LRESULT>(SetIcon(window, s, reinterpret_cast<HICON>(wParam)));
    case STM_GETICON:
      return reinterpret_cast<LRESULT>(s->icon);
    case STM_SETIMAGE:
      // Bitmaps are refused with 0 and nothing is stored; icons and cursors share the one icon
      // slot.
      if (wParam != IMAGE_ICON && wParam != IMAGE_CURSOR) return 0;
      return reinterpret_cast<LRESULT>(SetIcon(window, s, reinterpret_cast<HICON>(lParam)));
    case STM_GETIMAGE:
      return wParam == IMAGE_ICON || wParam == IMAGE_CURSOR ? reinterpret_cast<LRESULT>(s->icon) : 0;
    case WM_ENABLE:
      // The enabled state decides the text colour, so the control is painted again.
      Redraw(window);
      return 0;
    case WM_ERASEBKGND:
      // The background is filled in WM_PAINT; reporting the erase as done keeps the control from
      // being painted twice.
      return 1;
    case WM_PAINT:
      PaintStatic(window);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace winplat::user
