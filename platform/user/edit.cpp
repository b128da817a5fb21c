// The "Edit" control, single-line and multi-line: text with a caret and selection,
// typing (ES_NUMBER, read at each key, refuses other characters with a beep),
// limits, read-only, one level of undo, cut, copy and paste of CF_TEXT through the
// clipboard (Ctrl+X, Ctrl+C, Ctrl+V); EN_UPDATE and EN_CHANGE after each change, also
// after WM_SETTEXT on a single-line edit (not on a multi-line one). The text is UTF-16,
// as in Windows: the ANSI messages convert, the wide ones (SetWindowTextW) keep every
// character; the window's ANSI text follows it for the readers of the layer.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "platform/user/control_common.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "win/kernel.h"
#include "win/kernel_memory.h"

namespace winplat::user {

namespace {

// The limit a new single-line edit starts with; WM_NCCREATE raises a multi-line edit to kNoLimit,
// and EM_LIMITTEXT with zero also sets kNoLimit.
constexpr size_t kDefaultLimit = 30000;
constexpr size_t kNoLimit = 0x7FFFFFFE;

// anchor and caret are offsets in UTF-16 units into text; the selection is from the smaller to the
// larger. undoText and undoCaret hold the one earlier state, and undo swaps them in, so a second
// undo restores the change again.
struct EditState : ControlState {
  size_t anchor = 0;  // the fixed end of the selection
  size_t caret = 0;   // the moving end, where typing goes
  size_t limit = kDefaultLimit;
  bool focused = false;
  bool modified = false;
  bool canUndo = false;
  WString text;
  WString undoText;
  size_t undoCaret = 0;
  // -1 while no lead byte is waiting; WM_SETTEXT clears a waiting byte.
  int lead = -1;  // the lead byte of a double-byte character typed in two messages
  HFONT font = nullptr;
  // The line painted at the top; in this file only WM_SETTEXT sets it (to 0).
  int firstLine = 0;
};

bool Multi(const Window& w) { return (w.style & ES_MULTILINE) != 0; }

void Redraw(HWND window) {
  if (std::shared_ptr<Window> w = Find(window)) Invalidate(w, nullptr, true, false);
}

size_t SelStart(const EditState& s) { return std::min(s.anchor, s.caret); }
size_t SelEnd(const EditState& s) { return std::max(s.anchor, s.caret); }

// EN_CHANGE goes out only if the window still exists after the parent handled EN_UPDATE, since the
// parent may destroy it there.
void Changed(HWND window) {
  Redraw(window);
  NotifyParent(window, EN_UPDATE);
  if (Find(window)) NotifyParent(window, EN_CHANGE);
}

// The window's ANSI text after a change of the edit's own.
void Keep(Window& w, const EditState& s) { w.text = ToAnsi(s.text); }

// Replaces the selection with `text` (cut to the limit); false when nothing changed.
bool ReplaceSelection(const std::shared_ptr<Window>& w, EditState* s, WString text, bool undoable) {
  // room is the limit less what the text keeps once the selection is gone: limit 10, text of 8
  // units, 2 selected, so 6 kept and room 4; inserting "abcdef" keeps "abcd" and sends EN_MAXTEXT.
  // When the kept text already reaches the limit, room is 0.
  const size_t start = SelStart(*s), end = SelEnd(*s);
  const size_t room = s->limit > s->text.size() - (end - start) ? s->limit - (s->text.size() - (end - start)) : 0;
  if (text.size() > room) {
    text.resize(room);
    NotifyParent(w->handle, EN_MAXTEXT);
    if (text.empty() && start == end) return false;
  }
  // Inserting nothing over an empty selection changes nothing: no undo state is taken and callers
  // send no notification.
  if (text.empty() && start == end) return false;
  // The state is saved before the replace, so undo returns the text as it was before this change.
  if (undoable) {
    s->undoText = s->text;
    s->undoCaret = s->caret;
    s->canUndo = true;
  }
  s->text.replace(start, end - start, text);
  Keep(*w, *s);
  // The caret lands after the inserted text and the selection collapses there.
  s->anchor = s->caret = start + text.size();
  s->modified = true;
  return true;
}

// Lines of a multi-line edit: start offsets of each line in the text ("\r\n" ends one).
std::vector<size_t> LineStarts(const WString& text) {
  // A line starts after each '\n', so "ab\r\ncd" gives {0, 4}, and a text ending in "\r\n" has an
  // empty last line.
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n') starts.push_back(i + 1);
  }
  return starts;
}

size_t LineOf(const WString& text, size_t index) {
  const std::vector<size_t> starts = LineStarts(text);
  size_t line = 0;
  while (line + 1 < starts.size() && starts[line + 1] <= index) ++line;
  return line;
}

// Counts up to the first '\r' or '\n', so the length leaves out the line break.
size_t LineLength(const WString& text, size_t start) {
  size_t end = start;
  while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
  return end - start;
}

winplat::FontCell Cell(const EditState& s) { return winplat::CellOfFontHandle(s.font); }

// One advance per UTF-16 unit, which IndexAt walks to find the character under a point.
std::vector<LONG> Advances(const winplat::FontCell& cell, std::u16string_view text) {
  std::vector<LONG> advances;
  advances.reserve(text.size());
  for (char16_t unit : text) advances.push_back(cell.Advance(unit));
  return advances;
}

// With extend the anchor stays put, so Shift with a movement key grows or shrinks the selection.
void MoveCaret(EditState* s, size_t to, bool extend) {
  s->caret = to;
  if (!extend) s->anchor = to;
}

void Character(HWND window, const std::shared_ptr<Window>& w, EditState* s, char c);

// The high bit of GetKeyState is set while the key is down.
bool ControlDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// The dialog a multiline edit sits in, null for none.
HWND DialogOfEdit(const Window& w) { return w.IsChild() && DialogOf(w.parent) ? w.parent : nullptr; }

// In a dialog a multiline edit takes every key, so that its window procedure sees
// them, and does the dialog's part itself: Tab moves on (Ctrl+Tab types a tab),
// Escape cancels and Enter presses the default button unless the edit wants returns
// (Ctrl+Enter types a new line).
bool DialogKey(HWND window, const Window& w, UINT key) {
  // Only a multi-line edit in a dialog handles these keys here; for any other edit KeyDown gets
  // them.
  const HWND dialog = Multi(w) ? DialogOfEdit(w) : nullptr;
  if (!dialog) return false;
  switch (key) {
    case VK_TAB:
      if (ControlDown()) return false;
      // wParam is true while Shift is down, so focus moves to the previous control; lParam FALSE
      // makes wParam a direction, not a window handle.
      SendMessageA(NavigationDialog(window), WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) != 0, FALSE);
      return true;
    case VK_ESCAPE:
      DialogEscape(dialog);
      return true;
    case VK_RETURN:
      // Returning false leaves Enter to KeyDown, which ignores it; the WM_CHAR '\r' that follows
      // then types the line break.
      if (ControlDown() || (w.style & ES_WANTRETURN)) return false;
      DialogEnter(dialog, window, 0);
      return true;
    default:
      return false;
  }
}

// The characters of the keys a dialog took: no text of their own.
bool DialogTookCharacter(const Window& w, char c) {
  // The counterpart of DialogKey: when the dialog handled Tab or Enter, the WM_CHAR that follows
  // is dropped instead of typed.
  if (!Multi(w) || !DialogOfEdit(w)) return false;
  if (ControlDown()) return false;
  return c == '\t' || (c == '\r' && !(w.style & ES_WANTRETURN));
}

void KeyDown(HWND window, const std::shared_ptr<Window>& w, EditState* s, UINT key) {
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const WString& text = s->text;
  // 0 for a single-line edit; otherwise the start of the caret's line, used by Home and End.
  const size_t lineStart = Multi(*w) ? LineStarts(text)[LineOf(text, s->caret)] : 0;
  switch (key) {
    case VK_LEFT:
      // Left with a selection and no Shift collapses it to its start; otherwise the caret steps
      // back one unit, or two over "\r\n" so it never sits between them.
      if (!shift && s->anchor != s->caret)
        MoveCaret(s, SelStart(*s), false);
      else if (s->caret > 0)
        MoveCaret(s, s->caret - (s->caret >= 2 && text[s->caret - 1] == u'\n' && text[s->caret - 2] == u'\r' ? 2 : 1),
                  shift);
      break;
    case VK_RIGHT:
      if (!shift && s->anchor != s->caret)
        MoveCaret(s, SelEnd(*s), false);
      else if (s->caret < text.size())
        MoveCaret(s, s->caret + (text[s->caret] == u'\r' && s->caret + 1 < text.size() ? 2 : 1), shift);
      break;
    case VK_HOME:
      MoveCaret(s, lineStart, shift);
      break;
    case VK_END:
      MoveCaret(s, lineStart + LineLength(text, lineStart), shift);
      break;
    // Up and Down keep the column, clipped to the target line: from column 5 onto a line of 3
    // units the caret lands at column 3.
    case VK_UP:
    case VK_DOWN: {
      if (!Multi(*w)) break;
      const std::vector<size_t> starts = LineStarts(text);
      const size_t line = LineOf(text, s->caret);
      const size_t column = s->caret - starts[line];
      if ((key == VK_UP && line == 0) || (key == VK_DOWN && line + 1 >= starts.size())) break;
      const size_t target = key == VK_UP ? line - 1 : line + 1;
      MoveCaret(s, starts[target] + std::min(column, LineLength(text, starts[target])), shift);
      break;
    }
    case VK_TAB:
      // Ctrl+Tab types no character; a multiline edit takes it as a tab.
      if (Multi(*w) && ControlDown()) Character(window, w, s, '\t');
      // Returns without the Redraw below; Character redraws through Changed when it types.
      return;
    case VK_DELETE:
      if (w->style & ES_READONLY) break;
      // With no selection, Delete selects the next unit (two on "\r\n") and removes it through
      // ReplaceSelection, so undo applies as for typing.
      if (s->anchor == s->caret && s->caret < text.size())
        s->caret += text[s->caret] == u'\r' && s->caret + 1 < text.size() ? 2 : 1;
      if (ReplaceSelection(w, s, WString(), true)) Changed(window);
      return;
    default:
      return;
  }
  Redraw(window);
}

// The selection as CF_TEXT on the clipboard; false when nothing was put there (an empty
// selection, a password, the clipboard held by another window).
bool Copy(HWND window, const std::shared_ptr<Window>& w, const EditState& s) {
  const size_t start = SelStart(s), end = SelEnd(s);
  // A password edit never copies.
  if (start == end || (w->style & ES_PASSWORD)) return false;
  if (!OpenClipboard(window)) return false;
  bool copied = false;
  const std::string bytes = ToAnsi(s.text.substr(start, end - start));
  // With GMEM_FIXED the handle is the memory's address, so the text is copied straight into it.
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes.size() + 1);
  if (block && EmptyClipboard()) {
    std::memcpy(block, bytes.c_str(), bytes.size() + 1);
    copied = SetClipboardData(CF_TEXT, block) != nullptr;
  }
  // After SetClipboardData succeeds the clipboard owns the block; it is freed here only when it
  // was not handed over.
  if (block && !copied) GlobalFree(block);
  CloseClipboard();
  return copied;
}

// The clipboard's CF_TEXT in place of the selection; a single-line edit takes the text
// up to its first line break.
void Paste(HWND window, const std::shared_ptr<Window>& w, EditState* s) {
  if ((w->style & ES_READONLY) || !OpenClipboard(window)) return;
  std::string text;
  bool found = false;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char* bytes = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(data)))) {
      // The bytes are copied out before the block is unlocked and the clipboard closed.
      text = bytes;
      found = true;
      GlobalUnlock(static_cast<HGLOBAL>(data));
    }
  }
  CloseClipboard();
  if (!found) return;
  // With no line break find_first_of gives npos and substr keeps the whole text.
  if (!Multi(*w)) text = text.substr(0, text.find_first_of("\r\n"));
  if (ReplaceSelection(w, s, FromAnsi(text), true)) Changed(window);
}

// A lead byte of the ANSI code page: its character comes with the next byte.
bool IsLeadByte(unsigned char byte) {
  CPINFO info{};
  if (!GetCPInfo(CP_ACP, &info)) return false;
  // LeadByte holds pairs of inclusive range bounds, ended by a zero pair.
  for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2)
    if (byte >= info.LeadByte[i] && byte <= info.LeadByte[i + 1]) return true;
  return false;
}

void Character(HWND window, const std::shared_ptr<Window>& w, EditState* s, char c) {
  // Ctrl+C, Ctrl+V, Ctrl+X.
  if (c == 0x03 || c == 0x16 || c == 0x18) {
    // Ctrl+C, Ctrl+V and Ctrl+X go through WM_COPY, WM_PASTE and WM_CUT, so the password and
    // read-only checks of those messages apply.
    SendMessageA(window, c == 0x03 ? WM_COPY : c == 0x16 ? WM_PASTE : WM_CUT, 0, 0);
    return;
  }
  if (DialogTookCharacter(*w, c)) return;
  if (w->style & ES_READONLY) {
    MessageBeep(0xFFFFFFFF);
    return;
  }
  const unsigned char u = static_cast<unsigned char>(c);
  // The byte after a stored lead byte is converted together with it as one character.
  if (s->lead >= 0) {
    // The trail byte of a double-byte character.
    const std::string pair{static_cast<char>(s->lead), c};
    s->lead = -1;
    if (ReplaceSelection(w, s, FromAnsi(pair), true)) Changed(window);
    return;
  }
  // A lead byte only waits here; nothing is inserted until its trail byte comes.
  if (IsLeadByte(u)) {
    s->lead = u;
    return;
  }
  if (c == '\b') {
    // Backspace with no selection moves the anchor back one unit (two over "\r\n") and deletes
    // through ReplaceSelection.
    if (s->anchor == s->caret && s->caret > 0)
      s->anchor =
          s->caret - (s->caret >= 2 && s->text[s->caret - 1] == u'\n' && s->text[s->caret - 2] == u'\r' ? 2 : 1);
    if (ReplaceSelection(w, s, WString(), true)) Changed(window);
    return;
  }
  // Enter inserts "\r\n", the two-unit break that LineStarts, LineLength and the arrow keys
  // expect.
  WString insert = c == '\r' ? WString(u"\r\n") : FromAnsi(std::string(1, c));
  if (c == '\r') {
    if (!Multi(*w)) return;
  } else if (c == '\t') {
    if (!Multi(*w)) return;
  } else if (u < 0x20) {
    return;  // other control characters
  }
  // Anything not a digit beeps, including a tab or line break that got past the checks above.
  if ((w->style & ES_NUMBER) && !(c >= '0' && c <= '9')) {
    MessageBeep(0xFFFFFFFF);
    return;
  }
  // Case is changed only for bytes below 0x80; other characters keep their converted value.
  if (u < 0x80 && (w->style & ES_UPPERCASE)) insert[0] = static_cast<char16_t>(std::toupper(u));
  if (u < 0x80 && (w->style & ES_LOWERCASE)) insert[0] = static_cast<char16_t>(std::tolower(u));
  if (ReplaceSelection(w, s, insert, true)) Changed(window);
}

void PaintEdit(HWND window) {
  std::shared_ptr<Window> w = Find(window);
  EditState* s = StateOf<EditState>(window);
  if (!w || !s) return;
  Paint paint(window);
  HDC dc = paint.dc();
  const RECT client = ClientRectOf(*w);
  const bool grey = (w->style & (ES_READONLY | WS_DISABLED)) != 0;
  // A read-only or disabled edit paints with the colour the parent gives static controls.
  HBRUSH brush = ControlBrush(window, dc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  FillRect(dc, &client, brush);
  SelectFont font(dc, s->font);
  const winplat::FontCell cell = winplat::CellOfDc(dc);
  if (w->style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  WString text = s->text;
  if (w->style & ES_PASSWORD) text.assign(text.size(), u'*');
  // A single-line edit is painted as one line starting at 0, whatever breaks the text holds.
  const std::vector<size_t> starts = Multi(*w) ? LineStarts(text) : std::vector<size_t>{0};
  for (size_t line = static_cast<size_t>(s->firstLine); line < starts.size(); ++line) {
    const LONG top = client.top + 1 + static_cast<LONG>(line - static_cast<size_t>(s->firstLine)) * cell.height;
    if (top >= client.bottom) break;
    const size_t start = starts[line];
    const size_t length = Multi(*w) ? LineLength(text, start) : text.size();
    const WString shown = text.substr(start, length);
    RECT box{client.left + 1, top, client.right - 1, top + cell.height};
    UINT format = DT_SINGLELINE | DT_NOPREFIX;
    if ((w->style & ES_CENTER) && !(w->style & ES_RIGHT)) format |= DT_CENTER;
    if (w->style & ES_RIGHT) format |= DT_RIGHT;
    const bool showSelection = s->focused || (w->style & ES_NOHIDESEL);
    const size_t from = std::max(SelStart(*s), start), to = std::min(SelEnd(*s), start + length);
    // The highlight is drawn only for left-aligned text, as its offsets are measured from the
    // box's left edge.
    if (showSelection && from < to && !(format & (DT_CENTER | DT_RIGHT))) {
      // Widths are measured on the shown text, so a password's selection covers asterisks.
      RECT selected{box.left + cell.Width(std::u16string_view(shown).substr(0, from - start)), box.top,
                    box.left + cell.Width(std::u16string_view(shown).substr(0, to - start)), box.bottom};
      FillRect(dc, &selected, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    const std::string bytes = ToAnsi(shown);
    DrawTextA(dc, bytes.c_str(), static_cast<int>(bytes.size()), &box, format);
  }
}

// The text as the edit shows it: a password's characters as asterisks.
WString Shown(const Window& w, const EditState& s) {
  return (w.style & ES_PASSWORD) ? WString(s.text.size(), u'*') : s.text;
}

// x in the low word and y in the high word, each with the one-pixel margin; -1 for an index past
// the end; a single-line edit's y is always 1.
LRESULT PositionOf(const std::shared_ptr<Window>& w, const EditState& s, size_t index) {
  if (index > s.text.size()) return -1;
  const winplat::FontCell cell = Cell(s);
  const WString shown = Shown(*w, s);
  if (!Multi(*w)) return MAKELRESULT(1 + cell.Width(std::u16string_view(shown).substr(0, index)), 1);
  const std::vector<size_t> starts = LineStarts(s.text);
  const size_t line = LineOf(s.text, index);
  const std::u16string_view before = std::u16string_view(shown).substr(starts[line], index - starts[line]);
  return MAKELRESULT(1 + cell.Width(before), 1 + (static_cast<LONG>(line) - s.firstLine) * cell.height);
}

// The caret position nearest to x on the line at y.
size_t IndexAt(const std::shared_ptr<Window>& w, const EditState& s, int x, int y) {
  const winplat::FontCell cell = Cell(s);
  size_t start = 0, length = s.text.size();
  if (Multi(*w)) {
    const std::vector<size_t> starts = LineStarts(s.text);
    // (y - 1) / height plus firstLine gives the line, clamped to the lines there are; a zero
    // height counts as 1.
    int line = s.firstLine + (y - 1) / (cell.height > 0 ? cell.height : 1);
    line = std::max(0, std::min(line, static_cast<int>(starts.size()) - 1));
    start = starts[static_cast<size_t>(line)];
    length = LineLength(s.text, start);
  }
  const WString shown = Shown(*w, s);
  const std::vector<LONG> advances = Advances(cell, std::u16string_view(shown).substr(start, length));
  LONG left = 1;
  size_t column = 0;
  while (column < length && x >= left + advances[column] / 2 + advances[column] % 2) left += advances[column++];
  return start + column;
}

}  // namespace

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> w = Find(window);
  EditState* s = StateOf<EditState>(window);
  if (!w || !s) return 0;
  switch (message) {
    case WM_NCCREATE: {
      // The limit is set first; the text is then taken from the window's ANSI text after the
      // default handling.
      if (Multi(*w)) s->limit = kNoLimit;
      const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
      s->text = FromAnsi(w->text);
      return result;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // Asking for every key lets DialogKey handle Tab, Enter and Escape itself.
      if (Multi(*w)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETTEXT:
    case kSetTextWide:
      // A null lParam empties the text; the wide message keeps UTF-16, the ANSI one converts.
      s->text = !lParam                   ? WString()
                : message == kSetTextWide ? WString(reinterpret_cast<LPCWSTR>(lParam))
                                          : FromAnsi(reinterpret_cast<LPCSTR>(lParam));
      Keep(*w, *s);
      s->lead = -1;
      s->anchor = s->caret = 0;
      s->canUndo = false;
      s->modified = false;
      s->firstLine = 0;
      if (Multi(*w))
        Redraw(window);
      else
        Changed(window);
      return TRUE;
    case kGetTextWide:
      return WideTextOut(s->text, wParam, lParam);
    case kGetTextLengthWide:
      return static_cast<LRESULT>(s->text.size());
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) Redraw(window);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_CHAR:
      Character(window, w, s, static_cast<char>(wParam));
      return 0;
    case WM_IME_CHAR:
      // A double-byte character: its lead byte in the high byte, typed as two bytes.
      if (wParam & 0xFF00) {
        Character(window, w, s, static_cast<char>((wParam >> 8) & 0xFF));
        if (!Find(window)) return 0;
      }
      Character(window, w, s, static_cast<char>(wParam & 0xFF));
      return 0;
    case WM_KEYDOWN:
      if ((wParam == VK_UP || wParam == VK_DOWN || wParam == VK_F4) && !Multi(*w) && w->IsChild()) {
        // An edit inside a combo box leaves these keys to the combo box.
        std::shared_ptr<Window> parent = Find(w->parent);
        if (parent && parent->cls && parent->cls->name == "ComboBox") {
          SendMessageA(w->parent, message, wParam, lParam);
          return 0;
        }
      }
      if (!DialogKey(window, *w, static_cast<UINT>(wParam))) KeyDown(window, w, s, static_cast<UINT>(wParam));
      return 0;
    case EM_GETSEL: {
      const size_t start = SelStart(*s), end = SelEnd(*s);
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
      // The return value clips both offsets to 16 bits; the pointers get the full values.
      return MAKELRESULT(std::min<size_t>(start, 0xFFFF), std::min<size_t>(end, 0xFFFF));
    }
    case EM_SETSEL: {
      // A negative start drops the selection, leaving the caret; an end that is negative or past
      // the text selects to the end, so 0 and -1 select all.
      const long start = static_cast<long>(static_cast<int>(wParam));
      const long end = static_cast<long>(static_cast<int>(lParam));
      const size_t size = s->text.size();
      if (start < 0) {
        s->anchor = s->caret;
      } else {
        s->anchor = std::min<size_t>(static_cast<size_t>(start), size);
        s->caret = end < 0 ? size : std::min<size_t>(static_cast<size_t>(end), size);
      }
      Redraw(window);
      return 0;
    }
    case EM_REPLACESEL:
      // wParam chooses whether the change can be undone; no read-only check is made here.
      if (ReplaceSelection(w, s, lParam ? FromAnsi(reinterpret_cast<LPCSTR>(lParam)) : WString(), wParam != 0))
        Changed(window);
      return 0;
    case WM_CLEAR:
      if (!(w->style & ES_READONLY) && ReplaceSelection(w, s, WString(), true)) Changed(window);
      return 0;
    case EM_LIMITTEXT:
      // Zero means no limit; a lower limit does not cut text already there.
      s->limit = wParam ? static_cast<size_t>(wParam) : kNoLimit;
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(s->limit);
    case EM_GETLINECOUNT:
      return Multi(*w) ? static_cast<LRESULT>(LineStarts(s->text).size()) : 1;
    case EM_LINEINDEX: {
      const std::vector<size_t> starts = Multi(*w) ? LineStarts(s->text) : std::vector<size_t>{0};
      const long line = static_cast<long>(static_cast<int>(wParam));
      // A negative line means the caret's line; a line past the last gives -1.
      const size_t at = line < 0 ? LineOf(s->text, s->caret) : static_cast<size_t>(line);
      return at < starts.size() ? static_cast<LRESULT>(starts[at]) : -1;
    }
    case EM_LINEFROMCHAR: {
      const long index = static_cast<long>(static_cast<int>(wParam));
      return Multi(*w) ? static_cast<LRESULT>(LineOf(s->text, index < 0 ? s->caret : static_cast<size_t>(index))) : 0;
    }
    case EM_LINELENGTH: {
      if (!Multi(*w)) return static_cast<LRESULT>(s->text.size());
      const long index = static_cast<long>(static_cast<int>(wParam));
      // A negative index means the caret's line; the length leaves out the line break.
      const size_t at = index < 0 ? s->caret : std::min<size_t>(static_cast<size_t>(index), s->text.size());
      return static_cast<LRESULT>(LineLength(s->text, LineStarts(s->text)[LineOf(s->text, at)]));
    }
    case EM_GETLINE: {
      auto* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer) return 0;
      WORD size;
      // The buffer's first WORD holds its size in bytes; the line is copied over it without a
      // terminator, cut to that size, and the count copied is returned.
      std::memcpy(&size, buffer, sizeof size);
      const std::vector<size_t> starts = Multi(*w) ? LineStarts(s->text) : std::vector<size_t>{0};
      if (wParam >= starts.size()) return 0;
      const size_t start = starts[wParam];
      const std::string line =
          ToAnsi(s->text.substr(start, Multi(*w) ? LineLength(s->text, start) : s->text.size() - start));
      const size_t length = std::min<size_t>(line.size(), size);
      std::memcpy(buffer, line.data(), length);
      return static_cast<LRESULT>(length);
    }
    case EM_POSFROMCHAR:
      return PositionOf(w, *s, static_cast<size_t>(wParam));
    case EM_CHARFROMPOS: {
      const size_t index = IndexAt(w, *s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      // The index goes in the low word and its line in the high word.
      return MAKELRESULT(index, Multi(*w) ? LineOf(s->text, index) : 0);
    }
    case EM_CANUNDO:
      return s->canUndo ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO: {
      if (!s->canUndo) return FALSE;
      // Swapping makes undo a toggle; the caret is clamped to the restored text and the selection
      // collapsed.
      std::swap(s->text, s->undoText);
      Keep(*w, *s);
      std::swap(s->caret, s->undoCaret);
      s->caret = std::min(s->caret, s->text.size());
      s->anchor = s->caret;
      Changed(window);
      return TRUE;
    }
    case EM_EMPTYUNDOBUFFER:
      s->canUndo = false;
      return 0;
    case EM_GETMODIFY:
      return s->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      s->modified = wParam != 0;
      return 0;
    case EM_SETREADONLY:
      if (wParam)
        w->style |= ES_READONLY;
      else
        w->style &= ~static_cast<DWORD>(ES_READONLY);
      Redraw(window);
      return TRUE;
    case EM_GETFIRSTVISIBLELINE:
      return Multi(*w) ? s->firstLine : 0;
    case EM_SCROLLCARET:
      return TRUE;
    case EM_GETRECT:
      // The text area is the client rectangle less the one-pixel margin the painting uses.
      if (lParam) *reinterpret_cast<RECT*>(lParam) = Inset(ClientRectOf(*w), 1);
      return 0;
    case WM_SETFOCUS:
      s->focused = true;
      Redraw(window);
      NotifyParent(window, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      Redraw(window);
      NotifyParent(window, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
      // Focus handlers may destroy the window, so it is looked up again before the caret moves.
      SetFocus(window);
      if (!Find(window)) return 0;
      MoveCaret(s, IndexAt(w, *s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), false);
      Redraw(window);
      return 0;
    case WM_COPY:
      Copy(window, w, *s);
      return 0;
    case WM_CUT:
      // Text is deleted only after a successful copy, so an empty selection or a password edit
      // loses nothing.
      if (!(w->style & ES_READONLY) && Copy(window, w, *s) && ReplaceSelection(w, s, WString(), true)) Changed(window);
      return 0;
    case WM_PASTE:
      Paste(window, w, s);
      return 0;
    case WM_ENABLE:
      Redraw(window);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background is erased; PaintEdit fills the whole client area itself.
      return 1;
    case WM_PAINT:
      PaintEdit(window);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace winplat::user
