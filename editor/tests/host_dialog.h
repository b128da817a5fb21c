// A plain modeless dialog for the editor's tests, whose procedure a test supplies.
#pragma once

#include "win/win.h"

// A visible 300 x 200 dialog (dialog units) in "MS Shell Dlg" 8, no items; `procedure`
// gets `parameter` with WM_INITDIALOG.
HWND MakeHostDialog(DLGPROC procedure, LPARAM parameter = 0);
