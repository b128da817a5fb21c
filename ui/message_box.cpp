// ShowMessageBox and its dialog: the items from the flags, the layout at WM_INITDIALOG,
// and the commands that end the box.
#include "ui/message_box.h"

#include <algorithm>

#include "ui/gdi_holders.h"
#include "ui/hyperlink.h"
#include "ui/rich_edit_text.h"
#include "ui/window_geometry.h"
#include "ui/window_metrics.h"
#include "win/richedit.h"
#include "zizer/window/window_text.h"

namespace {

const char16_t* CaptionOf(WORD id) {
  switch (id) {
    case IDOK:
      return u"Ok";
    case IDCANCEL:
      return u"Cancel";
    case IDABORT:
      return u"&Abort";
    case IDRETRY:
      return u"&Retry";
    case IDIGNORE:
      return u"&Ignore";
    case IDYES:
      return u"&Yes";
    case IDNO:
      return u"&No";
    case IDCLOSE:
      return u"Close";
    case IDHELP:
      return u"Help";
    case IDTRYAGAIN:
      return u"&Try Again";
    case IDCONTINUE:
      return u"&Continue";
    default:
      return u"";
  }
}

// The buttons of flags & MB_TYPEMASK, left to right. The values no box has (7 to 15)
// give the one "Ok" button, so that the box can be closed.
std::vector<WORD> ButtonsOf(UINT type) {
  switch (type) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
      return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default:
      return {IDOK};
  }
}

}  // namespace

MessageBoxDialog::MessageBoxDialog() {
  m_icon.SetId(kIconId);
  m_icon.SetStyle(WS_CHILD | WS_VISIBLE | SS_ICON);
  m_icon.SetTitle(Utf16Text(u""));
  m_text.SetId(kTextId);
  m_text.SetStyle(WS_CHILD | WS_VISIBLE | ES_READONLY | ES_MULTILINE);
  m_text.SetExStyle(WS_EX_TRANSPARENT);
  m_text.SetSize(8, 8);
  DialogTemplate::SetStyle(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
  SetDefaultDialogFont(*this);
}

// m_beep restarts at 0 rather than kNoBeep, so a box without an icon flag still reaches
// MessageBeep(0) in Layout; an icon flag replaces it with that flag's value.
void MessageBoxDialog::SetStyle(UINT flags) {
  static const struct {
    UINT flag;
    WORD icon;
  } kIcons[] = {{MB_ICONHAND, 32513}, {MB_ICONQUESTION, 32514}, {MB_ICONEXCLAMATION, 32515}, {MB_ICONASTERISK, 32516}};
  m_beep = 0;
  for (const auto& icon : kIcons) {
    // Only the exact value of the icon bits counts: flags & 0xF0 of 0x20 (MB_ICONQUESTION) selects
    // that entry, and its ordinal becomes the icon's title, which is what HasIcon tests.
    if ((flags & 0xF0) != icon.flag) continue;
    m_icon.SetTitleOrdinal(icon.icon);
    m_beep = icon.flag;
  }

  std::vector<WORD> ids = ButtonsOf(flags & MB_TYPEMASK);
  if (flags & MB_HELP) ids.push_back(IDHELP);
  // The MB_DEFBUTTONn bits give a zero-based button index: MB_DEFBUTTON2 (0x100) gives 1, the
  // second button; MB_OK with MB_DEFBUTTON3 gives 2, which is past the one button, so the first
  // becomes the default.
  size_t defaultIndex = (flags >> 8) & 0x0F;
  if (defaultIndex >= ids.size()) defaultIndex = 0;
  m_cancelAllowed = false;
  for (size_t i = 0; i < ids.size(); ++i) {
    ButtonItem button;
    button.SetId(ids[i]);
    button.SetTitle(Utf16Text(CaptionOf(ids[i])));
    button.SetSize(50, 14);
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    // A Cancel button anywhere in the row lets the close box and Esc end the box; otherwise Layout
    // removes SC_CLOSE from the system menu.
    if (ids[i] == IDCANCEL) m_cancelAllowed = true;
    if (i == defaultIndex) {
      style |= BS_DEFPUSHBUTTON;
      m_defaultId = ids[i];
    }
    button.SetStyle(style);
    m_buttons.push_back(button);
  }
  // A box whose only buttons are Ok, or Ok and Help, can also be closed from the close box or with
  // Esc, which then ends it with IDCANCEL.
  if (ids == std::vector<WORD>{IDOK} || ids == std::vector<WORD>{IDOK, IDHELP}) m_cancelAllowed = true;

  if (flags & MB_TOPMOST) SetExStyle(GetExStyle() | WS_EX_TOPMOST);
  if (flags & MB_SYSTEMMODAL) DialogTemplate::SetStyle(GetStyle() | DS_SYSMODAL);
  if (flags & MB_SETFOREGROUND) DialogTemplate::SetStyle(GetStyle() | DS_SETFOREGROUND);
}

// Rebuilt from scratch each time a template is prepared, so the order is icon (when set), text,
// then the buttons left to right as SetStyle made them.
void MessageBoxDialog::BuildItems() {
  ClearItems();
  if (HasIcon()) AddItem(m_icon);
  AddItem(m_text);
  for (const ButtonItem& button : m_buttons) AddItem(button);
}

INT_PTR MessageBoxDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // The rich edit sends EN_REQUESTRESIZE while Layout sends it EM_REQUESTRESIZE or resizes it;
      // the rectangle is kept under m_requestLock for RequestedHeight to read.
      if (header && header->code == EN_REQUESTRESIZE) {
        CriticalSectionLock lock(m_requestLock);
        m_requested = reinterpret_cast<const REQRESIZE*>(lParam)->rc;
      }
      return 0;
    }
    case WM_COMMAND: {
      // Only code 0 is handled, the code of button clicks, so the text pane's notifications never
      // end the box.
      if (HIWORD(wParam) != 0) return 0;
      const WORD id = LOWORD(wParam);
      if (id == IDHELP) {
        HELPINFO help{};
        help.cbSize = sizeof help;
        help.iContextType = HELPINFO_WINDOW;
        help.iCtrlId = IDHELP;
        help.hItemHandle = GetDlgItem(window, IDHELP);
        help.dwContextId = 0;
        GetCursorPos(&help.MousePos);
        // Help is passed to the parent as WM_HELP and the box stays open.
        SendMessageA(GetParent(window), WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
      } else if (id == IDCANCEL) {
        // Esc (no control) follows the close box; a control 2 is the Cancel button.
        const bool allowed = lParam == 0 ? IsSystemCloseEnabled(window) : GetDlgItem(window, IDCANCEL) != nullptr;
        // Esc reaches here with lParam 0; a message with a control handle is taken only when a
        // control with id IDCANCEL exists.
        if (allowed) EndWithResult(window, IDCANCEL);
      } else {
        // Any other button id ends the box and becomes ShowMessageBox's result.
        EndWithResult(window, id);
      }
      return 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits of the command are masked off before the comparison. Other system
      // commands return 0 and get the default handling.
      if ((wParam & 0xFFF0) != SC_CLOSE) return 0;
      if (IsSystemCloseEnabled(window)) EndWithResult(window, IDCANCEL);
      // Returning 1 marks SC_CLOSE as handled even when closing is disabled, so the default
      // handling does not close the box.
      return 1;
    case WM_INITDIALOG:
      // Layout returns 0 once it has focused the default button itself, or 1 to let the dialog
      // manager choose.
      return Layout(window);
    default:
      return 0;
  }
}

// With the constructor's WS_SYSMENU and no min/max boxes, one caption button counts: a 120-pixel
// title with a 36-pixel iCaptionWidth gives 120 + 36 + 5 + 2 = 163. It gives 0 when the metrics
// cannot be read.
int MessageBoxDialog::CaptionWidth(HWND window) {
  NONCLIENTMETRICSA metrics{};
  if (!GetNonClientMetrics(metrics)) return 0;
  const bool tool = (GetExStyle() & WS_EX_TOOLWINDOW) != 0;
  GdiFont font(tool ? metrics.lfSmCaptionFont : metrics.lfCaptionFont);
  WindowDC dc(window);
  SelectObjectScope selected(dc.Dc(), font.Handle());
  SIZE title{};
  GetTextExtentPoint32W(dc.Dc(), TitleField().Data(), static_cast<int>(TitleField().Length()), &title);
  int width = title.cx;
  const DWORD style = GetStyle();
  int buttons = (style & WS_SYSMENU) ? 1 : 0;
  if (!tool && (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX))) buttons += 2;
  width += buttons * (tool ? metrics.iSmCaptionWidth : metrics.iCaptionWidth);
  if (!tool) width += buttons == 0 ? 10 : 5;
  return width + 2;
}

LONG MessageBoxDialog::RequestedHeight() {
  CriticalSectionLock lock(m_requestLock);
  return m_requested.bottom - m_requested.top;
}

INT_PTR MessageBoxDialog::Layout(HWND window) {
  // Margins and gaps are in dialog units, converted to pixels for this window's font.
  const int x10 = DialogXToPixels(window, 10), x7 = DialogXToPixels(window, 7), x5 = DialogXToPixels(window, 5);
  const int y10 = DialogYToPixels(window, 10), y7 = DialogYToPixels(window, 7);
  const int captionWidth = CaptionWidth(window);
  SIZE windowSize{}, clientSize{};
  GetWindowSize(window, windowSize);
  GetClientSize(window, clientSize);

  const HWND icon = HasIcon() ? GetDlgItem(window, kIconId) : nullptr;
  SIZE iconSize{};
  if (icon) GetWindowSize(icon, iconSize);
  const int iconGap = icon ? x10 : 0;

  const HWND text = GetDlgItem(window, kTextId);
  // The text pane takes the dialog face colour so that it does not stand out as an edit.
  SendMessageA(text, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_BTNFACE)));
  SIZE textSize{};
  GetWindowSize(text, textSize);

  std::vector<HWND> row;
  LONG rowWidth = 0, rowHeight = 0;
  for (const ButtonItem& button : m_buttons) {
    const HWND b = GetDlgItem(window, button.GetId());
    // Buttons whose window was not created are left out of the row and its size.
    if (!b) continue;
    SIZE size{};
    GetWindowSize(b, size);
    row.push_back(b);
    rowWidth += size.cx;
    rowHeight = std::max(rowHeight, size.cy);
  }
  // n buttons need n - 1 gaps of x5 between them.
  if (!row.empty()) rowWidth += static_cast<LONG>(row.size() - 1) * x5;

  SubclassWindow(text, RefPtr<SubclassHandler>(new NoFocusHandler));
  if (m_utf16Text) {
    // The control's class is the ANSI one, which takes UTF-16 text only when told so.
    Utf16Text source(m_text.GetTitle());
    RichEditStreamCookie cookie{true, nullptr, &source};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&cookie), 0, RichEditStreamInCallback};
    SendMessageA(text, EM_STREAMIN, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
  } else {
    CodePageText message(GetACP());
    GetWindowTextString(text, message);
    SetRichEditText(text, message, 0);
  }
  // ENM_REQUESTRESIZE is on only while the text is measured below; the original mask is put back
  // afterwards, so later changes send no resize requests.
  const LPARAM eventMask = SendMessageA(text, EM_GETEVENTMASK, 0, 0);
  SendMessageA(text, EM_SETEVENTMASK, 0, eventMask | ENM_REQUESTRESIZE);

  SIZE work{800, 550};
  GetWorkAreaSize(work);
  // The widest client area that still fits the work area is the work width less the frame: with a
  // 1920-pixel work area, a 300-pixel window and a 284-pixel client area, it is 1904.
  const LONG maxClientWidth = work.cx - windowSize.cx + clientSize.cx;
  // The text gets what is left after the two side margins, the icon and its gap.
  const LONG maxTextWidth = maxClientWidth - 2 * x7 - iconSize.cx - iconGap;

  // Widen the text 10 pixels at a time while that makes it lower, up to 100 steps
  // without a gain.
  SIZE best{};
  {
    CriticalSectionLock lock(m_requestLock);
    SendMessageA(text, EM_REQUESTRESIZE, 0, 0);
    best = SIZE{textSize.cx, RequestedHeight()};
    SIZE trial = best;
    // A gain resets steps to 0, so the search ends after 100 widenings in a row without a lower
    // height, or at the first width past maxTextWidth.
    for (int steps = 1; steps <= 100; ++steps) {
      trial.cx += 10;
      if (trial.cx > maxTextWidth) break;
      SetClientSize(text, trial);
      trial.cy = RequestedHeight();
      if (trial.cy < best.cy) {
        best = trial;
        steps = 0;
      }
    }
  }
  // The pane is put at the best width found, which may be narrower than the last width tried.
  SendMessageA(text, EM_SETEVENTMASK, 0, eventMask);
  SetClientSize(text, best);

  // The client area must hold the icon and text, or the button row if that is wider, and the
  // caption, and it never shrinks below the template's size or grows past the work area.
  LONG width = std::max(iconSize.cx + iconGap + best.cx, rowWidth) + 2 * x7;
  width = std::max<LONG>(width, captionWidth);
  width = std::max(width, clientSize.cx);
  width = std::min(width, maxClientWidth);
  // Top and bottom margins, the button row, a y10 gap above the row when there are buttons, and
  // the taller of icon and text.
  LONG height = 2 * y7 + rowHeight + (row.empty() ? 0 : y10) + std::max(iconSize.cy, best.cy);
  height = std::max(height, clientSize.cy);
  SetClientSize(window, SIZE{width, height});

  if (icon) MoveWindow(icon, x7, y7, iconSize.cx, iconSize.cy, FALSE);
  // Text shorter than the icon is centred against it: a 32-pixel icon and 16-pixel text put the
  // text at y7 + 8.
  const LONG textTop = y7 + (iconSize.cy > best.cy ? (iconSize.cy - best.cy) / 2 : 0);
  MoveWindow(text, x7 + iconSize.cx + iconGap, textTop, best.cx, best.cy, FALSE);

  const LONG rowTop = height - y7 - rowHeight;
  // The row is centred horizontally and sits one margin above the bottom.
  LONG x = (width - rowWidth) / 2;
  for (HWND b : row) {
    SIZE size{};
    GetWindowSize(b, size);
    // Buttons of different heights share the row's bottom edge.
    MoveWindow(b, x, rowTop + rowHeight - size.cy, size.cx, size.cy, FALSE);
    x += size.cx + x5;
  }

  CenterWindow(window, kCenterOnParent);
  if (!m_cancelAllowed) RemoveMenu(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND);
  // The beep chosen by SetStyle is played once, when the box is laid out.
  if (m_beep != kNoBeep) MessageBeep(m_beep);
  const HWND defaultButton = m_defaultId ? GetDlgItem(window, m_defaultId) : nullptr;
  if (!defaultButton) return 1;
  SetFocus(defaultButton);
  return 0;
}

int ShowMessageBox(HWND parent, const Utf16Text& text, const Utf16Text& caption, UINT flags) {
  MessageBoxDialog box;
  // SetStyle appends buttons, so it is called once per box, before RunModalDialog prepares the
  // template.
  box.SetStyle(flags);
  box.SetTitle(caption);
  box.SetText(text);
  box.SetParent(parent);
  return static_cast<int>(RunModalDialog(box));
}
