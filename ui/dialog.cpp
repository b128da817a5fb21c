/*
 * Runs dialogs built from their own templates through one shared window procedure. RunModalDialog
 * and CreateModelessDialog lock the dialog, build the bytes and pass a DialogBoxParam as the
 * creation parameter. DialogProc stores that record as a window property at WM_INITDIALOG,
 * registers the window with its modal flag, and forwards each later message to the dialog's
 * virtual DialogProc. At WM_NCDESTROY the window is unregistered and a modeless record is freed.
 */
#include "ui/dialog.h"

#include <memory>

namespace {

const char kParamProperty[] = "QUARVEL_DLGBOX_PARAM";

}  // namespace

Dialog::Dialog() : m_instance(GetModuleHandleA(nullptr)) {}

INT_PTR Dialog::DialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

void Dialog::EndWithResult(HWND window, INT_PTR result) {
  if (IsModalWindow(window))
    EndDialog(window, result);
  else
    DestroyWindow(window);
}

bool Dialog::IsModalWindow(HWND window) {
  CriticalSectionLock lock(m_section);
  auto found = m_windows.find(window);
  // A window that was never registered counts as modeless, so EndWithResult destroys it.
  return found != m_windows.end() && found->second != 0;
}

void Dialog::RegisterWindow(HWND window, const DialogBoxParam& record) {
  CriticalSectionLock lock(m_section);
  m_windows[window] = record.modal;
}

void Dialog::UnregisterWindow(HWND window) {
  CriticalSectionLock lock(m_section);
  m_windows.erase(window);
}

INT_PTR RunModalDialog(Dialog& dialog) {
  CriticalSectionLock lock(dialog.Section());
  dialog.PrepareTemplate();
  // The record can live on the stack because the modal call returns only after the window is gone.
  DialogBoxParam record;
  record.modal = 1;
  record.dialog = &dialog;
  const datavect<BYTE> bytes = dialog.Build();
  if (bytes.af_) return -1;
  return DialogBoxIndirectParamA(dialog.Instance(), reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), dialog.Parent(),
                                 DialogProc, reinterpret_cast<LPARAM>(&record));
}

HWND CreateModelessDialog(RefPtr<Dialog> dialog) {
  CriticalSectionLock lock(dialog->Section());
  dialog->PrepareModelessTemplate();
  auto record = std::make_unique<DialogBoxParam>();
  record->owner = dialog;
  record->dialog = dialog.Get();
  const datavect<BYTE> bytes = dialog->Build();
  if (bytes.af_) return nullptr;
  HWND window = CreateDialogIndirectParamA(dialog->Instance(), reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()),
                                           dialog->Parent(), DialogProc, reinterpret_cast<LPARAM>(record.get()));
  // On success the window owns the record; on failure unique_ptr frees it along with its dialog
  // reference.
  if (window) record.release();
  return window;
}

INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* record = reinterpret_cast<DialogBoxParam*>(lParam);
    if (!SetPropA(window, kParamProperty, record)) {
      if (record->modal)
        EndDialog(window, -1);
      else
        DestroyWindow(window);
      return 0;
    }
    record->dialog->RegisterWindow(window, *record);
    lParam = 0;
  }
  auto* record = static_cast<DialogBoxParam*>(GetPropA(window, kParamProperty));
  // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no property and go unhandled.
  if (record == nullptr) return 0;
  if (message == WM_NCDESTROY) {
    // The record (and with a modeless window the last reference to the dialog) goes
    // after the dialog's own procedure, also when it throws.
    std::unique_ptr<DialogBoxParam> owned(record->modal ? nullptr : record);
    Dialog* dialog = record->dialog;
    // Declared after owned, unregister is destroyed first, so the dialog is unregistered while the
    // record's reference still keeps it alive.
    struct Unregister {
      Dialog* dialog;
      HWND window;
      ~Unregister() {
        dialog->UnregisterWindow(window);
        RemovePropA(window, kParamProperty);
      }
    } unregister{dialog, window};
    return dialog->DialogProc(window, message, wParam, lParam);
  }
  return record->dialog->DialogProc(window, message, wParam, lParam);
}
