#pragma once
// The demo server's connections, each served on a thread of its own, at most
// a given number at once, of which those not yet logged in are bounded apart.

#include "SSH2/quassh/demo/startup_bound.h"
#include "netwait/socket.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace demo {

class ConnectionThreads {
 public:
  // Told by a connection once its user has logged in; later calls do nothing.
  using LoggedIn = std::function<void()>;
  // Serves one connection to its end; returns the line that tells how it
  // ended, which goes to standard error once the connection's place is free.
  using Serve = std::function<std::string(CryptoPP::Socket& connection, const LoggedIn& loggedIn)>;
  enum class Admission { kServed, kAllPlacesTaken, kTooManyStartups };

  ConnectionThreads(std::size_t limit, const StartupBound& startups, Serve serve);
  // Waits for every connection's end.
  ~ConnectionThreads();
  ConnectionThreads(const ConnectionThreads&) = delete;
  ConnectionThreads& operator=(const ConnectionThreads&) = delete;

  // Serves the connection on a new thread, unless `limit` are served already
  // or the startup bound drops it: then the reason, and the connection stays
  // the caller's. A thread that cannot start raises std::system_error; the
  // connection is closed.
  Admission Start(std::unique_ptr<CryptoPP::Socket>& connection);
  // Waits until no connection is served.
  void WaitAll();
  std::size_t Limit() const { return m_limit; }

 private:
  struct Worker {
    std::thread thread;
    bool loggedIn = false;
    bool done = false;
  };
  void Run(std::list<Worker>::iterator worker, std::unique_ptr<CryptoPP::Socket> connection);
  void MarkLoggedIn(std::list<Worker>::iterator worker);
  // Joins the threads whose connections have ended.
  void JoinEnded();

  const std::size_t m_limit;
  const StartupBound m_startups;
  const Serve m_serve;
  std::mutex m_mutex;
  std::condition_variable m_ended;
  std::list<Worker> m_workers;
  std::size_t m_serving = 0;
  std::size_t m_waiting = 0;  // of m_serving, not yet logged in
  std::minstd_rand m_random{std::random_device{}()};
};

}  // namespace demo
