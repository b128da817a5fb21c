// Feeds of waitable objects: descriptors whose readiness signals the object.
#include <poll.h>

#include <algorithm>

#include "winplat/handles.h"

namespace winplat {

// Feeds are held weakly, so the object never keeps one alive; adding a feed already held does
// nothing.
void KernelObject::AddFeed(const std::shared_ptr<WaitFeed>& feed) {
  std::lock_guard<std::mutex> guard(m_feedLock);
  for (const auto& held : m_feeds)
    if (held.lock() == feed) return;
  m_feeds.push_back(feed);
}

// Expired entries are dropped along with the one removed.
void KernelObject::RemoveFeed(const WaitFeed* feed) {
  std::lock_guard<std::mutex> guard(m_feedLock);
  std::erase_if(m_feeds, [feed](const std::weak_ptr<WaitFeed>& held) {
    auto live = held.lock();
    return !live || live.get() == feed;
  });
}

// Prunes expired entries and returns strong references, so the caller can use the feeds after the
// lock is released.
std::vector<std::shared_ptr<WaitFeed>> KernelObject::Feeds() {
  std::lock_guard<std::mutex> guard(m_feedLock);
  std::vector<std::shared_ptr<WaitFeed>> out;
  std::erase_if(m_feeds, [](const std::weak_ptr<WaitFeed>& held) { return held.expired(); });
  for (const auto& held : m_feeds)
    if (auto live = held.lock()) out.push_back(std::move(live));
  return out;
}

void KernelObject::PollFeeds() {
  for (const auto& feed : Feeds()) {
    pollfd fd{-1, 0, 0};
    // A feed with nothing to wait on is skipped; the zero timeout makes poll report only readiness
    // that exists now, and Fire receives the returned events.
    if (!feed->Awaited(&fd.fd, &fd.events)) continue;
    if (poll(&fd, 1, 0) > 0 && fd.revents != 0) feed->Fire(fd.revents);
  }
}

}  // namespace winplat
