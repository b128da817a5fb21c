// The dialog manager's keyboard: tab order (into WS_EX_CONTROLPARENT children and
// DS_CONTROL dialogs), groups, Enter, Escape, mnemonics and IsDialogMessageA.
#include <algorithm>
#include <cctype>

#include "platform/user/dialog.h"
#include "platform/user/queue.h"
#include "win/kernel.h"

namespace winplat::user {

namespace {

// One entry of the flattened order. Controls that are not tab stops stay in the list, so the
// control a walk starts from can still be found.
struct Stop {
  HWND window;
  bool tabStop;  // visible, enabled and WS_TABSTOP
};

// Only the window's own style is checked, not its ancestors'.
bool Usable(const Window& w) { return (w.style & WS_VISIBLE) && !(w.style & WS_DISABLED); }

// Every control of the dialog in tab order, the children of control parents in
// their parent's place.
void Flatten(HWND parent, std::vector<Stop>* out) {
  std::shared_ptr<Window> p = Find(parent);
  if (!p) return;
  std::vector<HWND> children = p->children;
  for (HWND child : children) {
    std::shared_ptr<Window> c = Find(child);
    if (!c) continue;
    // A control parent that has children takes no place of its own: its children are listed in its
    // place, recursively, and all of them are skipped when it is hidden or disabled. A control
    // parent with no children is listed like any control.
    if ((c->exStyle & WS_EX_CONTROLPARENT) && !c->children.empty()) {
      if (Usable(*c)) Flatten(child, out);
      continue;
    }
    out->push_back({child, Usable(*c) && (c->style & WS_TABSTOP) != 0});
  }
}

// The control of the dialog's navigation that holds `window`: the window itself, or the
// ancestor whose parent is the dialog or a control parent in it (the combo box of its
// edit). `window` itself when no such ancestor exists.
HWND NavigationControl(HWND dialog, HWND window) {
  // Climbs from the window until it reaches a window whose parent is the dialog or a control
  // parent inside it. A window that is no child, or a handle Find does not know, stops the climb.
  for (HWND at = window; at != nullptr && at != dialog;) {
    std::shared_ptr<Window> w = Find(at);
    if (!w || !w->IsChild()) break;
    const HWND parent = w->parent;
    if (parent == dialog) return at;
    std::shared_ptr<Window> p = Find(parent);
    if (!p) break;
    if ((p->exStyle & WS_EX_CONTROLPARENT) && IsDescendant(dialog, parent)) return at;
    at = parent;
  }
  return window;
}

// The control whose mnemonic is `character`: "&x" in its text.
bool HasMnemonic(const std::string& text, char character) {
  // Only the first single '&' counts; "&&" is a literal ampersand. In "A&&B &Save" the pair at 1
  // and 2 is skipped and 'S' is compared, ignoring case. A trailing '&' never matches.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return std::tolower(static_cast<unsigned char>(text[i + 1])) == std::tolower(static_cast<unsigned char>(character));
  }
  return false;
}

bool IsAutoRadio(HWND control) {
  std::shared_ptr<Window> c = Find(control);
  return c && c->cls && c->cls->name == "Button" && (c->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
}

// Presses the control a mnemonic names; false when none does.
bool Mnemonic(HWND dialog, char character) {
  std::vector<Stop> all;
  Flatten(dialog, &all);
  // An empty dialog lets the key go to the control.
  if (all.empty()) return false;
  HWND focus = NavigationControl(dialog, GetFocus());
  // The search starts after the focused control and wraps, so repeated presses cycle through the
  // controls that share a mnemonic. With five entries and the focus at index 2, the order is 3, 4,
  // 0, 1, 2.
  size_t start = 0;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].window == focus) start = i + 1;
  for (size_t n = 0; n < all.size(); ++n) {
    const HWND control = all[(start + n) % all.size()].window;
    std::shared_ptr<Window> c = Find(control);
    if (!c || !Usable(*c)) continue;
    const LRESULT code = SendMessageA(control, WM_GETDLGCODE, 0, 0);
    // Edits and controls that want characters are skipped, because their text is content rather
    // than a label. A static with SS_NOPREFIX shows '&' as it is.
    if (code & (DLGC_HASSETSEL | DLGC_WANTCHARS)) continue;
    if ((code & DLGC_STATIC) && (c->style & SS_NOPREFIX)) continue;
    if (!HasMnemonic(c->text, character)) continue;
    // A static label gives the focus to the next tab stop after it. A push button is clicked
    // through WM_COMMAND without taking the focus. Any other control is focused and then sent
    // BM_CLICK if it still exists.
    if (code & DLGC_STATIC) {
      HWND next = GetNextDlgTabItem(dialog, control, FALSE);
      if (next) DialogSetFocus(next);
    } else if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(c->id), BN_CLICKED),
                   reinterpret_cast<LPARAM>(control));
    } else {
      DialogSetFocus(control);
      if (Find(control)) SendMessageA(control, BM_CLICK, 0, 0);
    }
    return true;
  }
  return false;
}

// The high bit of GetKeyState is set while the key is down.
bool ShiftDown() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

void Dispatch(MSG* message) {
  TranslateMessage(message);
  DispatchMessageA(message);
}

}  // namespace

void DialogEnter(HWND dialog, HWND focus, LRESULT code) {
  // An enabled focused push button clicks itself. Otherwise the default id comes from DM_GETDEFID,
  // through the dialog procedure, or IDOK when there is none.
  if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(focus)) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(focus)), BN_CLICKED),
                 reinterpret_cast<LPARAM>(focus));
    return;
  }
  const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  const WORD id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : static_cast<WORD>(IDOK);
  HWND button = GetDlgItem(dialog, id);
  // Only an existing but disabled button beeps; a missing one still sends WM_COMMAND, with a null
  // lParam.
  if (button && !IsWindowEnabled(button)) {
    MessageBeep(0);
    return;
  }
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void DialogEscape(HWND dialog) {
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  // Same rule as Enter: a missing IDCANCEL button still sends the command, with a null lParam.
  if (cancel && !IsWindowEnabled(cancel)) {
    MessageBeep(0);
    return;
  }
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
}

HWND NavigationDialog(HWND control) {
  std::shared_ptr<Window> c = Find(control);
  if (!c || !c->IsChild()) return control;
  std::shared_ptr<Window> at = Find(c->parent);
  // Climbs only while the window is a child with WS_EX_CONTROLPARENT. A top-level window or an
  // ordinary parent ends the climb and is returned.
  while (at && at->IsChild() && (at->exStyle & WS_EX_CONTROLPARENT)) {
    std::shared_ptr<Window> parent = Find(at->parent);
    if (!parent) break;
    at = parent;
  }
  return at ? at->handle : nullptr;
}

}  // namespace winplat::user

using namespace winplat::user;

// Fails on an unknown dialog; a dialog with no entries gives null.
HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!Require(dialog)) return nullptr;
  std::vector<Stop> all;
  Flatten(dialog, &all);
  const size_t n = all.size();
  if (n == 0) return nullptr;
  // From a control's own window (a combo box's edit) the walk starts at the control.
  control = NavigationControl(dialog, control);
  size_t at = n;
  for (size_t i = 0; i < n; ++i)
    if (all[i].window == control) at = i;
  // A control not in the list (at == n) starts the walk at index 0, or at n - 1 going back.
  // Otherwise the control itself comes last: with n = 4 and at = 1, forward tries 2, 3, 0, 1, so a
  // lone tab stop returns itself. Null when no entry is a tab stop.
  for (size_t step = 1; step <= n; ++step) {
    size_t index;
    if (at == n)
      index = previous ? n - step : step - 1;
    else
      index = previous ? (at + n - step) % n : (at + step) % n;
    if (all[index].tabStop) return all[index].window;
  }
  return nullptr;
}

HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  if (!Require(dialog)) return nullptr;
  control = NavigationControl(dialog, control);
  std::shared_ptr<Window> c = Find(control);
  // A window that is no child control falls back to the first or last tab stop.
  if (!c || !c->IsChild()) return GetNextDlgTabItem(dialog, nullptr, previous);
  std::shared_ptr<Window> parent = Find(c->parent);
  if (!parent) return nullptr;
  const std::vector<HWND>& siblings = parent->children;
  auto self = std::find(siblings.begin(), siblings.end(), control);
  if (self == siblings.end()) return nullptr;
  // The group: from the WS_GROUP control at or before this one up to the next WS_GROUP.
  size_t first = static_cast<size_t>(self - siblings.begin());
  // Index 0 starts the group even without WS_GROUP.
  while (first > 0) {
    std::shared_ptr<Window> s = Find(siblings[first]);
    if (s && (s->style & WS_GROUP)) break;
    --first;
  }
  size_t last = first + 1;
  while (last < siblings.size()) {
    std::shared_ptr<Window> s = Find(siblings[last]);
    if (s && (s->style & WS_GROUP)) break;
    ++last;
  }
  const size_t count = last - first;
  const size_t at = static_cast<size_t>(self - siblings.begin()) - first;
  // Steps run up to count - 1 so the control itself is never tried, and it is returned when no
  // other member is usable. With siblings A(WS_GROUP) B C D(WS_GROUP) and C focused: count is 3
  // and at is 2, so forward gives A and back gives B.
  for (size_t step = 1; step < count; ++step) {
    const size_t index = first + (previous ? (at + count - step) % count : (at + step) % count);
    std::shared_ptr<Window> s = Find(siblings[index]);
    if (s && Usable(*s)) return siblings[index];
  }
  return control;
}

BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG message) {
  // Messages outside the dialog give FALSE; every other message gives TRUE, whether it was handled
  // or dispatched here.
  if (!message || !Find(dialog)) return FALSE;
  if (message->hwnd != dialog && !IsDescendant(dialog, message->hwnd)) return FALSE;
  if (CallFilterHooks(message, MSGF_DIALOGBOX)) return TRUE;
  const UINT kind = message->message;
  // Messages that are not keys are translated and dispatched as they are.
  if (kind != WM_KEYDOWN && kind != WM_CHAR && kind != WM_SYSCHAR) {
    Dispatch(message);
    return TRUE;
  }
  const HWND focus = message->hwnd;
  // The message's window stands for the focus. It gets the key and the message so that it can
  // claim the key, and it may destroy the dialog while answering.
  const LRESULT code = SendMessageA(focus, WM_GETDLGCODE, message->wParam, reinterpret_cast<LPARAM>(message));
  if (!Find(dialog)) return TRUE;
  if (code & DLGC_WANTMESSAGE) {
    Dispatch(message);
    return TRUE;
  }
  if (kind == WM_KEYDOWN) {
    switch (message->wParam) {
      case VK_TAB:
        if (code & DLGC_WANTTAB) break;
        // Tab walks from the current focus; Shift reverses the direction.
        if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), ShiftDown() ? TRUE : FALSE)) DialogSetFocus(next);
        return TRUE;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN: {
        if (code & DLGC_WANTARROWS) break;
        const bool back = message->wParam == VK_LEFT || message->wParam == VK_UP;
        // Arrows move inside the group, and an auto radio button is clicked when the focus
        // arrives, which selects it.
        HWND next = GetNextDlgGroupItem(dialog, focus, back ? TRUE : FALSE);
        if (next && next != focus) {
          DialogSetFocus(next);
          if (IsAutoRadio(next) && Find(next)) SendMessageA(next, BM_CLICK, 0, 0);
        }
        return TRUE;
      }
      case VK_RETURN:
        DialogEnter(dialog, focus, code);
        return TRUE;
      case VK_ESCAPE:
        DialogEscape(dialog);
        return TRUE;
      default:
        break;
    }
    // Keys not handled here, including those a control asked for, are translated so that their
    // WM_CHAR is made.
    Dispatch(message);
    return TRUE;
  }
  const char character = static_cast<char>(message->wParam);
  if (kind == WM_CHAR) {
    // Tab, carriage return and 27 are delivered rather than tried as mnemonics, as are characters
    // the control wants.
    if ((code & DLGC_WANTCHARS) || character == '\t' || character == '\r' || character == 27 ||
        !Mnemonic(dialog, character))
      DispatchMessageA(message);
    return TRUE;
  }
  // Alt with a key (WM_SYSCHAR) tries the mnemonics even when the focused control wants
  // characters.
  if (!Mnemonic(dialog, character)) DispatchMessageA(message);
  return TRUE;
}
