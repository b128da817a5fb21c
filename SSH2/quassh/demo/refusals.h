#pragma once
// Connections the demo server turns away. Each is told why in one line and
// its sending side is closed at once; what the client has sent or still
// sends (its version line, say) is then read and dropped until it closes
// too, for a few seconds at most. So the client reads the line and an
// orderly close, not a reset that would take the line with it. Beyond
// kMostKept at once a connection is closed right after its line: a client
// that has sent something the server did not read may then see a reset.

#include "netwait/socket.h"
#include "netwait/wait_objects.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace demo {

class Refusals {
 public:
  static constexpr std::size_t kMostKept = 256;

  // Sends text and CR LF, ends the sending and keeps the connection; with
  // too many kept already, closes it at once. Never throws for the socket.
  void Add(std::unique_ptr<CryptoPP::Socket> connection, const std::string& text);
  // Each connection kept, readable, and a wake-up when the first is due.
  void GetWaitObjects(CryptoPP::WaitObjectContainer& container, const CryptoPP::CallStack& callStack) const;
  // Drops what the clients sent; closes the connections that the client
  // closed, that failed, or that are due.
  void Process();
  std::size_t Count() const { return m_kept.size(); }

 private:
  using Clock = std::chrono::steady_clock;
  struct Kept {
    std::unique_ptr<CryptoPP::Socket> connection;
    Clock::time_point due;
  };
  // Whether the connection is still to be kept after reading what it holds.
  static bool Drain(CryptoPP::Socket& connection);

  std::vector<Kept> m_kept;
};

}  // namespace demo
