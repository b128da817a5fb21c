// DefDlgProcA: the dialog procedure first, DWLP_MSGRESULT for what it handled, then
// the dialog's defaults (font, default button, WM_NEXTDLGCTL, closing, activation).
#include <cstring>

#include "platform/user/dialog.h"
#include "win/kernel.h"

namespace winplat::user {

namespace {

LONG_PTR ReadSlot(const Window& w, int offset) {
  LONG_PTR value = 0;
  // A window with too few extra bytes reads 0, that is, no procedure and no result.
  if (w.extra.size() >= static_cast<size_t>(offset) + sizeof value)
    std::memcpy(&value, w.extra.data() + offset, sizeof value);
  return value;
}

// Messages whose answer is the dialog procedure's return value itself.
bool AnswersDirectly(UINT message) {
  // For every other handled message, the answer is the value in DWLP_MSGRESULT.
  return message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ||
         message == 0x0039 /* WM_COMPAREITEM */ || message == 0x002E /* WM_VKEYTOITEM */ ||
         message == 0x002F /* WM_CHARTOITEM */ || message == 0x0037 /* WM_QUERYDRAGICON */;
}

LRESULT DialogCode(HWND control) { return SendMessageA(control, WM_GETDLGCODE, 0, 0); }

bool IsPushButton(LRESULT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

// The push buttons of a dialog look default exactly where `keep` is.
void ShowDefaultOn(HWND dialog, HWND keep) {
  std::shared_ptr<Window> d = Find(dialog);
  if (!d) return;
  // BM_SETSTYLE may run other code, so the loop walks a copy of the list and checks that each
  // child still exists. Only buttons whose look must change are sent a style, with TRUE to redraw.
  std::vector<HWND> children = d->children;
  for (HWND child : children) {
    if (!Find(child)) continue;
    const LRESULT code = DialogCode(child);
    if (child == keep && (code & DLGC_UNDEFPUSHBUTTON)) SendMessageA(child, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    if (child != keep && (code & DLGC_DEFPUSHBUTTON)) SendMessageA(child, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
}

HWND DefaultButton(HWND dialog) {
  DialogState* state = DialogOf(dialog);
  if (!state || !state->defId) return nullptr;
  HWND button = GetDlgItem(dialog, state->defId);
  // A default id that names a control which is not a push button gives null.
  return button && IsPushButton(DialogCode(button)) ? button : nullptr;
}

// A control of the dialog that may take the focus: it and every window between it and
// the dialog visible and enabled.
bool Reachable(HWND dialog, HWND control) {
  // Each window from the control up to, but not including, the dialog must be visible and enabled.
  if (!control || !IsDescendant(dialog, control)) return false;
  for (std::shared_ptr<Window> at = Find(control); at && at->handle != dialog; at = Find(at->parent))
    if (!(at->style & WS_VISIBLE) || (at->style & WS_DISABLED)) return false;
  return true;
}

// Focus back into the dialog: the control that had it last, else the first tab stop.
void RestoreFocus(const std::shared_ptr<Window>& d) {
  HWND target = d->savedFocus;
  // The saved focus may be destroyed, hidden or moved; then the first tab stop is used instead.
  if (!Reachable(d->handle, target)) target = GetNextDlgTabItem(d->handle, nullptr, FALSE);
  if (target) DialogSetFocus(target);
}

LRESULT DialogDefaults(const std::shared_ptr<Window>& d, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND dialog = d->handle;
  DialogState* state = DialogOf(d);
  switch (message) {
    case WM_INITDIALOG:
      // Answering 0 means FinishDialog sets no focus.
      return 0;
    case WM_SETFONT:
      // Only the handle is recorded, for WM_GETFONT; ownsFont is not touched.
      if (state) state->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      return state ? reinterpret_cast<LRESULT>(state->font) : 0;
    case WM_CLOSE: {
      // Closing acts like Escape: a beep for a disabled IDCANCEL, otherwise an IDCANCEL command.
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_NEXTDLGCTL: {
      HWND target =
          lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0 ? TRUE : FALSE);
      if (target && Find(target)) DialogSetFocus(target);
      return 0;
    }
    case DM_SETDEFID: {
      if (!state) return FALSE;
      state->defId = static_cast<WORD>(wParam);
      HWND focus = GetFocus();
      const bool onButton = focus && IsDescendant(dialog, focus) && IsPushButton(DialogCode(focus));
      // The default look stays on a focused push button, and otherwise moves to the new default.
      ShowDefaultOn(dialog, onButton ? focus : DefaultButton(dialog));
      return TRUE;
    }
    case DM_GETDEFID:
      // For example, defId 1 gives MAKELRESULT(1, DC_HASDEFID), which DialogEnter unpacks; 0 means
      // no default.
      return state && state->defId ? MAKELRESULT(state->defId, DC_HASDEFID) : 0;
    case WM_ERASEBKGND: {
      auto brush =
          reinterpret_cast<HBRUSH>(SendMessageA(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
      // A null answer from WM_CTLCOLORDLG falls back to the button face colour.
      if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
      RECT client = ClientRectOf(*d);
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      return 1;
    }
    case WM_ACTIVATE:
      // Leaving saves the focused control. On return the focus is restored only when it is not
      // already inside the dialog.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsDescendant(dialog, focus)) d->savedFocus = focus;
      } else {
        HWND focus = GetFocus();
        if (!focus || !IsDescendant(dialog, focus)) RestoreFocus(d);
      }
      return 0;
    case WM_SETFOCUS:
      RestoreFocus(d);
      return 0;
    case WM_SHOWWINDOW:
      // Hiding saves the focus, so that showing or activating the dialog again can give it back.
      if (!wParam) {
        HWND focus = GetFocus();
        if (focus && IsDescendant(dialog, focus)) d->savedFocus = focus;
      }
      return DefWindowProcA(dialog, message, wParam, lParam);
    case WM_NCDESTROY:
      // The flag is cleared so that the font is deleted only once, even if the creation cleanup
      // runs afterwards.
      if (state && state->ownsFont) {
        DeleteObject(state->font);
        state->ownsFont = false;
      }
      return DefWindowProcA(dialog, message, wParam, lParam);
    case WM_COMMAND:
    // Unhandled commands and notifications give 0 and are not passed on.
    case WM_NOTIFY:
      return 0;
    default:
      return DefWindowProcA(dialog, message, wParam, lParam);
  }
}

}  // namespace

void FocusMovedInDialog(HWND control) {
  // Every dialog the focus lies in remembers it, to give it back on its reactivation or
  // its own focusing: what had the focus last, also when it leaves by a window disabled.
  for (std::shared_ptr<Window> at = Find(control); at && at->IsChild();) {
    at = Find(at->parent);
    if (at && DialogOf(at)) at->savedFocus = control;
  }
  std::shared_ptr<Window> c = Find(control);
  // A control's own window (a combo box's edit) stands for the control.
  while (c && c->IsChild() && !DialogOf(c->parent)) c = Find(c->parent);
  if (!c || !c->IsChild() || !DialogOf(c->parent)) return;
  control = c->handle;
  const HWND dialog = c->parent;
  ShowDefaultOn(dialog, IsPushButton(DialogCode(control)) ? control : DefaultButton(dialog));
}

}  // namespace winplat::user

using namespace winplat::user;

LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> d = Find(dialog);
  if (!d) return 0;
  // The procedure comes from DWLP_DLGPROC; without one, only the defaults run.
  auto procedure = reinterpret_cast<DLGPROC>(ReadSlot(*d, DWLP_DLGPROC));
  if (procedure) {
    const INT_PTR handled = procedure(dialog, message, wParam, lParam);
    // When the procedure destroyed the dialog, its own value is returned and the slot is not read.
    if (!Find(dialog)) return handled;
    // A zero answer lets the defaults handle the message.
    if (handled) return AnswersDirectly(message) ? handled : ReadSlot(*d, DWLP_MSGRESULT);
  }
  return DialogDefaults(d, message, wParam, lParam);
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  // A missing id gives 0.
  return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SetWindowTextA(control, text) : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) {
    // A missing id leaves an empty string in any buffer that has room.
    if (text && size > 0) text[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(control, text, size));
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return FALSE;
  SendMessageA(control, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control ? static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (!Require(dialog)) return FALSE;
  // Every id from first to last, inclusive, is set, and missing ids are skipped. When first is
  // greater than last nothing changes, yet the call still returns TRUE.
  for (int id = first; id <= last; ++id) {
    HWND control = GetDlgItem(dialog, id);
    if (control) SendMessageA(control, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}
