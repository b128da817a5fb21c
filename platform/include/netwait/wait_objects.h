// WaitObjectContainer: one wait on kernel events, socket descriptors, no-wait labels
// and a scheduled wake-up, all in one poll(2), without a limit on the number of
// objects and without threads. Filled through GetWaitObjects of the objects a loop
// serves, waited on once, then cleared.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "netwait/call_stack.h"
#include "win/types.h"

namespace winplat {
class KernelObject;
}

namespace CryptoPP {

// Told about every wait: how many objects it had and what ended it.
class WaitObjectsTracer {
 public:
  virtual ~WaitObjectsTracer() = default;
  // text: "no wait: ", "event: ", "read: ", "write: " or "wake-up: " followed by the
  // label of the object that ended the wait, or "time-out".
  virtual void Trace(unsigned int objects, const std::string& text) = 0;
};

class WaitObjectContainer {
 public:
  enum class Kind { NoWait, Event, Read, Write, WakeUp };
  // One object added since the last Clear: its label (CallStack::Label) and its whole
  // chain (CallStack::Format).
  struct Entry {
    Kind kind;
    std::string label;
    std::string chain;
  };

  explicit WaitObjectContainer(WaitObjectsTracer* tracer = nullptr);
  ~WaitObjectContainer();
  WaitObjectContainer(const WaitObjectContainer&) = delete;
  WaitObjectContainer& operator=(const WaitObjectContainer&) = delete;

  // The number of handles a caller may add at most (63 x 64): what the objects of a
  // loop count against, although this container sets no limit of its own.
  static unsigned int MaxWaitObjects() { return 4032; }

  // Forgets every object.
  void Clear();
  // The next wait returns at once.
  void SetNoWait(const CallStack& callStack);
  // The next wait returns after `milliseconds` at the latest (at once for 0 or less);
  // the earliest of several counts.
  void ScheduleEvent(double milliseconds, const CallStack& callStack);
  // A waitable kernel object (an event); a wait that it ends takes it, so an auto-reset
  // event is reset. Throws OS_Error (operation "AddHandle", code 6) for a handle that
  // cannot be waited on.
  void AddHandle(HANDLE handle, const CallStack& callStack);
  // A host descriptor (winplat::SocketDescriptor of a socket): readable, or writable;
  // an error or a hang-up on it ends the wait as well.
  void AddReadFd(int fd, const CallStack& callStack);
  void AddWriteFd(int fd, const CallStack& callStack);
  // The same for a socket (a SOCKET value); a value that is no open socket never
  // becomes ready.
  void AddReadSocket(UINT_PTR socket, const CallStack& callStack);
  void AddWriteSocket(UINT_PTR socket, const CallStack& callStack);

  // True when an object is ready, a no-wait label or the wake-up ended the wait; false
  // after `milliseconds` with nothing (INFINITE_TIME and 0xFFFFFFFF: no limit).
  bool Wait(unsigned long milliseconds);

  const std::vector<Entry>& Entries() const { return m_entries; }
  // The entry that ended the last wait, or null after a time-out.
  const Entry* LastReady() const;

 private:
  struct Waitable {
    size_t entry;
    std::shared_ptr<winplat::KernelObject> event;  // null for a descriptor
    int fd;
    short events;
  };
  using Clock = std::chrono::steady_clock;

  void Add(Kind kind, const CallStack& callStack);
  bool Ended(size_t entry);

  WaitObjectsTracer* m_tracer;
  std::vector<Entry> m_entries;
  std::vector<Waitable> m_waitables;
  size_t m_firstNoWait = SIZE_MAX;
  size_t m_wakeUpEntry = SIZE_MAX;
  Clock::time_point m_wakeUp;
  size_t m_lastReady = SIZE_MAX;
};

}  // namespace CryptoPP
