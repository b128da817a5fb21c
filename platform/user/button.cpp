// The "Button" control: push and default push buttons, check boxes (two and three
// states, automatic or not), radio buttons (automatic ones clear their WS_GROUP
// group), group boxes and owner-drawn buttons. A mouse press or Space makes the
// button send itself BM_SETSTATE(TRUE), the release BM_SETSTATE(FALSE), then
// BN_CLICKED unless the mouse was released outside.
#include "platform/user/control_common.h"
#include "platform/user/controls.h"

namespace winplat::user {

namespace {

// The per-window state of a button. check holds a BST_ value; pushed is the look that BM_SETSTATE
// sets; spaceDown marks a Space press whose release has not come yet.
struct ButtonState : ControlState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  bool tracking = false;  // the mouse was pressed on the button and is captured
  bool spaceDown = false;
  HFONT font = nullptr;
};

// The button's kind is the part of its style under BS_TYPEMASK.
DWORD Type(const Window& w) { return w.style & BS_TYPEMASK; }

bool IsCheck(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// Invalidates the whole button with erasing. A handle that no longer names a window is ignored.
void Redraw(HWND window) {
  if (std::shared_ptr<Window> w = Find(window)) Invalidate(w, nullptr, true, false);
}

// The other radio buttons of the button's group (siblings between WS_GROUP starts).
std::vector<HWND> RadioGroup(const std::shared_ptr<Window>& w) {
  std::vector<HWND> group;
  // A button without a parent has no group.
  std::shared_ptr<Window> parent = Find(w->parent);
  if (!parent) return group;
  const std::vector<HWND>& siblings = parent->children;
  size_t self = 0;
  while (self < siblings.size() && siblings[self] != w->handle) ++self;
  // Walks back from the button to the nearest sibling with WS_GROUP, or to the first sibling. The
  // walk then goes forward until the next WS_GROUP sibling. For siblings [A(WS_GROUP), B, self,
  // D(WS_GROUP)], first stops at A, and A and B are checked but D is not. Only radio buttons of
  // the same class are kept, and the button itself is excluded.
  size_t first = self;
  while (first > 0) {
    std::shared_ptr<Window> s = Find(siblings[first]);
    if (s && (s->style & WS_GROUP)) break;
    --first;
  }
  for (size_t i = first; i < siblings.size(); ++i) {
    std::shared_ptr<Window> s = Find(siblings[i]);
    if (!s) continue;
    if (i > first && (s->style & WS_GROUP)) break;
    if (s->handle != w->handle && s->cls == w->cls && IsRadio(Type(*s))) group.push_back(s->handle);
  }
  return group;
}

// A completed click: automatic buttons change their state, then BN_CLICKED.
void Clicked(HWND window) {
  std::shared_ptr<Window> w = Find(window);
  ButtonState* s = StateOf<ButtonState>(window);
  if (!w || !s) return;
  switch (Type(*w)) {
    case BS_AUTOCHECKBOX:
      SendMessageA(window, BM_SETCHECK, s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    // The three states cycle by adding one modulo 3: unchecked to checked, checked to
    // indeterminate, indeterminate to unchecked.
    case BS_AUTO3STATE:
      SendMessageA(window, BM_SETCHECK, (s->check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON:
      SendMessageA(window, BM_SETCHECK, BST_CHECKED, 0);
      // Only group members that are not already unchecked get a message, so unchanged buttons are
      // not redrawn.
      for (HWND other : RadioGroup(w))
        if (SendMessageA(other, BM_GETCHECK, 0, 0) != BST_UNCHECKED) SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
      break;
    default:
      break;
  }
  if (Find(window)) NotifyParent(window, BN_CLICKED);
}

// The point is in client coordinates. The right and bottom edges are exclusive: on a 50-pixel-wide
// client, x = 50 is outside.
bool Inside(HWND window, LPARAM lParam) {
  RECT client{};
  GetClientRect(window, &client);
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  return x >= 0 && y >= 0 && x < client.right && y < client.bottom;
}

// WM_CTLCOLORBTN is sent so the parent can set up the DC, but the face is always filled with
// COLOR_BTNFACE. A default button gets a one-pixel frame, and its edge is drawn one pixel inside
// it. Pressed text moves by (1,1), and the focus frame sits 3 pixels inside the face.
void PaintPush(HWND window, const Window& w, const ButtonState& s, HDC dc, const RECT& client) {
  const bool enabled = !(w.style & WS_DISABLED);
  ControlBrush(window, dc, WM_CTLCOLORBTN);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  RECT face = client;
  if (Type(w) == BS_DEFPUSHBUTTON) {
    FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
    face = Inset(client, 1);
  }
  winplat::DrawEdgeRect(dc, face, s.pushed ? winplat::kEdgePressed : winplat::kEdgeRaised);
  SelectFont font(dc, s.font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  RECT text = face;
  if (s.pushed) OffsetRectBy(&text, 1, 1);
  UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  if (w.style & BS_MULTILINE) format = DT_CENTER | DT_WORDBREAK;
  DrawTextA(dc, w.text.c_str(), -1, &text, format);
  if (s.focused) winplat::DrawFocusFrame(dc, Inset(face, 3));
}

// The mark is a square the size of SM_CXMENUCHECK, centred vertically: with a client height of 20
// and a box of 13, top = (20 - 13) / 2 = 3. BS_LEFTTEXT puts the mark at the right. The text keeps
// a 4-pixel gap from the mark.
void PaintCheck(HWND window, const Window& w, const ButtonState& s, HDC dc, const RECT& client) {
  const bool enabled = !(w.style & WS_DISABLED);
  HBRUSH brush = ControlBrush(window, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &client, brush);
  const int box = GetSystemMetrics(SM_CXMENUCHECK);
  const bool right = (w.style & BS_LEFTTEXT) != 0;
  const LONG top = client.top + (client.bottom - client.top - box) / 2;
  RECT mark{right ? client.right - box : client.left, top, 0, top + box};
  mark.right = mark.left + box;
  UINT state = 0;
  if (s.check == BST_CHECKED) state |= winplat::kMarkChecked;
  if (s.check == BST_INDETERMINATE) state |= winplat::kMarkIndeterminate;
  if (!enabled) state |= winplat::kMarkGrey;
  if (s.pushed) state |= winplat::kMarkPushed;
  winplat::DrawMark(dc, mark, IsRadio(Type(w)) ? winplat::kMarkRadio : winplat::kMarkCheckBox, state);
  SelectFont font(dc, s.font);
  SetBkMode(dc, TRANSPARENT);
  // An enabled button keeps the text colour that the WM_CTLCOLORSTATIC reply left in the DC.
  SetTextColor(dc, enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT));
  RECT text{right ? client.left : mark.right + 4, client.top, right ? mark.left - 4 : client.right, client.bottom};
  const UINT format = (w.style & BS_MULTILINE) ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
  DrawTextA(dc, w.text.c_str(), -1, &text, format);
  // The focus frame surrounds the measured text rather than the whole text area. It is centred the
  // way DT_VCENTER places the line and is one pixel wider on each side.
  if (s.focused && !w.text.empty()) {
    RECT extent = text;
    DrawTextA(dc, w.text.c_str(), -1, &extent, format | DT_CALCRECT);
    if (format & DT_VCENTER) OffsetRectBy(&extent, 0, (text.bottom - text.top - (extent.bottom - extent.top)) / 2);
    winplat::DrawFocusFrame(dc, {extent.left - 1, extent.top, extent.right + 1, extent.bottom});
  }
}

// The etched frame starts half a font cell down, so its top line runs through the middle of the
// caption. The caption starts 8 pixels in, and the area behind it, widened by 2 pixels on each
// side, is filled with the brush to cut the line.
void PaintGroup(HWND window, const Window& w, const ButtonState& s, HDC dc, const RECT& client) {
  HBRUSH brush = ControlBrush(window, dc, WM_CTLCOLORSTATIC);
  SelectFont font(dc, s.font);
  const winplat::FontCell cell = winplat::CellOfDc(dc);
  winplat::DrawEdgeRect(dc, {client.left, client.top + cell.height / 2, client.right, client.bottom},
                        winplat::kEdgeEtched);
  if (w.text.empty()) return;
  RECT text{client.left + 8, client.top, client.right - 8, client.top + cell.height};
  RECT extent = text;
  DrawTextA(dc, w.text.c_str(), -1, &extent, DT_SINGLELINE | DT_CALCRECT);
  RECT behind{extent.left - 2, extent.top, extent.right + 2, extent.bottom};
  FillRect(dc, &behind, brush);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor((w.style & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  DrawTextA(dc, w.text.c_str(), -1, &text, DT_SINGLELINE | DT_LEFT);
}

// The parent draws everything through WM_DRAWITEM, with the pushed, focus and disabled states in
// itemState. The message is sent only for a child window with a parent.
void PaintOwnerDrawn(HWND window, const Window& w, const ButtonState& s, HDC dc, const RECT& client) {
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = static_cast<UINT>(w.id);
  item.itemAction = ODA_DRAWENTIRE;
  if (s.pushed) item.itemState |= ODS_SELECTED;
  if (s.focused) item.itemState |= ODS_FOCUS;
  if (w.style & WS_DISABLED) item.itemState |= ODS_DISABLED;
  item.hwndItem = window;
  item.hDC = dc;
  item.rcItem = client;
  if (w.IsChild() && w.parent)
    SendMessageA(w.parent, WM_DRAWITEM, static_cast<WPARAM>(w.id), reinterpret_cast<LPARAM>(&item));
}

// The background a button's painting starts from; a group box's inside and an
// owner-drawn button are left to their parent.
void EraseButton(HWND window, const Window& w, HDC dc) {
  const DWORD type = Type(w);
  if (type == BS_GROUPBOX || type == BS_OWNERDRAW) return;
  const RECT client = ClientRectOf(w);
  // Check boxes and radio buttons use the brush from the WM_CTLCOLORSTATIC reply. Push buttons use
  // COLOR_BTNFACE after the parent has seen WM_CTLCOLORBTN.
  if (IsCheck(type) || IsRadio(type)) {
    FillRect(dc, &client, ControlBrush(window, dc, WM_CTLCOLORSTATIC));
    return;
  }
  ControlBrush(window, dc, WM_CTLCOLORBTN);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
}

void PaintButton(HWND window) {
  std::shared_ptr<Window> w = Find(window);
  ButtonState* s = StateOf<ButtonState>(window);
  if (!w || !s) return;
  Paint paint(window);
  const RECT client = ClientRectOf(*w);
  switch (Type(*w)) {
    case BS_GROUPBOX:
      PaintGroup(window, *w, *s, paint.dc(), client);
      break;
    case BS_OWNERDRAW:
      PaintOwnerDrawn(window, *w, *s, paint.dc(), client);
      break;
    default:
      if (IsCheck(Type(*w)) || IsRadio(Type(*w)))
        PaintCheck(window, *w, *s, paint.dc(), client);
      else
        PaintPush(window, *w, *s, paint.dc(), client);
      break;
  }
}

// Default push buttons report DLGC_DEFPUSHBUTTON, and plain push and owner-drawn buttons report
// DLGC_UNDEFPUSHBUTTON. Radio buttons add DLGC_RADIOBUTTON, and group boxes report only
// DLGC_STATIC.
LRESULT DialogCodeOf(const Window& w) {
  switch (Type(w)) {
    case BS_DEFPUSHBUTTON:
      return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_OWNERDRAW:
      return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX:
      return DLGC_STATIC;
    default:
      return DLGC_BUTTON;
  }
}

}  // namespace

// A handle without button state gets 0 for every message.
LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> w = Find(window);
  ButtonState* s = StateOf<ButtonState>(window);
  if (!w || !s) return 0;
  switch (message) {
    case WM_GETDLGCODE:
      return DialogCodeOf(*w);
    // Only the handle is kept; a nonzero lParam asks for a redraw.
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) Redraw(window);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    // DefWindowProcA stores the text; the redraw then shows it.
    case WM_SETTEXT: {
      LRESULT result = DefWindowProcA(window, message, wParam, lParam);
      Redraw(window);
      return result;
    }
    case WM_ENABLE:
      Redraw(window);
      return 0;
    case WM_ERASEBKGND:
      EraseButton(window, *w, reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_PAINT:
      PaintButton(window);
      return 0;
    case WM_NCHITTEST:
      // A group box is transparent to hit testing, so mouse input goes to whatever lies under it.
      if (Type(*w) == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcA(window, message, wParam, lParam);
    case BM_GETCHECK:
      // Kinds that are neither check box nor radio button always report unchecked.
      return IsCheck(Type(*w)) || IsRadio(Type(*w)) ? s->check : BST_UNCHECKED;
    case BM_SETCHECK: {
      const DWORD type = Type(*w);
      if (!IsCheck(type) && !IsRadio(type)) return 0;
      UINT check = static_cast<UINT>(wParam);
      // Values above BST_INDETERMINATE become checked, and indeterminate on a two-state kind also
      // becomes checked: wParam 2 on BS_AUTOCHECKBOX stores BST_CHECKED. Other kinds ignore the
      // message. A redraw happens only when the value changes.
      if (check > BST_INDETERMINATE) check = BST_CHECKED;
      if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) check = BST_CHECKED;
      if (s->check != check) {
        s->check = check;
        Redraw(window);
      }
      return 0;
    }
    case BM_GETSTATE:
      return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      if (s->pushed != (wParam != 0)) {
        s->pushed = wParam != 0;
        Redraw(window);
      }
      return 0;
    case BM_SETSTYLE:
      // Only the type bits are replaced and the other style bits are kept, e.g. BS_PUSHBUTTON to
      // BS_DEFPUSHBUTTON.
      w->style = (w->style & ~static_cast<DWORD>(BS_TYPEMASK)) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
      if (lParam) Redraw(window);
      return 0;
    // Simulates a press and a release at the client centre, so the full mouse path, including the
    // BN_CLICKED notification, runs. The release is skipped if the press destroyed the window.
    case BM_CLICK: {
      RECT client = ClientRectOf(*w);
      const LPARAM centre = MAKELPARAM(client.right / 2, client.bottom / 2);
      SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, centre);
      if (Find(window)) SendMessageA(window, WM_LBUTTONUP, 0, centre);
      return 0;
    }
    // SetFocus can run handlers that destroy the window, so the window is looked up again before
    // capture. Capturing the mouse makes the release arrive even when it happens outside the
    // button.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (Type(*w) == BS_GROUPBOX) return 0;
      SetFocus(window);
      if (!Find(window)) return 0;
      SetCapture(window);
      s->tracking = true;
      SendMessageA(window, BM_SETSTATE, TRUE, 0);
      return 0;
    // While tracking, the pressed look follows whether the pointer is inside.
    case WM_MOUSEMOVE:
      if (s->tracking) {
        const bool inside = Inside(window, lParam);
        if (inside != s->pushed) SendMessageA(window, BM_SETSTATE, inside ? TRUE : FALSE, 0);
      }
      return 0;
    case WM_LBUTTONUP: {
      // A release without a press on this button does nothing. Tracking ends and the pressed look
      // clears before Clicked runs, and the click counts only if the release happens inside the
      // button.
      if (!s->tracking) return 0;
      s->tracking = false;
      const bool inside = Inside(window, lParam);
      if (GetCapture() == window) ReleaseCapture();
      SendMessageA(window, BM_SETSTATE, FALSE, 0);
      if (inside && Find(window)) Clicked(window);
      return 0;
    }
    // Losing the capture to another window cancels the press without a click.
    case WM_CAPTURECHANGED:
      if (s->tracking) {
        s->tracking = false;
        if (s->pushed) SendMessageA(window, BM_SETSTATE, FALSE, 0);
      }
      return 0;
    case WM_KEYDOWN:
      // spaceDown makes auto-repeated key-downs send BM_SETSTATE only once per press.
      if (wParam == VK_SPACE && !s->spaceDown && Type(*w) != BS_GROUPBOX) {
        s->spaceDown = true;
        SendMessageA(window, BM_SETSTATE, TRUE, 0);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && s->spaceDown) {
        s->spaceDown = false;
        SendMessageA(window, BM_SETSTATE, FALSE, 0);
        if (Find(window)) Clicked(window);
      }
      return 0;
    case WM_SETFOCUS:
      s->focused = true;
      Redraw(window);
      if (w->style & BS_NOTIFY) NotifyParent(window, BN_SETFOCUS);
      return 0;
    // Losing focus during a Space press cancels it without a click. BN_KILLFOCUS is sent only if
    // the window survived the redraw and BS_NOTIFY is set.
    case WM_KILLFOCUS:
      s->focused = false;
      if (s->spaceDown) {
        s->spaceDown = false;
        SendMessageA(window, BM_SETSTATE, FALSE, 0);
      }
      Redraw(window);
      if (Find(window) && (w->style & BS_NOTIFY)) NotifyParent(window, BN_KILLFOCUS);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace winplat::user
