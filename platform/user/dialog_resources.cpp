// Dialogs from a module's RT_DIALOG resources: the resource's bytes are the template.
#include "win/win.h"

namespace {

// The template of the resource, or null with the resource call's error.
LPCDLGTEMPLATEA DialogResource(HINSTANCE instance, LPCSTR name) {
  HRSRC found = FindResourceA(instance, name, RT_DIALOG);
  if (!found) return nullptr;
  HGLOBAL data = LoadResource(instance, found);
  if (!data) return nullptr;
  if (SizeofResource(instance, found) < sizeof(DLGTEMPLATE)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return static_cast<LPCDLGTEMPLATEA>(LockResource(data));
}

}  // namespace

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM param) {
  LPCDLGTEMPLATEA found = DialogResource(instance, name);
  if (!found) return -1;
  return DialogBoxIndirectParamA(instance, found, owner, procedure, param);
}

HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM param) {
  LPCDLGTEMPLATEA found = DialogResource(instance, name);
  if (!found) return nullptr;
  return CreateDialogIndirectParamA(instance, found, owner, procedure, param);
}
