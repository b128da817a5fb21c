// Errors shown next to the control concerned: a tracking balloon tooltip with an error
// icon and a title when the window uses balloons, else a yellow message bar between
// the tab control and the buttons that shakes when a message arrives while it shows
// and hides itself five seconds after the last one. At most one balloon per window.
#pragma once

#include <string>

#include "evaluators/settings_window.h"

// The root window's timers of the message bar.
enum MessageBarTimer : UINT_PTR {
  kHideMessageBarTimer = 100,   // 5000 ms after the last message
  kShakeMessageBarTimer = 101,  // one step every 100 ms
  kStopShakingTimer = 102,      // 800 ms after a message that shook the bar
};

// Shows `message` (ANSI code page, no byte-order mark) for `control`. With balloons:
// the old balloon goes, nothing more for a hidden control, else a balloon titled
// `title` points at it. Without: the bar's text, shaken or shown, the hide timer
// restarted. Throws CryptoPP::OS_Error "Balloon ToolTip could not be created."
// (CreateWindow) or "Couldn't create the ToolTip control." (TTM_ADDTOOL; the balloon is
// then gone).
void ShowBalloonTip(SettingsWindowState& window, HWND control, const WString& message, const WString& title);
// Destroys the balloon; false when there was none.
bool HideBalloonTip(SettingsWindowState& window);
// Moves the balloon's tip to `control`: 10 pixels below an edit's last character, the
// centre of a button, else 4 pixels above the bottom of its left edge. Nothing
// without a balloon.
void PositionBalloonTip(SettingsWindowState& window, HWND control);
// The window's class name (at most 259 bytes); empty when it cannot be read.
std::string GetWindowClassName(HWND window);

// Creates the hidden message bar (a read-only rich edit, id 1000) in the window. Throws
// CryptoPP::OS_Error "CreateWindow call failed" (CreateWindow).
void CreateMessageBar(SettingsWindowState& window);
// Places the bar between the tab control and the buttons; nothing when a rectangle
// cannot be read.
void LayoutMessageBar(SettingsWindowState& window);
// WM_TIMER of the root window; false for a timer that is not the bar's.
bool OnMessageBarTimer(SettingsWindowState& window, UINT_PTR timer);
