// A control's window text as the editor reads member text from it.
#pragma once

#include "win/win.h"

// The text, UTF-16 whole.
WString ControlText(HWND control);
