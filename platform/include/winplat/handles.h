// The kernel handle table: files, events and the other kernel objects share one
// range of values (multiples of 4 from 4, lowest free first). Layer-only.
//
// A child process started with inherited handles finds them under the same values:
// WINPLAT_HANDLES ("124=mapping:5,128=event:6") names each value, its kind and the
// descriptor it came with; the table takes them in on first use.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "win/types.h"

namespace winplat {

// A descriptor whose readiness signals a waitable object: a socket bound to an event
// (WSAEventSelect). Every wait on the object polls it as well; when it is ready, Fire
// records what happened and may signal the object.
class WaitFeed {
 public:
  virtual ~WaitFeed() = default;
  // The descriptor and poll(2) conditions awaited now; false while nothing is.
  virtual bool Awaited(int* fd, short* events) = 0;
  virtual void Fire(short readyEvents) = 0;
};

// Base of every object a kernel handle can stand for.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Signals the object as SetEvent does; false for objects that are not events.
  virtual bool Signal() { return false; }

  // Feeds of the object, held weakly: a feed that dies leaves by itself.
  void AddFeed(const std::shared_ptr<WaitFeed>& feed);
  void RemoveFeed(const WaitFeed* feed);
  std::vector<std::shared_ptr<WaitFeed>> Feeds();
  // Polls the awaited feeds without waiting and fires the ready ones.
  void PollFeeds();
  // Waitable objects: a descriptor that polls readable while the object is signalled
  // (-1: not waitable), and a wait's own effect; true when the wait is satisfied (an
  // auto-reset event is reset by the waiter that takes it).
  virtual int WaitDescriptor() const { return -1; }
  virtual bool TryTake() { return false; }
  // For objects another process holds (named mutexes): what a wait that lasts says
  // (LongWaitNotice), called while the wait is under way; empty for the others.
  virtual std::function<std::string()> LongWaitText() { return {}; }
  // Objects that can cross into a child process: the kind it rebuilds them as
  // ("event", "autoevent", "mapping") and the descriptor it receives; null and -1
  // for the others.
  virtual const char* InheritKind() const { return nullptr; }
  virtual int Descriptor() const { return -1; }

 private:
  std::mutex m_feedLock;
  std::vector<std::weak_ptr<WaitFeed>> m_feeds;
};

// A new handle for the object; the table keeps a reference until CloseKernelHandle.
HANDLE AddKernelHandle(std::shared_ptr<KernelObject> object, bool inheritable = false);

// The object behind a handle, or null when the handle is not open.
std::shared_ptr<KernelObject> KernelHandleObject(HANDLE handle);

// The object behind a handle when it is of type T, else null.
template <typename T>
std::shared_ptr<T> KernelHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(KernelHandleObject(handle));
}

// Drops the table's reference; false when the handle is not open.
bool CloseKernelHandle(HANDLE handle);

// The open handles marked inheritable, in value order.
std::vector<std::pair<HANDLE, std::shared_ptr<KernelObject>>> InheritableHandles();
// The handles this process received from the process that started it.
std::vector<HANDLE> ImportedHandles();

}  // namespace winplat
