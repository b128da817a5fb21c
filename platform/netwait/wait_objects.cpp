// One poll(2) over every object of a wait.
#include "netwait/wait_objects.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <utility>

#include <cryptopp/cryptlib.h>

#include "winplat/handles.h"
#include "winplat/sockets.h"

namespace CryptoPP {

namespace {

// Gives the word that starts an entry's trace line; a kind outside the five cases returns the
// empty string.
const char* KindWord(WaitObjectContainer::Kind kind) {
  switch (kind) {
    case WaitObjectContainer::Kind::NoWait:
      return "no wait";
    case WaitObjectContainer::Kind::Event:
      return "event";
    case WaitObjectContainer::Kind::Read:
      return "read";
    case WaitObjectContainer::Kind::Write:
      return "write";
    case WaitObjectContainer::Kind::WakeUp:
      return "wake-up";
  }
  return "";
}

}  // namespace

WaitObjectContainer::WaitObjectContainer(WaitObjectsTracer* tracer) : m_tracer(tracer) {}

WaitObjectContainer::~WaitObjectContainer() = default;

// SIZE_MAX marks none in all three indexes, and every reader tests for it before using the index.
void WaitObjectContainer::Clear() {
  m_entries.clear();
  m_waitables.clear();
  m_firstNoWait = SIZE_MAX;
  m_wakeUpEntry = SIZE_MAX;
  m_lastReady = SIZE_MAX;
}

// Each registration appends one entry; the no-wait mark, the wake-up mark and each waitable store
// its index, so only Clear removes entries.
void WaitObjectContainer::Add(Kind kind, const CallStack& callStack) {
  m_entries.push_back(Entry{kind, callStack.Label(), callStack.Format()});
}

void WaitObjectContainer::SetNoWait(const CallStack& callStack) {
  Add(Kind::NoWait, callStack);
  if (m_firstNoWait == SIZE_MAX) m_firstNoWait = m_entries.size() - 1;
}

void WaitObjectContainer::ScheduleEvent(double milliseconds, const CallStack& callStack) {
  // NaN and negative delays become 0, so the wake-up is due at once; the 1e12 ms cap bounds the
  // value before it is converted to the clock's duration.
  const double delay = std::isnan(milliseconds) || milliseconds < 0 ? 0 : std::min(milliseconds, 1e12);
  const Clock::time_point when =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(delay));
  Add(Kind::WakeUp, callStack);
  // Only the earliest time is kept: 50 ms then 20 ms leaves the wake-up at the 20 ms time,
  // pointing at the second entry.
  if (m_wakeUpEntry == SIZE_MAX || when < m_wakeUp) {
    m_wakeUp = when;
    m_wakeUpEntry = m_entries.size() - 1;
  }
}

void WaitObjectContainer::AddHandle(HANDLE handle, const CallStack& callStack) {
  std::shared_ptr<winplat::KernelObject> object = winplat::KernelHandleObject(handle);
  // Thrown before Add, so a handle that cannot be polled leaves entries and waitables unchanged.
  if (!object || object->WaitDescriptor() < 0)
    throw OS_Error(Exception::IO_ERROR, "WaitObjectContainer: the handle cannot be waited on", "AddHandle", 6);
  Add(Kind::Event, callStack);
  m_waitables.push_back(Waitable{m_entries.size() - 1, object, object->WaitDescriptor(), POLLIN});
}

void WaitObjectContainer::AddReadFd(int fd, const CallStack& callStack) {
  Add(Kind::Read, callStack);
  // A plain descriptor has no event object, so Wait takes its readiness as final, with no TryTake.
  m_waitables.push_back(Waitable{m_entries.size() - 1, nullptr, fd, POLLIN});
}

void WaitObjectContainer::AddWriteFd(int fd, const CallStack& callStack) {
  Add(Kind::Write, callStack);
  m_waitables.push_back(Waitable{m_entries.size() - 1, nullptr, fd, POLLOUT});
}

void WaitObjectContainer::AddReadSocket(UINT_PTR socket, const CallStack& callStack) {
  AddReadFd(winplat::SocketDescriptor(socket), callStack);
}

void WaitObjectContainer::AddWriteSocket(UINT_PTR socket, const CallStack& callStack) {
  AddWriteFd(winplat::SocketDescriptor(socket), callStack);
}

const WaitObjectContainer::Entry* WaitObjectContainer::LastReady() const {
  return m_lastReady == SIZE_MAX ? nullptr : &m_entries[m_lastReady];
}

// Always returns true, so each ready path in Wait returns its result directly; the trace carries
// the entry count and "kind: label".
bool WaitObjectContainer::Ended(size_t entry) {
  m_lastReady = entry;
  if (m_tracer) {
    const Entry& e = m_entries[entry];
    m_tracer->Trace(static_cast<unsigned int>(m_entries.size()), std::string(KindWord(e.kind)) + ": " + e.label);
  }
  return true;
}

bool WaitObjectContainer::Wait(unsigned long milliseconds) {
  m_lastReady = SIZE_MAX;
  // A no-wait entry ends the wait before any poll, ahead of ready descriptors and a due wake-up.
  if (m_firstNoWait != SIZE_MAX) return Ended(m_firstNoWait);

  // 0xFFFFFFFF or more means no limit; the deadline is then never read.
  const bool forever = milliseconds >= 0xFFFFFFFFul;
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + std::chrono::milliseconds(forever ? 0 : milliseconds);
  std::vector<pollfd> fds;
  // Past the waitables' own descriptors: the feeds of their events, each with the
  // waitable it signals.
  std::vector<std::pair<size_t, std::shared_ptr<winplat::WaitFeed>>> feeds;

  // Rebuilt each round: one pollfd per waitable, then one per feed, so feed f sits at
  // fds[m_waitables.size() + f].
  for (;;) {
    fds.clear();
    feeds.clear();
    for (const Waitable& w : m_waitables) fds.push_back(pollfd{w.fd, w.events, 0});
    for (size_t i = 0; i < m_waitables.size(); ++i) {
      if (!m_waitables[i].event) continue;
      for (auto& feed : m_waitables[i].event->Feeds()) {
        pollfd fd{-1, 0, 0};
        // A feed with nothing to await gets no slot, which keeps feeds aligned with the tail of
        // fds.
        if (!feed->Awaited(&fd.fd, &fd.events)) continue;
        fds.push_back(fd);
        feeds.emplace_back(i, std::move(feed));
      }
    }
    const Clock::time_point now = Clock::now();
    const bool wakeUpDue = m_wakeUpEntry != SIZE_MAX && m_wakeUp <= now;
    // The end of this poll: the wake-up or the limit, whichever comes first.
    int timeout = -1;
    // Example: no wake-up, a 250 ms limit and 100 ms gone gives 150; a wake-up 30 ms away gives
    // 30. ceil turns a 0.4 ms rest into 1, not 0; with neither a wake-up nor a limit the timeout
    // stays -1.
    if (!wakeUpDue && (m_wakeUpEntry != SIZE_MAX || !forever)) {
      Clock::time_point until = m_wakeUpEntry != SIZE_MAX ? m_wakeUp : deadline;
      if (!forever && deadline < until) until = deadline;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
      timeout = left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
    }
    // A due wake-up still polls once without waiting, so ready descriptors win over it.
    if (wakeUpDue) timeout = 0;
    for (pollfd& fd : fds) fd.revents = 0;
    const int ready = poll(fds.data(), fds.size(), timeout);
    // On EINTR the round goes on to the checks below and then polls again.
    if (ready < 0 && errno != EINTR)
      throw OS_Error(Exception::IO_ERROR, "WaitObjectContainer: poll failed", "poll", errno);
    if (ready > 0) {
      // Feeds come first: a fired feed gets its revents, then the event must still be taken; if
      // another waiter took it, the next feed is tried.
      for (size_t f = 0; f < feeds.size(); ++f) {
        const short revents = fds[m_waitables.size() + f].revents;
        if (revents == 0) continue;
        feeds[f].second->Fire(revents);
        const Waitable& w = m_waitables[feeds[f].first];
        if (w.event->TryTake()) return Ended(w.entry);
      }
      for (size_t i = 0; i < m_waitables.size(); ++i) {
        if (fds[i].revents == 0) continue;
        const Waitable& w = m_waitables[i];
        // An event another waiter took first is not ready after all.
        if (w.event && !w.event->TryTake()) continue;
        return Ended(w.entry);
      }
    }
    // Checked after the poll, so a wake-up that fell due during it wins over the time-out.
    if (m_wakeUpEntry != SIZE_MAX && m_wakeUp <= Clock::now()) return Ended(m_wakeUpEntry);
    if (!forever && deadline <= Clock::now()) {
      if (m_tracer) m_tracer->Trace(static_cast<unsigned int>(m_entries.size()), "time-out");
      return false;
    }
  }
}

}  // namespace CryptoPP
