// The kernel handle table and CloseHandle.
#include "winplat/handles.h"

#include <fcntl.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <queue>
#include <sstream>
#include <string>

#include "win/kernel.h"
#include "winplat/file_system.h"
#include "winplat/files.h"
#include "winplat/machine.h"

namespace winplat {

std::shared_ptr<KernelObject> InheritedEvent(int fd, bool manual);
std::shared_ptr<KernelObject> InheritedMapping(int fd);

namespace {

struct Entry {
  std::shared_ptr<KernelObject> object;
  bool inheritable = false;
};

// Values below `next` are open or in `freed`; the lowest free value is the smaller of
// freed's least and the first value from `next` on that is not open (imported handles
// may sit anywhere).
struct HandleTable {
  std::mutex lock;
  std::map<ULONG_PTR, Entry> objects;
  std::vector<HANDLE> imported;
  std::priority_queue<ULONG_PTR, std::vector<ULONG_PTR>, std::greater<ULONG_PTR>> freed;
  ULONG_PTR next = 4;
};

// WINPLAT_HANDLES: "value=kind:descriptor", comma-separated.
void Import(HandleTable& t) {
  const char* text = std::getenv("WINPLAT_HANDLES");
  if (!text) return;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    size_t eq = item.find('='), colon = item.find(':');
    if (eq == std::string::npos || colon == std::string::npos || colon < eq) continue;
    ULONG_PTR value = std::strtoul(item.c_str(), nullptr, 10);
    std::string kind = item.substr(eq + 1, colon - eq - 1);
    int fd = std::atoi(item.c_str() + colon + 1);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    std::shared_ptr<KernelObject> object;
    if (kind == "event" || kind == "autoevent") object = InheritedEvent(fd, kind == "event");
    if (kind == "mapping") object = InheritedMapping(fd);
    if (!object || value == 0 || value % 4) continue;
    t.objects[value] = {object, true};
    t.imported.push_back(reinterpret_cast<HANDLE>(value));
  }
}

HandleTable& Table() {
  static HandleTable* const table = [] {
    auto* t = new HandleTable;
    Import(*t);
    RegisterReset("kernel-handles", [t] {
      std::map<ULONG_PTR, Entry> old;
      {
        std::lock_guard<std::mutex> guard(t->lock);
        old.swap(t->objects);
        t->imported.clear();
        t->freed = {};
        t->next = 4;
      }
      // The objects die here, outside the lock (a file removes itself from the share table).
    });
    return t;
  }();
  return *table;
}

}  // namespace

HANDLE AddKernelHandle(std::shared_ptr<KernelObject> object, bool inheritable) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  while (t.objects.count(t.next)) t.next += 4;
  ULONG_PTR value = t.next;
  if (!t.freed.empty() && t.freed.top() < value) {
    value = t.freed.top();
    t.freed.pop();
  } else {
    t.next += 4;
  }
  t.objects.emplace(value, Entry{std::move(object), inheritable});
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> KernelHandleObject(HANDLE handle) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<ULONG_PTR>(handle));
  return it == t.objects.end() ? nullptr : it->second.object;
}

bool CloseKernelHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object;
  HandleTable& t = Table();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == t.objects.end()) return false;
    object = std::move(it->second.object);
    t.objects.erase(it);
    const ULONG_PTR value = reinterpret_cast<ULONG_PTR>(handle);
    if (value < t.next) t.freed.push(value);
  }
  return true;
}

std::vector<std::pair<HANDLE, std::shared_ptr<KernelObject>>> InheritableHandles() {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  std::vector<std::pair<HANDLE, std::shared_ptr<KernelObject>>> out;
  for (const auto& [value, entry] : t.objects)
    if (entry.inheritable) out.emplace_back(reinterpret_cast<HANDLE>(value), entry.object);
  return out;
}

std::vector<HANDLE> ImportedHandles() {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.imported;
}

}  // namespace winplat

BOOL WINAPI CloseHandle(HANDLE handle) {
  const bool file = !winplat::HostPathOfFile(handle).empty();
  if (!winplat::CloseKernelHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A closed file's security is there for the machine's other processes; what cannot
  // be written now waits for the next flush.
  if (file) winplat::FlushFileSecurity();
  return TRUE;
}
