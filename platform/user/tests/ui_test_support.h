// Support of the window system's tests: a window class that records its messages,
// in-memory dialog templates and a dialog procedure that a test sets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "win/win.h"

namespace uitest {

// The messages windows of the "Recorder" class received, as "name:MESSAGE" lines; the
// name is the window's text at registration time or its control id.
std::vector<std::string>& Log();
// "name:WM_SIZE" and so on, for the messages Names() knows; others as hex.
std::string MessageName(UINT message);
// Registers the "Recorder" class (once per machine); its procedure logs every message
// with the window's text, then answers with DefWindowProcA.
void RegisterRecorder();
// Only the lines of the log that mention one of `messages`.
std::vector<std::string> Only(const std::vector<std::string>& lines, const std::vector<std::string>& messages);

// A DLGTEMPLATE built item by item (class names or the ordinals 0x80 .. 0x85).
class Template {
 public:
  Template(DWORD style, short cx, short cy, const std::string& title, const std::string& face = "MS Shell Dlg",
           WORD pointSize = 8);
  Template& Item(const std::string& className, const std::string& text, DWORD style, short x, short y, short cx,
                 short cy, WORD id, DWORD exStyle = 0);
  LPCDLGTEMPLATEA Get() const { return reinterpret_cast<LPCDLGTEMPLATEA>(m_bytes.data()); }

 private:
  void Word(WORD w);
  void Dword(DWORD d);
  void Text(const std::string& text);
  std::vector<uint16_t> m_bytes;  // 16-bit words keep the data aligned for DLGTEMPLATE
  size_t m_countAt = 0;
};

// The whole dialog of the scripted runs and the pictures, captioned "Whole": an edit
// (1001), a check box "&Remember" (1002), OK (the default) and Cancel.
Template WholeDialog();

// The dialog procedure of tests: calls the function set here (FALSE when none).
using DialogFunction = std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)>;
void SetDialogFunction(DialogFunction function);
INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// A top-level window of the "Recorder" class, shown.
HWND MakeTopLevel(const std::string& title, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE);

}  // namespace uitest
