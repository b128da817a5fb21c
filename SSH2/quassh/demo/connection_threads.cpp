#include "SSH2/quassh/demo/connection_threads.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <utility>

namespace demo {

ConnectionThreads::ConnectionThreads(std::size_t limit, const StartupBound& startups, Serve serve)
    : m_limit(limit), m_startups(startups), m_serve(std::move(serve)) {}

ConnectionThreads::~ConnectionThreads() { WaitAll(); }

ConnectionThreads::Admission ConnectionThreads::Start(std::unique_ptr<CryptoPP::Socket>& connection) {
  JoinEnded();
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (m_serving >= m_limit) return Admission::kAllPlacesTaken;
  const std::uint32_t drop = m_startups.DropPercent(m_waiting);
  if (drop != 0 && std::uniform_int_distribution<std::uint32_t>(0, 99)(m_random) < drop)
    return Admission::kTooManyStartups;
  const auto worker = m_workers.emplace(m_workers.end());
  try {
    worker->thread = std::thread(&ConnectionThreads::Run, this, worker, std::move(connection));
  } catch (...) {
    m_workers.erase(worker);
    throw;
  }
  ++m_serving;
  ++m_waiting;
  return Admission::kServed;
}

void ConnectionThreads::MarkLoggedIn(std::list<Worker>::iterator worker) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (worker->loggedIn) return;
  worker->loggedIn = true;
  --m_waiting;
}

void ConnectionThreads::Run(std::list<Worker>::iterator worker, std::unique_ptr<CryptoPP::Socket> connection) {
  std::string ended;
  try {
    ended = m_serve(*connection, [this, worker] { MarkLoggedIn(worker); });
  } catch (const std::exception& e) {
    ended = std::string("connection failed: ") + e.what();
  } catch (...) {
    ended = "connection failed";
  }
  connection.reset();
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    --m_serving;
    if (!worker->loggedIn) --m_waiting;
    worker->done = true;
  }
  // Told once the place is free: whoever reads it may connect again.
  if (!ended.empty()) std::fprintf(stderr, "%s\n", ended.c_str());
  m_ended.notify_all();
}

void ConnectionThreads::JoinEnded() {
  std::list<Worker> ended;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (auto w = m_workers.begin(); w != m_workers.end();) {
      const auto next = std::next(w);
      if (w->done) ended.splice(ended.end(), m_workers, w);
      w = next;
    }
  }
  for (Worker& w : ended) w.thread.join();
}

void ConnectionThreads::WaitAll() {
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ended.wait(lock, [this] { return m_serving == 0; });
  }
  JoinEnded();
}

}  // namespace demo
