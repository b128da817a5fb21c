// Events and WaitForSingleObject. Every waitable object (events, processes) has a
// descriptor that polls readable while it is signalled, so waits are one poll(2); on
// the virtual clock a wait that would time out does so at once.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/kernel/object_names.h"
#include "win/kernel.h"
#include "winplat/clock.h"
#include "winplat/faults.h"
#include "winplat/handles.h"
#include "winplat/host_processes.h"
#include "winplat/machine.h"
#include "winplat/paths.h"

namespace {

// The state is the eventfd's alone: readable while signalled. A child that inherits
// the event shares the descriptor, so its SetEvent wakes the parent.
class EventObject : public winplat::KernelObject {
 public:
  EventObject(bool manual, int fd) : m_manual(manual), m_fd(fd) {}
  ~EventObject() override { close(m_fd); }

  void Set() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (Signalled()) return;
    uint64_t one = 1;
    (void)!write(m_fd, &one, sizeof one);
  }
  void Reset() {
    uint64_t value;
    (void)!read(m_fd, &value, sizeof value);  // non-blocking: clears the count, if any
  }
  bool TryTake() override {
    if (!m_manual) {
      uint64_t value;
      return read(m_fd, &value, sizeof value) == sizeof value;  // taking it resets it
    }
    return Signalled();
  }
  bool Signal() override {
    Set();
    return true;
  }
  int WaitDescriptor() const override { return m_fd; }
  int Descriptor() const override { return m_fd; }
  const char* InheritKind() const override { return m_manual ? "event" : "autoevent"; }

 private:
  bool Signalled() const {
    pollfd fd{m_fd, POLLIN, 0};
    return poll(&fd, 1, 0) > 0;
  }
  std::mutex m_lock;
  bool m_manual;
  int m_fd;
};

// Named events of this machine; "Global\" and "Local\" name the same namespace.
struct NamedEvents {
  std::mutex lock;
  std::map<std::u16string, std::weak_ptr<EventObject>> byName;
};

NamedEvents& Names() {
  static NamedEvents* const names = [] {
    auto* n = new NamedEvents;
    winplat::RegisterReset("named-events", [n] {
      std::lock_guard<std::mutex> guard(n->lock);
      n->byName.clear();
    });
    return n;
  }();
  return *names;
}

std::shared_ptr<EventObject> EventOf(HANDLE handle) { return winplat::KernelHandleAs<EventObject>(handle); }

}  // namespace

namespace winplat {

std::u16string KernelObjectName(const char* name) {
  std::u16string key = AnsiToWide(name);
  for (const std::u16string prefix : {u"Global\\", u"Local\\"})
    if (key.size() >= prefix.size() && SamePathText(key.substr(0, prefix.size()), prefix))
      key = key.substr(prefix.size());
  for (char16_t& c : key)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return key;
}

std::shared_ptr<KernelObject> InheritedEvent(int fd, bool manual) { return std::make_shared<EventObject>(manual, fd); }

}  // namespace winplat

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name) {
  if (auto code = winplat::Faults().Check("CreateEventA", name ? name : "")) {
    SetLastError(*code);
    return nullptr;
  }
  std::shared_ptr<EventObject> event;
  bool existed = false;
  std::u16string key = name ? winplat::KernelObjectName(name) : u"";
  NamedEvents& names = Names();
  std::lock_guard<std::mutex> guard(names.lock);
  if (!key.empty()) {
    auto it = names.byName.find(key);
    if (it != names.byName.end()) event = it->second.lock();
    existed = event != nullptr;
  }
  if (!event) {
    int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    event = std::make_shared<EventObject>(manualReset != FALSE, fd);
    if (initialState) event->Set();
    if (!key.empty()) names.byName[key] = event;
  }
  HANDLE handle = winplat::AddKernelHandle(event, attributes && attributes->bInheritHandle);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE WINAPI OpenEventA(DWORD /*desiredAccess*/, BOOL /*inheritHandle*/, LPCSTR name) {
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (auto code = winplat::Faults().Check("OpenEventA", name)) {
    SetLastError(*code);
    return nullptr;
  }
  std::shared_ptr<EventObject> event;
  {
    NamedEvents& names = Names();
    std::lock_guard<std::mutex> guard(names.lock);
    auto it = names.byName.find(winplat::KernelObjectName(name));
    if (it != names.byName.end()) event = it->second.lock();
  }
  if (!event) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  HANDLE handle = winplat::AddKernelHandle(event);
  SetLastError(ERROR_SUCCESS);
  return handle;
}

BOOL WINAPI SetEvent(HANDLE handle) {
  auto event = EventOf(handle);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  event->Set();
  return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE handle) {
  auto event = EventOf(handle);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  event->Reset();
  return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  auto object = winplat::KernelHandleObject(handle);
  if (!object || object->WaitDescriptor() < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  // On a virtual clock a wait that would time out does so at once, the clock moved on.
  if (milliseconds != INFINITE && winplat::Clock().IsVirtual()) {
    object->PollFeeds();
    if (object->TryTake()) return WAIT_OBJECT_0;
    winplat::Clock().Advance(milliseconds);
    return WAIT_TIMEOUT;
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  std::optional<winplat::LongWaitNotice> notice;  // ends before the object can go
  for (;;) {
    object->PollFeeds();
    if (object->TryTake()) return WAIT_OBJECT_0;
    if (!notice)
      if (std::function<std::string()> describe = object->LongWaitText()) notice.emplace(std::move(describe));
    int timeout = -1;
    if (milliseconds != INFINITE) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return WAIT_TIMEOUT;
      timeout = static_cast<int>(left);
    }
    // The object's own descriptor and those of its feeds; a ready feed fires above.
    std::vector<pollfd> fds{pollfd{object->WaitDescriptor(), POLLIN, 0}};
    for (const auto& feed : object->Feeds()) {
      pollfd fd{-1, 0, 0};
      if (feed->Awaited(&fd.fd, &fd.events)) fds.push_back(fd);
    }
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
}
