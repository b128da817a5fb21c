// The "ComboBox" control: CBS_DROPDOWNLIST, and CBS_DROPDOWN and CBS_SIMPLE with an
// "Edit" child; the items live in its "ComboLBox" list. Its notifications: CBN_SELCHANGE,
// CBN_DROPDOWN, CBN_CLOSEUP, CBN_SETFOCUS, CBN_KILLFOCUS, CBN_EDITUPDATE, CBN_EDITCHANGE.
#include <algorithm>
#include <cstring>

#include "platform/user/combo.h"
#include "platform/user/control_common.h"
#include "platform/user/controls.h"
#include "win/kernel.h"

namespace winplat::user {

namespace {

// The edit child's control id. The edit's WM_COMMAND notifications are recognised by their window
// handle, not by this id.
constexpr int kEditId = 1001;

struct ComboState : ControlState {
  HWND edit = nullptr;
  HWND list = nullptr;
  bool dropped = false;
  bool focused = false;
  // The height of the list when it is dropped, taken from the cy given at creation. The combo box
  // itself is resized to ClosedHeight.
  LONG droppedHeight = 100;
  HFONT font = nullptr;
};

// Reads the low two style bits, which give CBS_SIMPLE, CBS_DROPDOWN or CBS_DROPDOWNLIST. Only the
// first two kinds get an edit child.
DWORD Kind(const Window& w) { return w.style & 0x3; }
bool HasEdit(const Window& w) { return Kind(w) == CBS_DROPDOWN || Kind(w) == CBS_SIMPLE; }

void Redraw(HWND window) {
  if (std::shared_ptr<Window> w = Find(window)) Invalidate(w, nullptr, true, false);
}

LRESULT ToList(const ComboState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  // Returns CB_ERR when there is no list, which happens when creation failed or after WM_DESTROY.
  return s.list ? SendMessageA(s.list, message, wParam, lParam) : CB_ERR;
}

LRESULT ToListWide(const ComboState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  // Wraps the message in a WideItemCall so that the list's WideCall handles its texts as UTF-16.
  WideItemCall call{message, wParam, lParam};
  return ToList(s, kWideItemCall, 0, reinterpret_cast<LPARAM>(&call));
}

WString ItemText(const ComboState& s, long index) {
  if (index < 0) return WString();
  // Makes two calls: one for the length, then one for the text into a buffer one longer for the
  // terminator, which the resize drops. A negative index or an LB_ERR length gives an empty
  // string, so "no selection" shows as blank.
  const LRESULT length = ToListWide(s, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return WString();
  WString text(static_cast<size_t>(length) + 1, u'\0');
  ToListWide(s, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// Shows the selected item: in the edit (its text selected while focused) or itself.
void ShowSelection(HWND window, const ComboState& s) {
  // With no selection the edit is set to empty text. Without an edit only a redraw happens,
  // because PaintCombo reads the selection itself.
  const long selected = static_cast<long>(ToList(s, LB_GETCURSEL, 0, 0));
  if (s.edit) {
    const WString text = ItemText(s, selected);
    SendMessageA(s.edit, kSetTextWide, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The whole text is selected only while the edit holds the focus.
    if (GetFocus() == s.edit) SendMessageA(s.edit, EM_SETSEL, 0, -1);
  }
  Redraw(window);
}

// The height is one font cell plus 8 pixels. For example, a 16-pixel cell gives a 24-pixel combo
// box.
LONG ClosedHeight(const ComboState& s) { return winplat::CellOfFontHandle(s.font).height + 8; }

void LayOut(HWND window, ComboState* s) {
  std::shared_ptr<Window> w = Find(window);
  if (!w) return;
  const RECT client = ClientRectOf(*w);
  // The edit sits 3 pixels inside the frame and ends before the drop button, one scroll-bar width
  // plus 6 pixels from the right, with sizes clamped at 0. For example, a 120×24 client area with
  // a 17-pixel arrow gives a 97×18 edit at (3,3).
  if (s->edit)
    MoveWindow(s->edit, 3, 3, std::max<LONG>(0, client.right - GetSystemMetrics(SM_CXVSCROLL) - 6),
               std::max<LONG>(0, client.bottom - 6), FALSE);
}

void Drop(HWND window, ComboState* s, bool show) {
  // Does nothing when the list is already in the requested state or there is no list.
  if (show == s->dropped || !s->list) return;
  if (show) {
    // CBN_DROPDOWN goes out before the list is shown. If the parent destroys the combo box while
    // handling it, the drop stops there.
    NotifyParent(window, CBN_DROPDOWN);
    if (!Find(window)) return;
    RECT rect{};
    GetWindowRect(window, &rect);
    // GetWindowRect gives screen coordinates, and the pop-up list is placed in the same
    // coordinates directly below the combo box, as wide as the combo box and droppedHeight tall,
    // without taking activation.
    SetWindowPos(s->list, HWND_TOP, rect.left, rect.bottom, rect.right - rect.left, s->droppedHeight,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    s->dropped = true;
  } else {
    ShowWindow(s->list, SW_HIDE);
    s->dropped = false;
    // CBN_CLOSEUP is sent only after `dropped` is cleared, so a parent asking CB_GETDROPPEDSTATE
    // sees FALSE.
    NotifyParent(window, CBN_CLOSEUP);
  }
  Redraw(window);
}

void SelectBy(HWND window, ComboState* s, long index, bool notify) {
  const long count = static_cast<long>(ToList(*s, LB_GETCOUNT, 0, 0));
  if (count <= 0) return;
  // Clamping keeps a step past either end on the end item, and the equality check stops a repeated
  // CBN_SELCHANGE. For example, with 4 items and 3 selected, a down step asks for 4, which clamps
  // to 3, so nothing happens. With no selection, an up step asks for -2, which becomes 0.
  index = std::max(0L, std::min(index, count - 1));
  if (index == static_cast<long>(ToList(*s, LB_GETCURSEL, 0, 0))) return;
  ToList(*s, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  ShowSelection(window, *s);
  if (notify) NotifyParent(window, CBN_SELCHANGE);
}

void PaintCombo(HWND window) {
  std::shared_ptr<Window> w = Find(window);
  ComboState* s = StateOf<ComboState>(window);
  if (!w || !s) return;
  Paint paint(window);
  HDC dc = paint.dc();
  const RECT client = ClientRectOf(*w);
  // The background brush comes from ControlBrush, asked as WM_CTLCOLORSTATIC when the combo box is
  // disabled and as WM_CTLCOLOREDIT otherwise.
  HBRUSH brush = ControlBrush(window, dc, (w->style & WS_DISABLED) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  FillRect(dc, &client, brush);
  winplat::DrawEdgeRect(dc, client, winplat::kEdgeSunken);
  const int arrow = GetSystemMetrics(SM_CXVSCROLL);
  // This button rectangle matches rcButton in CB_GETCOMBOBOXINFO, and its left edge is the
  // threshold WM_LBUTTONDOWN uses to detect a click on the button.
  const RECT button{client.right - 2 - arrow, client.top + 2, client.right - 2, client.bottom - 2};
  FillRect(dc, &button, GetSysColorBrush(COLOR_BTNFACE));
  winplat::DrawMark(dc, button, winplat::kMarkDropArrow,
                    ((w->style & WS_DISABLED) ? winplat::kMarkGrey : 0u) | (s->dropped ? winplat::kMarkPushed : 0u));
  // With an edit child, the edit draws the text, so only the frame and the button are painted
  // here.
  if (s->edit) return;
  RECT item{client.left + 3, client.top + 3, button.left - 1, client.bottom - 3};
  // The item is highlighted and given a focus frame only while the combo box is focused and the
  // list is closed. When disabled, only the text colour turns grey.
  if (s->focused && !s->dropped) {
    FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else if (w->style & WS_DISABLED) {
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  }
  SelectFont font(dc, s->font);
  SetBkMode(dc, TRANSPARENT);
  const std::string text = ToAnsi(ItemText(*s, static_cast<long>(ToList(*s, LB_GETCURSEL, 0, 0))));
  RECT textRect{item.left + 1, item.top, item.right, item.bottom};
  DrawTextA(dc, text.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (s->focused && !s->dropped) winplat::DrawFocusFrame(dc, item);
}

LRESULT Create(HWND window, const std::shared_ptr<Window>& w, ComboState* s, const CREATESTRUCTA* cs) {
  // Without a CREATESTRUCT the list height defaults to 100; otherwise the creation height is used,
  // raised to at least 1.
  s->droppedHeight = cs ? std::max(cs->cy, 1) : 100;
  if (HasEdit(*w)) {
    DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    s->edit = CreateWindowExA(0, "Edit", "", editStyle, 0, 0, 0, 0, window,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(kEditId)), w->instance, nullptr);
    // Returning -1 from WM_CREATE fails the creation when the edit or the list cannot be made.
    if (!s->edit) return -1;
  }
  s->list = CreateWindowExA(WS_EX_TOOLWINDOW, "ComboLBox", "", WS_POPUP | WS_BORDER | WS_VSCROLL, 0, 0, 0, 0, window,
                            nullptr, w->instance, reinterpret_cast<LPVOID>(window));
  if (!s->list) return -1;
  // The list is made sorted when the combo box has CBS_SORT, so added strings are placed in order.
  if (auto* list = StateOf<ComboListState>(s->list)) list->sorted = (w->style & CBS_SORT) != 0;
  // The resize to ClosedHeight comes before LayOut, so the edit is fitted to the final height.
  SetWindowPos(window, nullptr, 0, 0, w->Width(), ClosedHeight(*s), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  LayOut(window, s);
  return 0;
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> w = Find(window);
  ComboState* s = StateOf<ComboState>(window);
  if (!w || !s) return 0;
  switch (message) {
    case WM_NCCALCSIZE:
    case WM_NCHITTEST:
    case WM_NCPAINT: {
      // Scroll bars asked of a combo box are its list's: its own frame has none.
      const DWORD style = w->style;
      // The style is put back only if Find still finds the window after default handling.
      w->style &= ~static_cast<DWORD>(WS_VSCROLL | WS_HSCROLL);
      const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
      if (Find(window)) w->style = style;
      return result;
    }
    case WM_CREATE:
      return Create(window, w, s, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    case WM_DESTROY:
      // The list is destroyed here if it still exists. Clearing the handle makes every later
      // ToList call return CB_ERR.
      if (s->list && Find(s->list)) DestroyWindow(s->list);
      s->list = nullptr;
      return 0;
    case WM_SIZE:
      LayOut(window, s);
      return 0;
    case WM_GETDLGCODE:
      // Arrow keys and characters come here as WM_KEYDOWN and WM_CHAR instead of being used for
      // dialog navigation.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (s->edit) SendMessageA(s->edit, WM_SETFONT, wParam, lParam);
      if (s->list) SendMessageA(s->list, WM_SETFONT, wParam, lParam);
      // The combo box resizes to the new font's ClosedHeight, and its children get the same font.
      // A nonzero lParam also requests a redraw.
      SetWindowPos(window, nullptr, 0, 0, w->Width(), ClosedHeight(*s), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (lParam) Redraw(window);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT:
      if (s->edit) return SetWindowTextA(s->edit, reinterpret_cast<LPCSTR>(lParam));
      {
        // Without an edit, the item whose text matches exactly, with case folded, is selected,
        // searching from the first item. When there is no match, the call returns CB_ERR and the
        // selection stays.
        const LRESULT index = ToList(*s, 0x01A2 /* LB_FINDSTRINGEXACT */, static_cast<WPARAM>(-1), lParam);
        if (index < 0) return CB_ERR;
        ToList(*s, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        Redraw(window);
        return TRUE;
      }
    case kSetTextWide:
    case kGetTextWide:
    case kGetTextLengthWide:
      // The edit of a combo box keeps the text whole; so does a list's item.
      if (s->edit) return SendMessageA(s->edit, message, wParam, lParam);
      // Without an edit, setting text selects the exact match as WM_SETTEXT does, while getting
      // text returns the selected item's text in UTF-16, or empty text when nothing is selected.
      if (message == kSetTextWide) {
        const LRESULT index = ToListWide(*s, 0x01A2 /* LB_FINDSTRINGEXACT */, static_cast<WPARAM>(-1), lParam);
        if (index < 0) return CB_ERR;
        ToList(*s, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        Redraw(window);
        return TRUE;
      }
      {
        const WString text = ItemText(*s, static_cast<long>(ToList(*s, LB_GETCURSEL, 0, 0)));
        if (message == kGetTextLengthWide) return static_cast<LRESULT>(text.size());
        return WideTextOut(text, wParam, lParam);
      }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (s->edit) return SendMessageA(s->edit, message, wParam, lParam);
      const std::string text = ToAnsi(ItemText(*s, static_cast<long>(ToList(*s, LB_GETCURSEL, 0, 0))));
      if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
      char* out = reinterpret_cast<char*>(lParam);
      // wParam is the buffer size including the terminator, so the text is cut to wParam − 1
      // characters. For example, "Apple" with wParam 4 gives "App" and returns 3. A null buffer or
      // a size of 0 returns 0.
      if (!out || wParam == 0) return 0;
      const size_t n = std::min(text.size(), static_cast<size_t>(wParam) - 1);
      std::memcpy(out, text.data(), n);
      out[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case kWideItemCall: {
      if (!lParam) return CB_ERR;
      const auto& call = *reinterpret_cast<const WideItemCall*>(lParam);
      // Each wide CB_ item message maps to its LB_ counterpart, which the list receives with the
      // same wParam and lParam. Any other message gives CB_ERR.
      const auto listMessage = [&]() -> UINT {
        switch (call.message) {
          case CB_ADDSTRING:
            return LB_ADDSTRING;
          case CB_INSERTSTRING:
            return LB_INSERTSTRING;
          case CB_GETLBTEXT:
            return LB_GETTEXT;
          case CB_GETLBTEXTLEN:
            return LB_GETTEXTLEN;
          case CB_FINDSTRING:
          case CB_SELECTSTRING:
            return LB_FINDSTRING;
          case CB_FINDSTRINGEXACT:
            return 0x01A2;  // LB_FINDSTRINGEXACT
          default:
            return 0;
        }
      }();
      if (listMessage == 0) return CB_ERR;
      const LRESULT result = ToListWide(*s, listMessage, call.wParam, call.lParam);
      // CB_SELECTSTRING finds by prefix like CB_FINDSTRING, then selects and shows the item it
      // found, without sending CBN_SELCHANGE.
      if (call.message != CB_SELECTSTRING || result < 0) return result;
      ToList(*s, LB_SETCURSEL, static_cast<WPARAM>(result), 0);
      ShowSelection(window, *s);
      return result;
    }
    case CB_ADDSTRING:
      return ToList(*s, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING:
      return ToList(*s, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING:
      return ToList(*s, LB_DELETESTRING, wParam, lParam);
    case CB_RESETCONTENT:
      ToList(*s, LB_RESETCONTENT, 0, 0);
      // Resetting the content also blanks the edit, because no item is selected afterwards.
      if (s->edit) SetWindowTextA(s->edit, "");
      Redraw(window);
      return CB_OKAY;
    case CB_GETCOUNT:
      return ToList(*s, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL:
      return ToList(*s, LB_GETCURSEL, 0, 0);
    case CB_SETCURSEL: {
      // The list's result is returned as is: the index, or LB_ERR for -1 or an out-of-range index,
      // which also clears the selection and blanks the edit. No CBN_SELCHANGE is sent.
      const LRESULT result = ToList(*s, LB_SETCURSEL, wParam, 0);
      ShowSelection(window, *s);
      return result;
    }
    case CB_GETLBTEXT:
      return ToList(*s, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN:
      return ToList(*s, LB_GETTEXTLEN, wParam, lParam);
    case CB_FINDSTRING:
      return ToList(*s, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT:
      return ToList(*s, 0x01A2 /* LB_FINDSTRINGEXACT */, wParam, lParam);
    case CB_SELECTSTRING: {
      // The search is by prefix, starting after item wParam and wrapping; -1 searches from the
      // first item.
      const LRESULT index = ToList(*s, LB_FINDSTRING, wParam, lParam);
      if (index < 0) return CB_ERR;
      ToList(*s, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
      ShowSelection(window, *s);
      return index;
    }
    case CB_GETITEMDATA:
      return ToList(*s, 0x0199 /* LB_GETITEMDATA */, wParam, lParam);
    case CB_SETITEMDATA:
      return ToList(*s, 0x019A /* LB_SETITEMDATA */, wParam, lParam);
    case CB_GETEDITSEL:
      return s->edit ? SendMessageA(s->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
      if (!s->edit) return CB_ERR;
      // lParam packs the start position in its low word and the end in its high word, and each is
      // sign-extended from 16 bits. For example, MAKELPARAM(0, -1) selects all the text.
      SendMessageA(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<int>(static_cast<short>(LOWORD(lParam)))),
                   static_cast<LPARAM>(static_cast<short>(HIWORD(lParam))));
      return TRUE;
    case CB_LIMITTEXT:
      return s->edit ? SendMessageA(s->edit, EM_LIMITTEXT, wParam, 0) : CB_ERR;
    case CB_SHOWDROPDOWN:
      Drop(window, s, wParam != 0);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return s->dropped ? TRUE : FALSE;
    case CB_GETCOMBOBOXINFO: {
      auto* info = reinterpret_cast<COMBOBOXINFO*>(lParam);
      // cbSize must equal sizeof(COMBOBOXINFO). rcItem ends one pixel left of the button, as the
      // item rectangle in PaintCombo does, and without an edit hwndItem is the combo box itself.
      if (!info || info->cbSize != sizeof(COMBOBOXINFO)) return FALSE;
      const RECT client = ClientRectOf(*w);
      const int arrow = GetSystemMetrics(SM_CXVSCROLL);
      info->rcItem = {client.left + 3, client.top + 3, client.right - 2 - arrow - 1, client.bottom - 3};
      info->rcButton = {client.right - 2 - arrow, client.top + 2, client.right - 2, client.bottom - 2};
      info->stateButton = s->dropped ? 0x00000008 /* STATE_SYSTEM_PRESSED */ : 0;
      info->hwndCombo = window;
      info->hwndItem = s->edit ? s->edit : window;
      info->hwndList = s->list;
      return TRUE;
    }
    case kComboPicked: {
      const long picked = static_cast<long>(wParam);
      Drop(window, s, false);
      // The list sets its own selection to the picked index before sending this, so LB_SETCURSEL
      // runs only when the index differs. CBN_SELCHANGE is sent even when the same item is picked
      // again.
      if (picked != static_cast<long>(ToList(*s, LB_GETCURSEL, 0, 0))) ToList(*s, LB_SETCURSEL, wParam, 0);
      ShowSelection(window, *s);
      NotifyParent(window, CBN_SELCHANGE);
      return 0;
    }
    case WM_COMMAND:
      // EN_UPDATE and EN_CHANGE from the edit are passed on as CBN_EDITUPDATE and CBN_EDITCHANGE.
      // Focus is tracked through the edit's focus notifications, because the combo box hands its
      // own focus to the edit.
      if (reinterpret_cast<HWND>(lParam) == s->edit && s->edit) {
        switch (HIWORD(wParam)) {
          case EN_UPDATE:
            NotifyParent(window, CBN_EDITUPDATE);
            break;
          case EN_CHANGE:
            NotifyParent(window, CBN_EDITCHANGE);
            break;
          case EN_SETFOCUS:
            // `focused` ensures CBN_SETFOCUS goes out only once while the focus stays inside the
            // combo box, including after WM_SETFOCUS hands the focus back to the edit.
            if (!s->focused) {
              s->focused = true;
              NotifyParent(window, CBN_SETFOCUS);
            }
            break;
          case EN_KILLFOCUS: {
            // The focus moving to the combo box itself (which hands it back) stays inside.
            const HWND next = GetFocus();
            if (next == window || next == s->list) break;
            s->focused = false;
            Drop(window, s, false);
            // Closing the list sends CBN_CLOSEUP, so the window is looked up again before
            // CBN_KILLFOCUS.
            if (Find(window)) NotifyParent(window, CBN_KILLFOCUS);
            break;
          }
          default:
            break;
        }
      }
      return 0;
    case WM_SETFOCUS:
      if (s->edit) {
        // With an edit, nothing is sent here; the edit's EN_SETFOCUS produces CBN_SETFOCUS.
        SetFocus(s->edit);
        return 0;
      }
      s->focused = true;
      Redraw(window);
      NotifyParent(window, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // With an edit, losing the focus is handled through EN_KILLFOCUS instead.
      if (s->edit) return 0;
      s->focused = false;
      Drop(window, s, false);
      Redraw(window);
      if (Find(window)) NotifyParent(window, CBN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN:
      // F4 and Alt with Up or Down toggle the list, and Up or Down alone step the selection by one
      // with CBN_SELCHANGE, even while the list is dropped. Return and Escape only close the list,
      // and every key returns 0.
      switch (wParam) {
        case VK_F4:
          Drop(window, s, !s->dropped);
          return 0;
        case VK_DOWN:
        case VK_UP:
          if (GetKeyState(VK_MENU) & 0x8000) {
            Drop(window, s, !s->dropped);
            return 0;
          }
          SelectBy(window, s, static_cast<long>(ToList(*s, LB_GETCURSEL, 0, 0)) + (wParam == VK_DOWN ? 1 : -1), true);
          return 0;
        case VK_RETURN:
        case VK_ESCAPE:
          Drop(window, s, false);
          return 0;
        default:
          return 0;
      }
    case WM_CHAR:
      // This applies only to the list-only kind. A printable character selects the next item after
      // the current one, wrapping, whose text starts with it, ignoring case. For example, with
      // Apple, Avocado and Banana and Apple selected, 'a' selects Avocado and a second 'a' selects
      // Apple.
      if (!s->edit && wParam >= 0x20) {
        const char text[2] = {static_cast<char>(wParam), '\0'};
        const LRESULT index = ToList(*s, LB_FINDSTRING, static_cast<WPARAM>(ToList(*s, LB_GETCURSEL, 0, 0)),
                                     reinterpret_cast<LPARAM>(text));
        if (index >= 0) SelectBy(window, s, static_cast<long>(index), true);
      }
      return 0;
    case WM_LBUTTONDOWN: {
      // The click position is read before SetFocus, and the window is looked up again afterwards.
      // A list-only combo box toggles its list on any click; one with an edit toggles only for a
      // click on the button strip.
      const bool onButton = GET_X_LPARAM(lParam) >= ClientRectOf(*w).right - GetSystemMetrics(SM_CXVSCROLL) - 2;
      SetFocus(s->edit ? s->edit : window);
      if (!Find(window)) return 0;
      if (!s->edit || onButton) Drop(window, s, !s->dropped);
      return 0;
    }
    case WM_ENABLE:
      // The edit's enabled state follows the combo box, and the redraw lets PaintCombo switch to
      // the disabled colours.
      if (s->edit) EnableWindow(s->edit, wParam ? TRUE : FALSE);
      Redraw(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintCombo(window);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace winplat::user

BOOL WINAPI GetComboBoxInfo(HWND combo, PCOMBOBOXINFO info) {
  // The handle is checked with Require and cbSize is checked before the window is asked, and the
  // CB_GETCOMBOBOXINFO handler checks cbSize again.
  if (!winplat::user::Require(combo)) return FALSE;
  if (!info || info->cbSize != sizeof(COMBOBOXINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return SendMessageA(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
}
