// SocketSink with the event loop's settings: small blocking puts wait for a flush,
// so one pass's messages leave together.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "netwait/socket_sink.h"
#include "platform/ws2/tests/loopback.h"
#include "win/winsock.h"

namespace sink_holding_test {

namespace {

using CryptoPP::byte;

// What has arrived at the socket once `expected` bytes have (or a busy machine's time
// limit has passed); when none are expected, after a moment.
std::string Arrived(SOCKET s, size_t expected) {
  ULONG on = 1;
  ioctlsocket(s, FIONBIO, &on);
  if (expected == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    for (int n; (n = recv(s, buffer, sizeof buffer, 0)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
    if (bytes.size() >= expected || std::chrono::steady_clock::now() >= end) return bytes;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(NetSink, BlockingPutsBelowTheBoundsWaitForAFlush) {
  ws2test::Started started;
  ws2test::Pair pair;
  CryptoPP::SocketSink sink(pair.client, 4 << 20, 32 * 1024);
  const std::string piece(1000, 'p');
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(sink.Put2(reinterpret_cast<const byte*>(piece.data()), piece.size(), 0, true), 0u);
  EXPECT_EQ(sink.GetCurrentBufferSize(), 5000u);
  EXPECT_EQ(Arrived(pair.server, 0), "");
  EXPECT_FALSE(sink.Flush(false, -1, false));
  EXPECT_EQ(sink.GetCurrentBufferSize(), 0u);
  EXPECT_EQ(Arrived(pair.server, 5000), std::string(5000, 'p'));
  // Past the auto-flush bound a put sends at once.
  const std::string large(40 * 1024, 'l');
  ASSERT_EQ(sink.Put2(reinterpret_cast<const byte*>(large.data()), large.size(), 0, true), 0u);
  EXPECT_EQ(Arrived(pair.server, large.size()), large);
}

}  // namespace

}  // namespace sink_holding_test
