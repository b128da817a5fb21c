/*
 * Builds the host dialog's template in memory and creates it modeless, with no owner and no
 * instance; `bytes` has to last only through the create call.
 */
#include "host_dialog.h"

#include "ui/dialog_template.h"

HWND MakeHostDialog(DLGPROC procedure, LPARAM parameter) {
  DialogTemplate layout;
  layout.SetFont(8, Utf16Text(u"MS Shell Dlg"));
  layout.SetStyle(WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_CLIPCHILDREN);
  layout.SetWidth(300);
  layout.SetHeight(200);
  layout.SetTitle(Utf16Text(u"host"));
  datavect<BYTE> bytes = layout.Build();
  return CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), nullptr, procedure,
                                    parameter);
}
