// Dialogs: an object that is its own template and owns the windows made from it. Every
// dialog window runs the one procedure DialogProc, which finds its object through the
// property "QUARVEL_DLGBOX_PARAM" and keeps, per object, which of its windows are
// open and whether each is modal.
#pragma once

#include <map>

#include "VoRarEzu/containers/ref_counted.h"
#include "VoRarEzu/critical_section.h"
#include "ui/dialog_template.h"
#include "win/win.h"

class Dialog;

// The creation parameter of a dialog window, kept as its property. A modeless window's
// record holds a reference to its dialog and belongs to the window.
struct DialogBoxParam {
  RefPtr<Dialog> owner;
  BYTE modal = 0;
  Dialog* dialog = nullptr;
};

class Dialog : public DialogTemplate, public RefCountedBase {
 public:
  Dialog();
  ~Dialog() override = default;
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Called before the template is built for a modal run, and for a modeless window.
  virtual void PrepareTemplate() {}
  virtual void PrepareModelessTemplate() {}
  // The dialog's own procedure; WM_INITDIALOG arrives with lParam 0.
  virtual INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  void SetParent(HWND parent) { m_parent = parent; }
  HINSTANCE Instance() const { return m_instance; }
  HWND Parent() const { return m_parent; }
  CriticalSection& Section() { return m_section; }

  // EndDialog for a modal window, DestroyWindow otherwise.
  void EndWithResult(HWND window, INT_PTR result);
  bool IsModalWindow(HWND window);
  void RegisterWindow(HWND window, const DialogBoxParam& record);
  void UnregisterWindow(HWND window);

 private:
  HINSTANCE m_instance;
  HWND m_parent = nullptr;
  CriticalSection m_section;
  std::map<HWND, BYTE> m_windows;
};

// EndDialog's value, or -1 when the dialog cannot be made.
INT_PTR RunModalDialog(Dialog& dialog);
// The new window, or null; the window holds a reference to the dialog until its
// WM_NCDESTROY.
HWND CreateModelessDialog(RefPtr<Dialog> dialog);
INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
