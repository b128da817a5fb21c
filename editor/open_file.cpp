#include "editor/open_file.h"

#include "win/commdlg.h"
#include "zizer/os_version.h"

bool AskFileToOpen(HWND owner, WString& path) {
  WCHAR file[261] = {};
  WCHAR title[257] = {};
  OPENFILENAMEW dialog{};
  // Windows NT 4.0 and earlier know the structure without its last members.
  dialog.lStructSize = OsVersion().IsAtLeast(VER_PLATFORM_WIN32_NT, 5, 0)
                           ? static_cast<DWORD>(sizeof(OPENFILENAMEW))
                           : static_cast<DWORD>(OPENFILENAME_SIZE_VERSION_400W);
  dialog.hwndOwner = owner;
  dialog.lpstrFile = file;
  dialog.nMaxFile = 260;
  dialog.lpstrFileTitle = title;
  dialog.nMaxFileTitle = 256;
  dialog.Flags = OFN_ENABLESIZING | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  if (!GetOpenFileNameW(&dialog)) return false;
  path = file;
  return true;
}
