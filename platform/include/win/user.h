// user32: windows, messages, input, painting, dialogs, controls, message boxes and
// formatted text.
#pragma once

#include "win/types.h"
#include "win/user_controls.h"
#include "win/user_dialogs.h"
#include "win/user_input.h"
#include "win/user_message_box.h"
#include "win/user_messages.h"
#include "win/user_paint.h"
#include "win/user_system.h"
#include "win/user_text.h"
#include "win/user_windows.h"
