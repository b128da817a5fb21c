// The kernel handle table and CloseHandle.
#include "winplat/handles.h"

#include <map>
#include <mutex>

#include "win/kernel.h"
#include "winplat/machine.h"

namespace winplat {

namespace {

struct HandleTable {
  std::mutex lock;
  std::map<ULONG_PTR, std::shared_ptr<KernelObject>> objects;
};

HandleTable& Table() {
  static HandleTable* const table = [] {
    auto* t = new HandleTable;
    RegisterReset("kernel-handles", [t] {
      std::map<ULONG_PTR, std::shared_ptr<KernelObject>> old;
      {
        std::lock_guard<std::mutex> guard(t->lock);
        old.swap(t->objects);
      }
      // The objects die here, outside the lock (a file removes itself from the share table).
    });
    return t;
  }();
  return *table;
}

}  // namespace

HANDLE AddKernelHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  ULONG_PTR value = 4;
  for (const auto& entry : t.objects) {
    if (entry.first != value) break;
    value += 4;
  }
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> KernelHandleObject(HANDLE handle) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<ULONG_PTR>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

bool CloseKernelHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object;
  HandleTable& t = Table();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == t.objects.end()) return false;
    object = std::move(it->second);
    t.objects.erase(it);
  }
  return true;
}

}  // namespace winplat

BOOL WINAPI CloseHandle(HANDLE handle) {
  if (!winplat::CloseKernelHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
