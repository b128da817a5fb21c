// ConsoleEndHold: a count of the holds and a handler that waits until it is 0.
#include "winwrap/console_end_hold.h"

#include <condition_variable>
#include <mutex>

#include "win/kernel.h"

namespace {

struct Holds {
  std::mutex lock;
  std::condition_variable changed;
  unsigned count = 0;
  bool ending = false;
};

// The holds of this thread: one inside another never waits for the end, which waits
// for the outer one.
thread_local unsigned t_held = 0;

// Never destroyed: the end may come while static objects go.
Holds& TheHolds() {
  static Holds* const holds = new Holds;
  return *holds;
}

// Asked on the console's thread when every later handler let the event pass: the end
// follows, once the work held is done.
BOOL WINAPI AwaitHeldWork(DWORD /*event*/) {
  Holds& h = TheHolds();
  std::unique_lock<std::mutex> guard(h.lock);
  h.ending = true;
  h.changed.wait(guard, [&h] { return h.count == 0; });
  return FALSE;
}

// Added before main, so that the handlers the program adds are asked first.
[[maybe_unused]] const bool g_handlerAdded = (TheHolds(), SetConsoleCtrlHandler(AwaitHeldWork, TRUE) != FALSE);

}  // namespace

ConsoleEndHold::ConsoleEndHold() {
  Holds& h = TheHolds();
  std::unique_lock<std::mutex> guard(h.lock);
  // The end under way ends the process while this thread waits.
  if (t_held == 0) h.changed.wait(guard, [&h] { return !h.ending; });
  ++h.count;
  ++t_held;
}

ConsoleEndHold::~ConsoleEndHold() {
  Holds& h = TheHolds();
  std::lock_guard<std::mutex> guard(h.lock);
  --t_held;
  if (--h.count == 0) h.changed.notify_all();
}
