// comdlg32: the open-file dialog and its error codes.
#pragma once

#include <cstddef>

#include "win/types.h"

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

typedef struct tagOFNA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPSTR lpstrFile;  // in: the first file name; out: the chosen path
  DWORD nMaxFile;   // characters of lpstrFile, the terminator included
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  // Not in the Windows NT 4.0 structure.
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
} OPENFILENAMEA, *LPOPENFILENAMEA;

// The structure as Windows NT 4.0 knows it: without the last three members (what
// 32-bit code knows as 76 bytes; the whole is 88 there).
#define OPENFILENAME_SIZE_VERSION_400A (offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR))

// OPENFILENAMEA with UTF-16 texts; lpstrFile's and lpstrFileTitle's sizes in characters.
typedef struct tagOFNW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
} OPENFILENAMEW, *LPOPENFILENAMEW;

#define OPENFILENAME_SIZE_VERSION_400W (offsetof(OPENFILENAMEW, lpTemplateName) + sizeof(LPCWSTR))

#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_ENABLESIZING 0x00800000

// CommDlgExtendedError's codes.
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define FNERR_BUFFERTOOSMALL 0x3003

// The open-file dialog. Nothing is shown: the answer comes from the test
// (winplat::Ui().AnswerOpenFile) or from ROOT/ui-script.txt (`openfile "<title>":
// "C:\Data\a.txt"` or `cancel`), the title being lpstrTitle or "Open"; with neither
// the user cancels. lStructSize must be sizeof(OPENFILENAMEA) or
// OPENFILENAME_SIZE_VERSION_400A. With OFN_FILEMUSTEXIST (or OFN_PATHMUSTEXIST) an
// answer whose file (or folder) is missing is turned down as the dialog would, and the
// next answer is taken. The chosen path goes to lpstrFile and its last component to
// lpstrFileTitle (when given; cut to nMaxFileTitle). The transcript records the title,
// owner, flags, structure size and each answer ("OpenFile"). FALSE with
// CommDlgExtendedError() CDERR_STRUCTSIZE for another size, CDERR_INITIALIZATION
// without a structure or lpstrFile, FNERR_BUFFERTOOSMALL (the size needed, terminator
// included, in the first two bytes of lpstrFile) when the path does not fit nMaxFile,
// 0 when the user cancels.
BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA ofn);
// GetOpenFileNameA with UTF-16 texts: lStructSize sizeof(OPENFILENAMEW) or
// OPENFILENAME_SIZE_VERSION_400W; the answers are those of GetOpenFileNameA (ANSI
// paths), the path and title given back in UTF-16.
BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn);
// Why this thread's last GetOpenFileNameA returned FALSE; 0 after a cancel or a success.
DWORD WINAPI CommDlgExtendedError();
