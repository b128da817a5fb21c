#pragma once
// The demo server's connections, each served on a thread of its own, at most
// a given number at once.

#include "netwait/socket.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace demo {

class ConnectionThreads {
 public:
  // Serves one connection to its end; returns the line that tells how it
  // ended, which goes to standard error once the connection's place is free.
  using Serve = std::function<std::string(CryptoPP::Socket& connection)>;

  ConnectionThreads(std::size_t limit, Serve serve);
  // Waits for every connection's end.
  ~ConnectionThreads();
  ConnectionThreads(const ConnectionThreads&) = delete;
  ConnectionThreads& operator=(const ConnectionThreads&) = delete;

  // Serves the connection on a new thread, unless `limit` are served already:
  // then false, and the connection stays the caller's. A thread that cannot
  // start raises std::system_error; the connection is closed.
  bool Start(std::unique_ptr<CryptoPP::Socket>& connection);
  // Waits until no connection is served.
  void WaitAll();
  std::size_t Limit() const { return m_limit; }

 private:
  struct Worker {
    std::thread thread;
    bool done = false;
  };
  void Run(std::list<Worker>::iterator worker, std::unique_ptr<CryptoPP::Socket> connection);
  // Joins the threads whose connections have ended.
  void JoinEnded();

  const std::size_t m_limit;
  const Serve m_serve;
  std::mutex m_mutex;
  std::condition_variable m_ended;
  std::list<Worker> m_workers;
  std::size_t m_serving = 0;
};

}  // namespace demo
