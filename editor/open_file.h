// The system's open-file dialog as the editor asks it: one existing file, no filter,
// no initial folder, a sizable dialog.
#pragma once

#include "win/win.h"

// The chosen path (at most 260 characters, UTF-16), or false when the user cancels.
bool AskFileToOpen(HWND owner, WString& path);
