// The demo server, and so the engine's event loop, seen over a raw socket:
// the version line, clear DISCONNECTs, the time-outs.
#include "SSH2/quassh/demo/peers/demo_peers.h"
#include "SSH2/quassh/demo/peers/raw_connection.h"

#include "testing/hex.h"

#include <gtest/gtest.h>

#include <chrono>

namespace demotest {
namespace raw_socket_tests {
namespace {

using Clock = std::chrono::steady_clock;

// Encodes an SSH string as a 4-byte big-endian length followed by the bytes. "en" becomes 00 00 00
// 02 'e' 'n'.
std::string Str(const std::string& text) {
  const auto n = static_cast<std::uint32_t>(text.size());
  return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                     static_cast<char>(n)} +
         text;
}

// Builds a DISCONNECT payload. The literal needs its explicit length 4 because of its NUL bytes:
// it holds message number 1 and the three high zero bytes of the reason, and the reason byte
// completes the uint32. The description and the "en" language tag follow.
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
    // With --max-connections 1 the server exits after this connection, which the Wait below relies
    // on.
    DemoServer server(dir, "server", {"--version-text", "raw test", "--max-connections", "1"});
    RawConnection connection(server.Port());
    EXPECT_EQ(connection.ReceiveLine(), "SSH-2.0-2.40 quassh: raw test\r\n");
    connection.Send(c.sent);
    // Comparing in hex shows a mismatch byte by byte.
    EXPECT_EQ(qtest::Hex(connection.ReceivePacket()), qtest::Hex(c.disconnect));
    EXPECT_TRUE(connection.ClosedWithin(kWaitLimit));
    EXPECT_EQ(server.GetProcess().Wait(kWaitLimit), 0);
    EXPECT_NE(server.Errors().find("connection ended: SSH::CauseToDisconnect"), std::string::npos) << server.Errors();
  }
}

TEST(RawSocket, SilentPeerIsNotResponding) {
  const qtest::TempDir dir("raw");
  DemoServer server(dir, "server", {"--response-timeout", "1", "--max-connections", "1", "--test-version"});
  RawConnection connection(server.Port());
  const auto start = Clock::now();
  EXPECT_EQ(connection.ReceiveLine(), "SSH-2.0-9.99 quassh: demo server\r\n");
  EXPECT_TRUE(connection.ClosedWithin(kWaitLimit));
  // 900 ms rather than a full second leaves room for timer granularity against the 1-second
  // response timeout.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_NE(server.WaitForEnd(kWaitLimit).find("connection ended: SSH::RemoteNotResponding; disconnect: none"),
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
  // 0x14 is message 20, KEXINIT, which the server sends before any DISCONNECT.
  EXPECT_EQ(connection.ReceivePacket().substr(0, 1), "\x14");  // KEXINIT
  EXPECT_EQ(qtest::Hex(connection.ReceivePacket()), qtest::Hex(Disconnect(11, "authentication timed out")));
  const auto elapsed = Clock::now() - start;
  // The lower bound sits just under the 2-second auth timeout, and the upper bound allows for a
  // slow machine.
  EXPECT_GE(elapsed, std::chrono::milliseconds(1900));
  EXPECT_LT(elapsed, std::chrono::seconds(15));
  EXPECT_TRUE(connection.ClosedWithin(kWaitLimit));
  EXPECT_NE(server.WaitForEnd(kWaitLimit).find("disconnect: sent 11 \"authentication timed out\" en"),
            std::string::npos)
      << server.Errors();
}

}  // namespace
}  // namespace raw_socket_tests
}  // namespace demotest
