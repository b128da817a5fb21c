/*
 * Shared helpers for the window tests. The Recorder class's procedure appends "title:MESSAGE"
 * lines to a process-wide log that grows until a test clears it, and Only filters those lines by
 * message name. MessageName turns a message into text, falling back to hex. Template builds a
 * dialog template in memory as 16-bit words, in the order the indirect dialog calls read them.
 * TestDialogProc forwards every dialog message to a function that a test installs with
 * SetDialogFunction.
 */
#include "ui_test_support.h"

#include <cstdio>
#include <map>

namespace uitest {

namespace {

// Empty until a test sets it; TestDialogProc then returns FALSE.
DialogFunction& Function() {
  static DialogFunction function;
  return function;
}

const std::map<UINT, const char*>& Names() {
  static const std::map<UINT, const char*> names = {
      {WM_CREATE, "WM_CREATE"},
      {WM_DESTROY, "WM_DESTROY"},
      {WM_MOVE, "WM_MOVE"},
      {WM_SIZE, "WM_SIZE"},
      {WM_ACTIVATE, "WM_ACTIVATE"},
      {WM_SETFOCUS, "WM_SETFOCUS"},
      {WM_KILLFOCUS, "WM_KILLFOCUS"},
      {WM_ENABLE, "WM_ENABLE"},
      {WM_SETTEXT, "WM_SETTEXT"},
      {WM_PAINT, "WM_PAINT"},
      {WM_CLOSE, "WM_CLOSE"},
      {WM_ERASEBKGND, "WM_ERASEBKGND"},
      {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
      {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
      {WM_SETFONT, "WM_SETFONT"},
      {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
      {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
      {WM_NCCREATE, "WM_NCCREATE"},
      {WM_NCDESTROY, "WM_NCDESTROY"},
      {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
      {WM_NCPAINT, "WM_NCPAINT"},
      {WM_NCACTIVATE, "WM_NCACTIVATE"},
      {WM_GETDLGCODE, "WM_GETDLGCODE"},
      {WM_KEYDOWN, "WM_KEYDOWN"},
      {WM_KEYUP, "WM_KEYUP"},
      {WM_CHAR, "WM_CHAR"},
      {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
      {WM_SYSKEYUP, "WM_SYSKEYUP"},
      {WM_SYSCHAR, "WM_SYSCHAR"},
      {WM_INITDIALOG, "WM_INITDIALOG"},
      {WM_COMMAND, "WM_COMMAND"},
      {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
      {WM_TIMER, "WM_TIMER"},
      {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
      {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
      {WM_LBUTTONUP, "WM_LBUTTONUP"},
      {WM_MOUSELEAVE, "WM_MOUSELEAVE"},
      {WM_SETCURSOR, "WM_SETCURSOR"},
      {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
      {WM_NCHITTEST, "WM_NCHITTEST"},
      {BM_SETSTATE, "BM_SETSTATE"},
      {BM_SETCHECK, "BM_SETCHECK"},
      {BM_CLICK, "BM_CLICK"},
  };
  return names;
}

// GetWindowTextA reads into 64 characters, so longer titles are cut in the log.
LRESULT CALLBACK RecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Its own name is read with WM_GETTEXT: those two are not logged.
  if (message == WM_GETTEXT || message == WM_GETTEXTLENGTH) return DefWindowProcA(window, message, wParam, lParam);
  char name[64];
  GetWindowTextA(window, name, sizeof name);
  std::string who = name;
  // At WM_NCCREATE the window has no text yet, so the name comes from the creation data.
  if (message == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    if (cs && cs->lpszName) who = cs->lpszName;
  }
  Log().push_back(who + ":" + MessageName(message));
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

std::string MessageName(UINT message) {
  auto it = Names().find(message);
  if (it != Names().end()) return it->second;
  char hex[16];
  // Example: WM_USER + 1 gives "0x0401".
  std::snprintf(hex, sizeof hex, "0x%04X", message);
  return hex;
}

void RegisterRecorder() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = RecorderProc;
  wc.lpszClassName = "Recorder";
  // A system colour index plus one stands for that colour's brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  RegisterClassExA(&wc);
}

// The message part is everything after the first ':'. A line with no ':' gives npos + 1 = 0, so
// the whole line is compared. Lines keep their order, and a name listed twice keeps a line twice.
std::vector<std::string> Only(const std::vector<std::string>& lines, const std::vector<std::string>& messages) {
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    const std::string message = line.substr(line.find(':') + 1);
    for (const std::string& m : messages)
      if (message == m) kept.push_back(line);
  }
  return kept;
}

// The header is written in this order: style, extended style, item count, x, y, cx, cy, menu,
// class, title, then the point size and face when a face is given. The item count starts at 0 and
// Item raises it.
Template::Template(DWORD style, short cx, short cy, const std::string& title, const std::string& face, WORD pointSize) {
  if (!face.empty()) style |= DS_SETFONT;
  Dword(style);
  Dword(0);
  // m_countAt records where the item count word sits, so Item can raise it later.
  m_countAt = m_bytes.size();
  Word(0);
  Word(0);
  Word(0);
  Word(static_cast<WORD>(cx));
  Word(static_cast<WORD>(cy));
  Word(0);  // no menu
  Word(0);  // the dialog class
  Text(title);
  if (!face.empty()) {
    Word(pointSize);
    Text(face);
  }
}

Template& Template::Item(const std::string& className, const std::string& text, DWORD style, short x, short y, short cx,
                         short cy, WORD id, DWORD exStyle) {
  // Every element is a WORD, so an odd count means the buffer is 2 bytes past a 4-byte boundary.
  if (m_bytes.size() % 2) Word(0);  // items start on 32-bit boundaries
  Dword(style | WS_CHILD);
  Dword(exStyle);
  Word(static_cast<WORD>(x));
  Word(static_cast<WORD>(y));
  Word(static_cast<WORD>(cx));
  Word(static_cast<WORD>(cy));
  Word(id);
  Text(className);
  Text(text);
  Word(0);  // no creation data
  // Raises the header's item count, which is kept in a single 16-bit word.
  ++m_bytes[m_countAt];
  return *this;
}

void Template::Word(WORD w) { m_bytes.push_back(w); }

void Template::Dword(DWORD d) {
  Word(static_cast<WORD>(d & 0xFFFF));
  Word(static_cast<WORD>(d >> 16));
}

void Template::Text(const std::string& text) {
  // Each byte becomes one 16-bit character, with no UTF-8 decoding, so only ASCII text comes out
  // as written.
  for (char c : text) Word(static_cast<unsigned char>(c));
  Word(0);
}

// Four controls with ids 1001, 1002, IDOK and IDCANCEL, in tab order; the template is returned by
// value.
Template WholeDialog() {
  Template t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE, 180, 90, "Whole");
  t.Item("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 7, 100, 12, 1001)
      .Item("Button", "&Remember", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 25, 100, 10, 1002)
      .Item("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 40, 60, 50, 14, IDOK)
      .Item("Button", "Cancel", WS_VISIBLE | WS_TABSTOP, 95, 60, 50, 14, IDCANCEL);
  return t;
}

void SetDialogFunction(DialogFunction function) { Function() = std::move(function); }

INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The call goes through a copy, so a SetDialogFunction made inside the function cannot destroy
  // the callable that is running.
  DialogFunction function = Function();
  return function ? function(dialog, message, wParam, lParam) : FALSE;
}

HWND MakeTopLevel(const std::string& title, DWORD style) {
  // The registration result is ignored, so repeated calls keep the class from the first
  // registration.
  RegisterRecorder();
  return CreateWindowExA(0, "Recorder", title.c_str(), style, 10, 10, 300, 200, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace uitest
