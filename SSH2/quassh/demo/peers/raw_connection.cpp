#include "SSH2/quassh/demo/peers/raw_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>

namespace demotest {

using Clock = std::chrono::steady_clock;

RawConnection::RawConnection(int port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The socket is closed here because the destructor does not run when the constructor throws.
  if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (m_fd >= 0) ::close(m_fd);
    throw std::runtime_error("cannot connect to port " + std::to_string(port));
  }
}

RawConnection::~RawConnection() { ::close(m_fd); }

void RawConnection::Send(const std::string& bytes) const {
  // MSG_NOSIGNAL turns writing to a closed peer into an error return instead of SIGPIPE, and a
  // partial send also counts as a failure.
  if (::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("cannot send " + std::to_string(bytes.size()) + " bytes");
}

// On a timeout or close, this returns whatever is buffered, up to n bytes; bytes beyond n stay
// buffered for the next call.
std::string RawConnection::Receive(std::size_t n, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (m_buffer.size() < n && !m_closed && Clock::now() < end) {
    pollfd ready{m_fd, POLLIN, 0};
    // A poll timeout or an interrupted poll loops back to check the deadline again.
    if (::poll(&ready, 1, 50) <= 0) continue;
    char bytes[4096];
    const ssize_t got = ::recv(m_fd, bytes, sizeof bytes, 0);
    if (got <= 0) {
      m_closed = true;
      m_reset = got < 0 && errno == ECONNRESET;
    } else {
      m_buffer.append(bytes, static_cast<std::size_t>(got));
    }
  }
  const std::string taken = m_buffer.substr(0, n);
  m_buffer.erase(0, taken.size());
  return taken;
}

std::string RawConnection::ReceiveLine(double seconds) {
  std::string line;
  // Asks for one byte at a time so the line ends exactly at CR LF; on a timeout or close the
  // partial line is returned.
  while (line.size() < 2 || line.substr(line.size() - 2) != "\r\n") {
    const std::string byte = Receive(1, seconds);
    if (byte.empty()) break;
    line += byte;
  }
  return line;
}

std::string RawConnection::ReceivePacket() {
  const std::string header = Receive(5);
  if (header.size() < 5) return "";
  // Bytes 0 to 3 hold the big-endian packet length and byte 4 the padding length. For length 12
  // with padding 4, this reads 11 bytes and returns the first 7. No MAC is read, which suits clear
  // packets only.
  const std::uint32_t length = static_cast<std::uint8_t>(header[0]) << 24 | static_cast<std::uint8_t>(header[1]) << 16 |
                               static_cast<std::uint8_t>(header[2]) << 8 | static_cast<std::uint8_t>(header[3]);
  const std::string rest = Receive(length - 1);
  return rest.substr(0, length - 1 - static_cast<std::uint8_t>(header[4]));
}

bool RawConnection::ClosedWithin(double seconds) {
  // A byte that arrives makes the result false and is consumed.
  const std::string more = Receive(1, seconds);
  return more.empty() && m_closed;
}

}  // namespace demotest
