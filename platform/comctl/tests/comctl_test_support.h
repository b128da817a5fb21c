// Support of the common controls' tests: a dialog whose procedure logs the
// notifications its controls send and answers them as a test says.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win/win.h"

namespace cctest {

// The dialog's answer to a notification (stored in DWLP_MSGRESULT); 0 when unset.
using Answer = std::function<LRESULT(NMHDR*)>;

// A visible modeless dialog (300 x 200 dialog units, "MS Shell Dlg" 8) whose
// procedure appends a line per WM_NOTIFY to Log() and answers with `answer`.
HWND MakeDialog(Answer answer = nullptr);
void SetAnswer(Answer answer);
std::vector<std::string>& Log();
// The lines of Log() whose notification name is one of `names`.
std::vector<std::string> Only(const std::vector<std::string>& names);
// The notification's name ("LVN_ITEMCHANGED") or its number.
std::string Name(UINT code);

// A child control of `parent` with the dialog's font.
HWND Child(HWND parent, const char* className, DWORD style, int x, int y, int width, int height, int id);

}  // namespace cctest
