// shell32: special folders, opening documents, change notifications and the shell
// link object behind shortcut files.
#pragma once

#include "win/kernel_files.h"
#include "win/ole.h"
#include "win/types.h"

#define CSIDL_PROGRAMS 0x0002
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_COMMON_PROGRAMS 0x0017
#define CSIDL_COMMON_DESKTOPDIRECTORY 0x0019
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_COMMON_ADMINTOOLS 0x002F

// The folder of a CSIDL above from the machine's folder table, made (with its missing
// parents) when `create` is set. FALSE for another CSIDL, a folder this machine lacks,
// or a missing folder without `create`. Exported by "shell32.dll" only from browser
// version 4.71 on.
BOOL WINAPI SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create);

#define SW_SHOWNORMAL 1

// Records the verb, file, parameters and show command in the transcript; returns 42
// (a value above 32 is success).
HINSTANCE WINAPI ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                               INT showCommand);

#define SHCNE_ASSOCCHANGED 0x08000000L
#define SHCNF_IDLIST 0x0000u

// Records the event and the flags in the transcript.
void WINAPI SHChangeNotify(LONG eventId, UINT flags, LPCVOID item1, LPCVOID item2);

// {000214EE-0000-0000-C000-000000000046}: the shell link in the ANSI code page. The
// getters copy at most `size` characters with the terminating zero.
struct IShellLinkA : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPath(LPSTR file, int size, WIN32_FIND_DATAA* findData, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDescription(LPSTR name, int size) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR dir, int size) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR dir) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetArguments(LPSTR args, int size) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR args) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetShowCmd(int* showCommand) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR iconPath, int size, int* icon) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR iconPath, int icon) = 0;
  // The target, made a full path.
  virtual HRESULT STDMETHODCALLTYPE SetPath(LPCSTR file) = 0;
};
extern const IID IID_IShellLinkA;
// {00021401-0000-0000-C000-000000000046}
extern const CLSID CLSID_ShellLink;

// An item list of the shell's namespace. The layer's lists hold one item, a file-system
// path; product code only passes them back to the shell and frees them.
struct SHITEMID {
  USHORT cb;
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;

// The folder browser's callback: `message` BFFM_INITIALIZED once the browser window
// exists (`window` then takes BFFM_SETSELECTIONA), `data` the caller's lParam.
typedef int(CALLBACK* BFFCALLBACK)(HWND window, UINT message, LPARAM lParam, LPARAM data);

#define BFFM_INITIALIZED 1
// wParam TRUE: lParam is a path (LPCSTR); FALSE: an item list.
#define BFFM_SETSELECTIONA (0x0400 + 102)
// BFFM_SETSELECTIONA with a UTF-16 path (LPCWSTR) when wParam is TRUE.
#define BFFM_SETSELECTIONW (0x0400 + 103)

// The resizable browser with its own "Make New Folder" button.
#define BIF_NEWDIALOGSTYLE 0x00000040

struct BROWSEINFOA {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;
  LPSTR pszDisplayName;  // MAX_PATH characters: the chosen folder's name
  LPCSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};
typedef BROWSEINFOA* LPBROWSEINFOA;

struct BROWSEINFOW {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;
  LPWSTR pszDisplayName;  // MAX_PATH characters
  LPCWSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};
typedef BROWSEINFOW* LPBROWSEINFOW;

// The folder browser. Nothing is shown: the browser window is made hidden, the callback
// gets BFFM_INITIALIZED (a BFFM_SETSELECTIONA it sends is the first selection), and the
// answer comes from the test (winplat::Ui().AnswerBrowse) or from ROOT/ui-script.txt
// (`browse "<title>": "C:\Data"` or `cancel`); with neither the user cancels. The
// transcript records the title, the flags when there are any, the first selection and
// the answer ("Browse"). The chosen folder as an item list of the task allocator (free
// it through SHGetMalloc or CoTaskMemFree), or NULL on cancel.
LPITEMIDLIST WINAPI SHBrowseForFolderA(LPBROWSEINFOA info);
// The path of an item list, into `path` (MAX_PATH characters); FALSE for a null list
// or one that holds no path (`path` then empty).
BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path);
// The same with UTF-16 texts: the title given, the folder's name and path given back.
LPITEMIDLIST WINAPI SHBrowseForFolderW(LPBROWSEINFOW info);
BOOL WINAPI SHGetPathFromIDListW(LPCITEMIDLIST list, LPWSTR path);
// The shell's allocator, which frees the item lists it returns (E_OUTOFMEMORY-style
// failures only by fault injection: "SHGetMalloc").
HRESULT WINAPI SHGetMalloc(IMalloc** allocator);
