// The dialog manager's state of a dialog window and the steps its parts share.
#pragma once

#include "platform/user/window_manager.h"

namespace winplat::user {

struct DialogState : ControlState {
  HFONT font = nullptr;
  bool ownsFont = false;
  LONG baseX = 6;   // pixels of 4 horizontal dialog units
  LONG baseY = 13;  // pixels of 8 vertical dialog units
  WORD defId = 0;
  ModalRun* run = nullptr;  // the modal run it belongs to
  bool ended = false;       // EndDialog on a modeless dialog only marks it
  INT_PTR result = 0;
};

// The dialog state of a window, null for a window that is no dialog.
DialogState* DialogOf(HWND window);
DialogState* DialogOf(const std::shared_ptr<Window>& window);
// Makes a dialog from a template of `size` bytes (kUnknownTemplateSize when the caller
// gives none); `run` for a modal run. NULL (with the last error) when the dialog cannot
// be made: 1812 for a template that does not fit its size.
HWND CreateDialogFromTemplate(HINSTANCE instance, const void* dialogTemplate, size_t size, HWND owner,
                              DLGPROC procedure, LPARAM param, ModalRun* run);
// Runs a modal dialog from a template of `size` bytes, as DialogBoxIndirectParamA does.
INT_PTR ModalDialogFromTemplate(HINSTANCE instance, const void* dialogTemplate, size_t size, HWND owner,
                                DLGPROC procedure, LPARAM param);
// Focuses a control as the dialog manager does: an edit's text is selected.
void DialogSetFocus(HWND control);
// Enter in a dialog: the focused push button (its dialog code `code`), else the
// default one, else IDOK; a beep for a disabled one.
void DialogEnter(HWND dialog, HWND focus, LRESULT code);
// Escape in a dialog: IDCANCEL, a beep when its button is disabled.
void DialogEscape(HWND dialog);
// The window whose tab order holds `control`: its parent, or the outermost window
// reached from it through control parents (child dialogs).
HWND NavigationDialog(HWND control);

}  // namespace winplat::user
