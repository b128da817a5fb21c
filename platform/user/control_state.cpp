// The state of the other areas' controls, by window, their notifications and colours.
#include "winplat/control_state.h"

#include <map>
#include <mutex>

#include "winplat/machine.h"

namespace winplat {

namespace {

// One state per window handle value; the mutex guards every lookup, insert and erase.
struct States {
  std::mutex lock;
  std::map<uintptr_t, std::shared_ptr<ControlState>> byWindow;
};

// Never destroyed: windows may outlive main in product statics.
States& Table() {
  // Built on first use and never freed. The registered reset empties the map under the lock and
  // keeps the table itself.
  static States* const states = [] {
    auto* s = new States;
    RegisterReset("control-states", [s] {
      std::lock_guard<std::mutex> guard(s->lock);
      s->byWindow.clear();
    });
    return s;
  }();
  return *states;
}

}  // namespace

// A handle that is not a live window gives null, and make is never called. Otherwise the first
// call for a handle stores what make returns, and later calls return that same object whatever
// make they pass. The pointer holds until the entry is dropped or reset. make runs with the table
// lock held.
ControlState* ControlStateOf(HWND window, const std::function<std::unique_ptr<ControlState>()>& make) {
  if (!IsWindow(window)) return nullptr;
  States& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  std::shared_ptr<ControlState>& state = t.byWindow[reinterpret_cast<uintptr_t>(window)];
  if (!state) state = make();
  return state.get();
}

void DropControlState(HWND window) {
  States& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  t.byWindow.erase(reinterpret_cast<uintptr_t>(window));
}

LRESULT DefControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The state goes on WM_NCDESTROY, before the default handling.
  if (message == WM_NCDESTROY) DropControlState(window);
  return DefWindowProcA(window, message, wParam, lParam);
}

// Sets the sender, id and code itself, so callers fill only the fields after the header. With no
// parent, nothing is sent and the result is 0.
LRESULT Notify(HWND control, UINT code, NMHDR* header) {
  header->hwndFrom = control;
  header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  header->code = code;
  HWND parent = GetParent(control);
  if (!parent) return 0;
  return SendMessageA(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

LRESULT Notify(HWND control, UINT code) {
  NMHDR header{};
  return Notify(control, code, &header);
}

// CLR_INVALID stands for "no colour given" and yields the system colour at index.
COLORREF ColorOr(COLORREF color, int index) { return color == CLR_INVALID ? GetSysColor(index) : color; }

void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

}  // namespace winplat
