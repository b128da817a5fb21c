// Dialogs from a module's RT_DIALOG resources: the resource's bytes are the template, read
// no further than the resource's size.
#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"
#include "win/win.h"

namespace {

// The template of the resource and its size, or null with the resource call's error.
const void* DialogResource(HINSTANCE instance, LPCSTR name, size_t& size) {
  HRSRC found = FindResourceA(instance, name, RT_DIALOG);
  if (!found) return nullptr;
  HGLOBAL data = LoadResource(instance, found);
  if (!data) return nullptr;
  size = SizeofResource(instance, found);
  return LockResource(data);
}

}  // namespace

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM param) {
  size_t size = 0;
  const void* found = DialogResource(instance, name, size);
  if (!found) return -1;
  return winplat::user::ModalDialogFromTemplate(instance, found, size, owner, procedure, param);
}

HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM param) {
  size_t size = 0;
  const void* found = DialogResource(instance, name, size);
  if (!found) return nullptr;
  return winplat::user::CreateDialogFromTemplate(instance, found, size, owner, procedure, param, nullptr);
}
