// The folder browser and the shell's allocator. The browser shows nothing: a hidden
// window of its own takes the callback's BFFM_SETSELECTIONA, and the answer comes from
// the test or the UI script.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/transcript.h"
#include "winplat/ui.h"
#include "winplat/window_classes.h"

const IID IID_IMalloc = {0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

constexpr char kBrowserClass[] = "winplat.BrowseForFolder";

// Lives for the process; references are not counted.
class TaskAllocator : public IMalloc {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMalloc) {
      *object = static_cast<IMalloc*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  LPVOID STDMETHODCALLTYPE Alloc(SIZE_T size) override { return std::malloc(size ? size : 1); }
  LPVOID STDMETHODCALLTYPE Realloc(LPVOID block, SIZE_T size) override { return std::realloc(block, size ? size : 1); }
  void STDMETHODCALLTYPE Free(LPVOID block) override { std::free(block); }
  SIZE_T STDMETHODCALLTYPE GetSize(LPVOID) override { return static_cast<SIZE_T>(-1); }
  int STDMETHODCALLTYPE DidAlloc(LPVOID) override { return -1; }
  void STDMETHODCALLTYPE HeapMinimize() override {}
};

TaskAllocator& Allocator() {
  static TaskAllocator* const allocator = new TaskAllocator;
  return *allocator;
}

// What the browser window keeps: the first selection its callback asked for.
struct BrowserState {
  bool selected = false;
  std::string selection;
};

LRESULT CALLBACK BrowserProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<BrowserState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (message == BFFM_SETSELECTIONA && state != nullptr) {
    if (!state->selected && lParam != 0) {
      char path[MAX_PATH] = "";
      if (wParam)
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
  auto* bytes = static_cast<BYTE*>(Allocator().Alloc(itemSize + sizeof(USHORT)));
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
  if (browser != nullptr) SetWindowLongPtrA(browser, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  if (info->lpfn != nullptr) info->lpfn(browser, BFFM_INITIALIZED, 0, info->lParam);

  winplat::UiDriver::BrowseAnswer answer = winplat::Ui().TakeBrowseAnswer(title);
  if (browser != nullptr) DestroyWindow(browser);
  winplat::Transcript().Append("Browse", Quoted(title) + " selection " +
                                             (state.selected ? Quoted(state.selection) : "none") + " -> " +
                                             (answer.folder ? Quoted(*answer.folder) : "cancel") + " " + answer.how);
  if (!answer.folder) return nullptr;
  if (info->pszDisplayName != nullptr) {
    std::string name = *answer.folder;
    while (name.size() > 3 && name.back() == '\\') name.pop_back();
    const size_t slash = name.find_last_of('\\');
    if (slash != std::string::npos && slash + 1 < name.size()) name.erase(0, slash + 1);
    name.resize(std::min<size_t>(name.size(), MAX_PATH - 1));
    std::memcpy(info->pszDisplayName, name.c_str(), name.size() + 1);
  }
  return ListOfPath(*answer.folder);
}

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

HRESULT WINAPI SHGetMalloc(IMalloc** allocator) {
  if (allocator == nullptr) return E_POINTER;
  *allocator = nullptr;
  if (auto code = winplat::Faults().Check("SHGetMalloc", "")) return static_cast<HRESULT>(0x80070000u | *code);
  *allocator = &Allocator();
  return S_OK;
}
