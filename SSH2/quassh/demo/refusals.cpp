/*
 * Keeps turned-away connections until the client closes, the socket fails, or kLinger passes. Add
 * sends the refusal line without blocking and shuts down the sending side. The server loop calls
 * GetWaitObjects before each wait and Process after it. Process drains each kept socket and drops
 * the finished or due ones, and destroying the unique_ptr closes each socket.
 */
#include "SSH2/quassh/demo/refusals.h"

#include <algorithm>

namespace demo {

namespace {

// How long a refused client may take to close.
const auto kLinger = std::chrono::seconds(5);

}  // namespace

void Refusals::Add(std::unique_ptr<CryptoPP::Socket> connection, const std::string& text) {
  const std::string line = text + "\r\n";
  try {
    ULONG on = 1;
    // Non-blocking mode comes first, so neither Send nor a later Drain can stall the server's
    // loop.
    connection->IOCtl(FIONBIO, &on);
    connection->Send(reinterpret_cast<const CryptoPP::byte*>(line.data()), line.size());
    connection->ShutDown(SD_SEND);
  } catch (const CryptoPP::Socket::Err&) {
    return;  // closed with the object
  }
  // At the cap, the connection is destroyed on return and so closed right after its line.
  if (m_kept.size() >= kMostKept) return;
  m_kept.push_back(Kept{std::move(connection), Clock::now() + kLinger});
}

void Refusals::GetWaitObjects(CryptoPP::WaitObjectContainer& container, const CryptoPP::CallStack& callStack) const {
  if (m_kept.empty()) return;
  const CryptoPP::CallStack here("Refusals::GetWaitObjects()", &callStack);
  Clock::time_point first = Clock::time_point::max();
  for (const Kept& kept : m_kept) {
    container.AddReadSocket(kept.connection->GetSocket(), here);
    first = std::min(first, kept.due);
  }
  // A connection due in 1.5 s schedules a wake-up in 1500 ms; one already past due gives 0, so the
  // loop wakes at once.
  const auto left = std::chrono::duration<double, std::milli>(first - Clock::now()).count();
  container.ScheduleEvent(std::max(left, 0.0), here);
}

void Refusals::Process() {
  const Clock::time_point now = Clock::now();
  // Drain runs before the due check, so a due connection is still read once before it is closed.
  m_kept.erase(std::remove_if(m_kept.begin(), m_kept.end(),
                              [now](Kept& kept) { return !Drain(*kept.connection) || kept.due <= now; }),
               m_kept.end());
}

bool Refusals::Drain(CryptoPP::Socket& connection) {
  CryptoPP::byte buffer[4096];
  try {
    // A client that never stops sending is closed when due.
    for (int reads = 0; reads < 16; ++reads)
      if (connection.Receive(buffer, sizeof buffer) == 0) return false;  // the client closed
    return true;
  } catch (const CryptoPP::Socket::Err& e) {
    // Would-block means nothing more is waiting, so the connection is kept; any other error drops
    // it.
    return e.GetErrorCode() == WSAEWOULDBLOCK;
  }
}

}  // namespace demo
