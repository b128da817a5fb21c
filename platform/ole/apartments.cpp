// COM on a thread: CoInitializeEx and OleInitialize count per thread and keep the
// model of the first call; a new machine starts every thread afresh.
#include <atomic>

#include "win/ole.h"
#include "winplat/com.h"
#include "winplat/machine.h"

namespace winplat {

namespace {

// Bumped by the reset; an apartment holding an older value starts over at count 0.
std::atomic<unsigned> g_machineGeneration{0};

struct Apartment {
  unsigned generation = 0;
  unsigned count = 0;
  DWORD model = COINIT_MULTITHREADED;
};

Apartment& ThisThread() {
  // Registered once, on the first call from any thread.
  static const bool registered = [] {
    RegisterReset("com", [] { ++g_machineGeneration; });
    return true;
  }();
  (void)registered;
  // Per thread, so each thread counts and keeps its model on its own.
  thread_local Apartment apartment;
  if (apartment.generation != g_machineGeneration) apartment = Apartment{g_machineGeneration, 0, COINIT_MULTITHREADED};
  return apartment;
}

HRESULT Initialize(const char* function, LPVOID reserved, DWORD coInit) {
  if (auto fault = ComFault(function)) return *fault;
  if (reserved != nullptr) return E_INVALIDARG;
  Apartment& a = ThisThread();
  // Only the apartment-threaded bit sets the model.
  const DWORD model = coInit & COINIT_APARTMENTTHREADED;
  // The other model fails without counting; the model can change only once the count is back to 0.
  if (a.count > 0 && a.model != model) return RPC_E_CHANGED_MODE;
  a.model = model;
  // S_OK on the first call, S_FALSE on each later one.
  return ++a.count == 1 ? S_OK : S_FALSE;
}

void Uninitialize() {
  Apartment& a = ThisThread();
  // An extra call at 0 is ignored.
  if (a.count > 0) --a.count;
}

}  // namespace

bool ComInitializedOnThisThread() { return ThisThread().count > 0; }

}  // namespace winplat

HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coInit) {
  return winplat::Initialize("CoInitializeEx", reserved, coInit);
}

void WINAPI CoUninitialize() { winplat::Uninitialize(); }

HRESULT WINAPI OleInitialize(LPVOID reserved) {
  return winplat::Initialize("OleInitialize", reserved, COINIT_APARTMENTTHREADED);
}

void WINAPI OleUninitialize() { winplat::Uninitialize(); }
