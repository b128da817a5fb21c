/*
 * Stacks handler objects on a window. SubclassWindow picks the first of ten property names the
 * window lacks, stores a heap RefPtr to the handler under it, and installs the thunk procedure
 * paired with that name, keeping the old procedure in the handler. Each thunk passes its own name
 * to SubclassDispatch, which looks up the RefPtr and forwards the message to the handler's
 * WndProc; handlers chain onward through CallPrevious. On WM_NCDESTROY the dispatcher deletes the
 * holder and removes the property before forwarding, so each layer unwinds in turn down the chain.
 */
#include "ui/subclass.h"

#include "VoRarEzu/containers/scoped_owner.h"

namespace {

// The window's reference to a handler; its address is the property's data.
using HandlerHolder = RefPtr<SubclassHandler>;

template <int N>
LRESULT CALLBACK SubclassThunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct ThunkEntry {
  const char* name;
  WNDPROC procedure;
};

// The null entry ends the slot search. The names double as property names, so the thunk for slot N
// always looks under kThunks[N].name, where SubclassWindow stored that slot's handler.
const ThunkEntry kThunks[] = {
    {"QUARVEL_SUBWND_0", SubclassThunk<0>},
    {"QUARVEL_SUBWND_1", SubclassThunk<1>},
    {"QUARVEL_SUBWND_2", SubclassThunk<2>},
    {"QUARVEL_SUBWND_3", SubclassThunk<3>},
    {"QUARVEL_SUBWND_4", SubclassThunk<4>},
    {"QUARVEL_SUBWND_5", SubclassThunk<5>},
    {"QUARVEL_SUBWND_6", SubclassThunk<6>},
    {"QUARVEL_SUBWND_7", SubclassThunk<7>},
    {"QUARVEL_SUBWND_8", SubclassThunk<8>},
    {"QUARVEL_SUBWND_9", SubclassThunk<9>},
    {nullptr, nullptr},
};

template <int N>
LRESULT CALLBACK SubclassThunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SubclassDispatch(kThunks[N].name, window, message, wParam, lParam);
}

}  // namespace

void SubclassHandler::OnAttach(HWND) {}

LRESULT SubclassHandler::CallPrevious(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(m_previous, window, message, wParam, lParam);
}

bool SubclassWindow(HWND window, RefPtr<SubclassHandler> handler) {
  // The holder is deleted on every early return or exception until Release hands it over to the
  // window property.
  ScopedOwner<HandlerHolder> holder(new HandlerHolder(handler));
  const ThunkEntry* entry = kThunks;
  while (entry->name != nullptr && GetPropA(window, entry->name) != nullptr) ++entry;
  if (entry->name == nullptr) {
    SetLastError(ERROR_OUT_OF_STRUCTURES);
    return false;
  }
  if (!SetPropA(window, entry->name, holder.Get())) return false;
  const LONG_PTR previous = SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entry->procedure));
  handler->m_previous = reinterpret_cast<WNDPROC>(previous);
  // m_previous is stored before OnAttach runs, so OnAttach can already call CallPrevious. A 0 from
  // SetWindowLongPtrA means the procedure was not replaced.
  if (previous == 0) {
    RemovePropA(window, entry->name);
    return false;
  }
  try {
    handler->OnAttach(window);
  } catch (...) {
    SetWindowLongPtrA(window, GWLP_WNDPROC, previous);
    RemovePropA(window, entry->name);
    throw;
  }
  holder.Release();
  return true;
}

LRESULT SubclassDispatch(const char* name, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* holder = static_cast<HandlerHolder*>(GetPropA(window, name));
  if (holder == nullptr) return 0;
  if (message == WM_NCDESTROY) {
    // The previous procedure is read before the delete, because deleting the holder drops the
    // window's reference and may destroy the handler.
    const WNDPROC previous = (*holder)->m_previous;
    delete holder;
    RemovePropA(window, name);
    return CallWindowProcA(previous, window, message, wParam, lParam);
  }
  // The holder may go while the handler runs (a nested WM_NCDESTROY); keep it alive.
  RefPtr<SubclassHandler> handler = *holder;
  return handler->WndProc(window, message, wParam, lParam);
}
