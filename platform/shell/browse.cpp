// The folder browser and the shell's allocator (ole32's task allocator). The browser
// shows nothing: a hidden window of its own takes the callback's BFFM_SETSELECTIONA,
// and the answer comes from the test or the UI script.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "win/win.h"
#include "winplat/com.h"
#include "winplat/faults.h"
#include "winplat/paths.h"
#include "winplat/transcript.h"
#include "winplat/ui.h"
#include "winplat/window_classes.h"

namespace {

// Registered through AddBuiltinClass on each call to SHBrowseForFolderA.
constexpr char kBrowserClass[] = "winplat.BrowseForFolder";

// What the browser window keeps: the first selection its callback asked for.
struct BrowserState {
  // Latches on the first selection, so later BFFM_SETSELECTION messages are ignored.
  bool selected = false;
  std::string selection;
};

// Until SHBrowseForFolderA stores the state in GWLP_USERDATA, selection messages fall through to
// DefWindowProcA. A non-zero wParam means lParam is a path string, with the W form converted to
// ANSI; zero means an item list resolved through SHGetPathFromIDListA. A list that does not
// resolve still latches, with an empty selection.
LRESULT CALLBACK BrowserProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<BrowserState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if ((message == BFFM_SETSELECTIONA || message == BFFM_SETSELECTIONW) && state != nullptr) {
    if (!state->selected && lParam != 0) {
      char path[MAX_PATH] = "";
      if (wParam && message == BFFM_SETSELECTIONW)
        state->selection = winplat::WideToAnsi(reinterpret_cast<LPCWSTR>(lParam));
      else if (wParam)
        state->selection = reinterpret_cast<LPCSTR>(lParam);
      else if (SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path))
        state->selection = path;
      state->selected = true;
    }
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// One item holding the path and its terminator, then the empty item that ends a list.
LPITEMIDLIST ListOfPath(const std::string& path) {
  const size_t itemSize = sizeof(USHORT) + path.size() + 1;
  auto* bytes = static_cast<BYTE*>(winplat::TaskAllocator().Alloc(itemSize + sizeof(USHORT)));
  const USHORT cb = static_cast<USHORT>(itemSize);
  const USHORT end = 0;
  std::memcpy(bytes, &cb, sizeof cb);
  std::memcpy(bytes + sizeof cb, path.c_str(), path.size() + 1);
  std::memcpy(bytes + itemSize, &end, sizeof end);
  return reinterpret_cast<LPITEMIDLIST>(bytes);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

LPITEMIDLIST WINAPI SHBrowseForFolderA(LPBROWSEINFOA info) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  winplat::AddBuiltinClass({kBrowserClass, BrowserProc});
  const std::string title = info->lpszTitle ? info->lpszTitle : "";
  BrowserState state;
  HWND browser = CreateWindowExA(0, kBrowserClass, title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 300, 300,
                                 info->hwndOwner, nullptr, nullptr, nullptr);
  // The state lives on this stack frame. The window is destroyed below before the frame ends, so
  // the pointer never outlives it.
  if (browser != nullptr) SetWindowLongPtrA(browser, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  // The callback gets BFFM_INITIALIZED on the hidden window before the answer is taken, so a
  // selection it sends is in the transcript.
  if (info->lpfn != nullptr) info->lpfn(browser, BFFM_INITIALIZED, 0, info->lParam);

  winplat::UiDriver::PathAnswer answer = winplat::Ui().TakeBrowseAnswer(title);
  if (browser != nullptr) DestroyWindow(browser);
  char flags[24] = "";
  // Flags appear only when non-zero, as eight hex digits.
  if (info->ulFlags != 0) std::snprintf(flags, sizeof flags, " flags 0x%08X", info->ulFlags);
  winplat::Transcript().Append("Browse", Quoted(title) + flags + " selection " +
                                             (state.selected ? Quoted(state.selection) : "none") + " -> " +
                                             (answer.path ? Quoted(*answer.path) : "cancel") + " " + answer.how);
  // On cancel the display name is left untouched and no list is allocated.
  if (!answer.path) return nullptr;
  if (info->pszDisplayName != nullptr) {
    std::string name = *answer.path;
    while (name.size() > 3 && name.back() == '\\') name.pop_back();
    const size_t slash = name.find_last_of('\\');
    if (slash != std::string::npos && slash + 1 < name.size()) name.erase(0, slash + 1);
    name.resize(std::min<size_t>(name.size(), MAX_PATH - 1));
    std::memcpy(info->pszDisplayName, name.c_str(), name.size() + 1);
  }
  return ListOfPath(*answer.path);
}

// Reads only the first item. Its count includes the two count bytes, so a count of 2 or less (the
// end marker) fails. A path of MAX_PATH characters or more fails with `path` left empty.
BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path) {
  if (path == nullptr) return FALSE;
  path[0] = '\0';
  if (list == nullptr) return FALSE;
  USHORT cb;
  std::memcpy(&cb, list, sizeof cb);
  if (cb <= sizeof cb) return FALSE;
  const char* text = reinterpret_cast<const char*>(list) + sizeof cb;
  const size_t length = strnlen(text, cb - sizeof cb);
  if (length >= MAX_PATH) return FALSE;
  std::memcpy(path, text, length);
  path[length] = '\0';
  return TRUE;
}

// Runs through the ANSI browser with a local name buffer. The converted display name is cut to
// MAX_PATH - 1 units plus a terminator.
LPITEMIDLIST WINAPI SHBrowseForFolderW(LPBROWSEINFOW info) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The ANSI browser asked alike; the folder's name comes back in UTF-16.
  const std::string title = info->lpszTitle ? winplat::WideToAnsi(info->lpszTitle) : std::string();
  char name[MAX_PATH] = "";
  BROWSEINFOA narrow{info->hwndOwner, info->pidlRoot, name,         info->lpszTitle ? title.c_str() : nullptr,
                     info->ulFlags,   info->lpfn,     info->lParam, info->iImage};
  LPITEMIDLIST list = SHBrowseForFolderA(&narrow);
  if (list != nullptr && info->pszDisplayName != nullptr) {
    const std::u16string wide = winplat::AnsiToWide(name).substr(0, MAX_PATH - 1);
    std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, info->pszDisplayName);
  }
  return list;
}

// Fails, leaving `path` empty, when the ANSI form fails or converts to MAX_PATH units or more.
BOOL WINAPI SHGetPathFromIDListW(LPCITEMIDLIST list, LPWSTR path) {
  if (path == nullptr) return FALSE;
  path[0] = u'\0';
  char narrow[MAX_PATH] = "";
  if (!SHGetPathFromIDListA(list, narrow)) return FALSE;
  const std::u16string wide = winplat::AnsiToWide(narrow);
  if (wide.size() >= MAX_PATH) return FALSE;
  std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, path);
  return TRUE;
}

HRESULT WINAPI SHGetMalloc(IMalloc** allocator) {
  if (allocator == nullptr) return E_POINTER;
  *allocator = nullptr;
  // A code from the Faults check for SHGetMalloc becomes an HRESULT by OR-ing 0x80070000; for
  // example, code 8 gives 0x80070008. *allocator then stays null.
  if (auto code = winplat::Faults().Check("SHGetMalloc", "")) return static_cast<HRESULT>(0x80070000u | *code);
  *allocator = &winplat::TaskAllocator();
  return S_OK;
}
