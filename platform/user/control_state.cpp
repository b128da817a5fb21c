// The state of the other areas' controls, by window.
#include "winplat/control_state.h"

#include <map>
#include <mutex>

#include "winplat/machine.h"

namespace winplat {

namespace {

struct States {
  std::mutex lock;
  std::map<uintptr_t, std::shared_ptr<ControlState>> byWindow;
};

// Never destroyed: windows may outlive main in product statics.
States& Table() {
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

}  // namespace winplat
