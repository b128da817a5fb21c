// The editor's keys on one user-interface thread: a message-filter hook translates the
// Alt-key accelerators for the top-level settings window whenever a dialog handles a
// key, and a get-message hook lets every open entry dialog handle its keys (Tab, Enter,
// Escape, arrows) before the host's loop sees them. The hooks, the accelerator table,
// its target window and the list of open entry dialogs live in five slots per thread.
#pragma once

#include <vector>

#include "win/win.h"

// Accelerator commands (WM_COMMAND with notification code 1 to the target window).
enum AcceleratorCommand : WORD {
  kConfigurationTabCommand = 0,  // Alt+C
  kQueryTabCommand = 1,          // Alt+Q
  kAddCommand = 2,               // Alt+A
  kRemoveCommand = 3,            // Alt+R
  kEditCommand = 4,              // Alt+E
};

// The thread's slots; null until a top-level window sets them.
HHOOK& MsgFilterHookSlot();
HHOOK& GetMessageHookSlot();
HACCEL& AcceleratorSlot();
HWND& AcceleratorWindowSlot();
std::vector<HWND>*& DialogListSlot();

// WH_MSGFILTER: a key inside a dialog (MSGF_DIALOGBOX) goes through TranslateAcceleratorA
// for the thread's target and table when both are set; a translated key is consumed
// (1). Everything else goes on to the next hook.
LRESULT CALLBACK MessageFilterHook(int code, WPARAM wParam, LPARAM lParam);
// WH_GETMESSAGE: a key taken from the queue is offered to IsDialogMessageA of every
// listed entry dialog in turn; one that handles it leaves WM_NULL (wParam and lParam 0)
// in its place. Always goes on to the next hook.
LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam);

// The top-level window's set-up: `window` becomes the target, the get-message and then
// the message-filter hook are installed for the thread, the ten-entry table made and
// `dialogs` listed. Throws CryptoPP::OS_Error "Error setting window hook."
// (SetWindowsHookEx) or "Error creating accelerator table." (CreateAcceleratorTable),
// after taking back what it had set (as RemoveEditorKeys).
void InstallEditorKeys(HWND window, std::vector<HWND>* dialogs);
// The top-level window's tear-down: the get-message and then the message-filter hook
// removed when set, the table destroyed, and every slot cleared, so that nothing keeps
// pointing at the window or its list once it is gone.
void RemoveEditorKeys();

// An entry dialog joins the thread's list when one is set (its WM_INITDIALOG) and
// leaves it (its WM_DESTROY: the first equal handle).
void RegisterEntryDialog(HWND dialog);
void UnregisterEntryDialog(HWND dialog);
