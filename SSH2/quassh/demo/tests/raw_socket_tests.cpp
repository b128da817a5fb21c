// The demo server, and so the engine's event loop, seen over a raw socket:
// the version line, clear DISCONNECTs, the time-outs.
#include "SSH2/quassh/demo/peers/demo_peers.h"

#include "testing/hex.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace demotest {
namespace {

using Clock = std::chrono::steady_clock;

// A plain TCP connection to the server.
class RawConnection {
 public:
  explicit RawConnection(int port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot connect to port " + std::to_string(port));
  }
  ~RawConnection() { ::close(m_fd); }

  void Send(const std::string& bytes) const {
    ASSERT_EQ(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // n bytes, fewer when the peer closes or `seconds` pass first.
  std::string Receive(std::size_t n, double seconds = 20) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (m_buffer.size() < n && !m_closed && Clock::now() < end) {
      pollfd ready{m_fd, POLLIN, 0};
      if (::poll(&ready, 1, 50) <= 0) continue;
      char bytes[4096];
      const ssize_t got = ::recv(m_fd, bytes, sizeof bytes, 0);
      if (got <= 0) {
        m_closed = true;
      } else {
        m_buffer.append(bytes, static_cast<std::size_t>(got));
      }
    }
    const std::string taken = m_buffer.substr(0, n);
    m_buffer.erase(0, taken.size());
    return taken;
  }
  // Through the first CR LF.
  std::string ReceiveLine() {
    std::string line;
    while (line.size() < 2 || line.substr(line.size() - 2) != "\r\n") {
      const std::string byte = Receive(1);
      if (byte.empty()) break;
      line += byte;
    }
    return line;
  }
  // The payload of one clear packet; "" when the peer closed first.
  std::string ReceivePacket() {
    const std::string header = Receive(5);
    if (header.size() < 5) return "";
    const std::uint32_t length = static_cast<std::uint8_t>(header[0]) << 24 |
                                 static_cast<std::uint8_t>(header[1]) << 16 |
                                 static_cast<std::uint8_t>(header[2]) << 8 | static_cast<std::uint8_t>(header[3]);
    const std::string rest = Receive(length - 1);
    return rest.substr(0, length - 1 - static_cast<std::uint8_t>(header[4]));
  }
  // Whether the peer closes within `seconds`, with nothing more sent.
  bool ClosedWithin(double seconds) {
    const std::string more = Receive(1, seconds);
    return more.empty() && m_closed;
  }

 private:
  int m_fd;
  std::string m_buffer;
  bool m_closed = false;
};

std::string Str(const std::string& text) {
  const auto n = static_cast<std::uint32_t>(text.size());
  return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                     static_cast<char>(n)} +
         text;
}

std::string Disconnect(std::uint8_t reason, const std::string& text) {
  return std::string("\x01\0\0\0", 4) + static_cast<char>(reason) + Str(text) + Str("en");
}

TEST(RawSocket, VersionLineAndRefusedVersions) {
  const struct {
    const char* name;
    std::string sent;
    std::string disconnect;
  } cases[] = {
      {"a version line too long", std::string(300, 'A'), Disconnect(2, "version info line too long")},
      {"protocol 1.5", "SSH-1.5-test\r\n", Disconnect(2, "protocol version not supported")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qtest::TempDir dir("raw");
    DemoServer server(dir, "server", {"--version-text", "raw test", "--max-connections", "1"});
    RawConnection connection(server.Port());
    EXPECT_EQ(connection.ReceiveLine(), "SSH-2.0-2.40 quassh: raw test\r\n");
    connection.Send(c.sent);
    EXPECT_EQ(qtest::Hex(connection.ReceivePacket()), qtest::Hex(c.disconnect));
    EXPECT_TRUE(connection.ClosedWithin(10));
    EXPECT_EQ(server.GetProcess().Wait(20), 0);
    EXPECT_NE(server.Errors().find("connection ended: SSH::CauseToDisconnect"), std::string::npos) << server.Errors();
  }
}

TEST(RawSocket, SilentPeerIsNotResponding) {
  const qtest::TempDir dir("raw");
  DemoServer server(dir, "server", {"--response-timeout", "1", "--max-connections", "1", "--test-version"});
  RawConnection connection(server.Port());
  const auto start = Clock::now();
  EXPECT_EQ(connection.ReceiveLine(), "SSH-2.0-9.99 quassh: demo server\r\n");
  EXPECT_TRUE(connection.ClosedWithin(20));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_NE(server.WaitForEnd(10).find("connection ended: SSH::RemoteNotResponding; disconnect: none"),
            std::string::npos)
      << server.Errors();
}

// A client that sends its version and nothing else is shown out once the
// authentication time is up; the DISCONNECT is still in the clear.
TEST(RawSocket, AuthenticationTimesOut) {
  const qtest::TempDir dir("raw");
  DemoServer server(dir, "server", {"--auth-timeout", "2", "--max-connections", "1"});
  RawConnection connection(server.Port());
  const auto start = Clock::now();
  connection.ReceiveLine();
  connection.Send("SSH-2.0-raw_client\r\n");
  EXPECT_EQ(connection.ReceivePacket().substr(0, 1), "\x14");  // KEXINIT
  EXPECT_EQ(qtest::Hex(connection.ReceivePacket()), qtest::Hex(Disconnect(11, "authentication timed out")));
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(1900));
  EXPECT_LT(elapsed, std::chrono::seconds(15));
  EXPECT_TRUE(connection.ClosedWithin(10));
  EXPECT_NE(server.WaitForEnd(10).find("disconnect: sent 11 \"authentication timed out\" en"), std::string::npos)
      << server.Errors();
}

}  // namespace
}  // namespace demotest
