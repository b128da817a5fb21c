#pragma once
// A plain TCP connection to a server on 127.0.0.1, which a test reads and
// writes byte by byte: SSH's version line and clear packets seen as they are.

#include <cstddef>
#include <string>

namespace demotest {

class RawConnection {
 public:
  // std::runtime_error when nothing takes the connection.
  explicit RawConnection(int port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // All of it, else std::runtime_error.
  void Send(const std::string& bytes) const;
  // n bytes, fewer when the peer closes or `seconds` pass first.
  std::string Receive(std::size_t n, double seconds = 20);
  // Through the first CR LF; each byte waited for up to `seconds`.
  std::string ReceiveLine(double seconds = 20);
  // The payload of one clear packet; "" when the peer closed first.
  std::string ReceivePacket();
  // Whether the peer closes within `seconds`, with nothing more sent.
  bool ClosedWithin(double seconds);
  // Whether the connection ended by a reset rather than an orderly close.
  bool WasReset() const { return m_reset; }

 private:
  int m_fd;
  std::string m_buffer;
  bool m_closed = false;
  bool m_reset = false;
};

}  // namespace demotest
