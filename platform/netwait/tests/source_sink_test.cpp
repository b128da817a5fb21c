// SocketSource and SocketSink over loopback connections.
#include <gtest/gtest.h>

#include <cryptopp/filters.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "netwait/socket_sink.h"
#include "netwait/socket_source.h"
#include "netwait/wait_objects.h"
#include "platform/ws2/tests/loopback.h"
#include "win/winsock.h"

namespace source_sink_test {

namespace {

using CryptoPP::byte;
using CryptoPP::CallStack;
using CryptoPP::SocketSink;
using CryptoPP::SocketSource;
using CryptoPP::WaitObjectContainer;
using Clock = std::chrono::steady_clock;

// The longest a call that must not wait (or only for its own limit, well below) may
// take on a busy machine; one that waits for its peer would never return.
const long long kPrompt = 10000;

// Elapsed wall time in whole milliseconds, from a steady clock that is not affected by changes to
// the system clock.
long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The same seed always gives the same bytes, so a failing case repeats exactly.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

const byte* Bytes(const std::string& s) { return reinterpret_cast<const byte*>(s.data()); }

// Reads a socket until the peer's end, in a thread of its own, after a delay, or once
// `go` is set (at most 30 seconds on).
struct Reader {
  std::string received;
  std::thread thread;
  // When go is given, the reader polls it every 5 ms for at most 6000 rounds, about 30 seconds;
  // otherwise it sleeps delayMs. It then reads until recv returns 0 or fails.
  Reader(SOCKET s, int delayMs, const std::atomic<bool>* go = nullptr) {
    thread = std::thread([this, s, delayMs, go] {
      if (go) {
        for (int i = 0; i < 6000 && !go->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      }
      char buffer[65536];
      for (int n; (n = recv(s, buffer, sizeof buffer, 0)) > 0;) received.append(buffer, static_cast<size_t>(n));
    });
  }
  // Joining here keeps the thread from outliving received and the socket it reads. Destroying a
  // joinable std::thread would also end the program.
  ~Reader() {
    if (thread.joinable()) thread.join();
  }
  std::string Join() {
    thread.join();
    return received;
  }
};

// Waits for the sink's socket to take more.
void WaitForSink(SocketSink& sink) {
  // Waits up to 2 seconds for the objects the sink asks for. A sink with nothing to send adds
  // none, and the wait just runs out its time.
  WaitObjectContainer container;
  sink.GetWaitObjects(container, CallStack("test", nullptr));
  container.Wait(2000);
}

std::vector<std::string> Labels(const WaitObjectContainer& container) {
  std::vector<std::string> labels;
  for (const auto& e : container.Entries()) labels.push_back(e.label);
  return labels;
}

// Covers partial pumps, a delimiter, the bytes left held after the delimiter, pumps that find
// nothing, and the peer's end.
TEST(NetSource, PumpsWhatArrivedAndEndsAtThePeersClose) {
  ws2test::Started started;
  ws2test::Pair pair;
  std::string out;
  SocketSource source(pair.server, new CryptoPP::StringSink(out));
  const std::string sent = "line one\nline two\nrest";
  ASSERT_EQ(send(pair.client, sent.data(), static_cast<int>(sent.size()), 0), static_cast<int>(sent.size()));

  WaitObjectContainer container;
  source.GetWaitObjects(container, CallStack("test", nullptr));
  EXPECT_EQ(Labels(container), std::vector<std::string>{"SocketSource::GetWaitObjects() - receive"});
  EXPECT_TRUE(container.Wait(5000));
  // A 5-byte limit with no time allowance hands on exactly "line " and leaves the rest of the line
  // held.
  EXPECT_EQ(source.GeneralPump(5, 0), 5u);
  EXPECT_EQ(out, "line ");
  EXPECT_EQ(source.PumpLine(), 4u);
  EXPECT_EQ(out, "line one\n");
  // The bytes after the delimiter were received: they are held, so a wait returns.
  container.Clear();
  source.GetWaitObjects(container, CallStack("test", nullptr));
  EXPECT_EQ(Labels(container), std::vector<std::string>{"SocketSource::GetWaitObjects() - bytes held"});
  // The first 9 bytes, "line one\n", are already out, so 22 - 9 = 13 remain, and all of them are
  // held or waiting in the socket.
  EXPECT_EQ(source.GeneralPump(CryptoPP::LWORD_MAX, 0), sent.size() - 9);
  EXPECT_EQ(out, sent);

  Clock::time_point start = Clock::now();
  // With nothing arriving, a pump with no time allowance returns at once; with 60 ms it waits out
  // its limit (55 ms leaves room for timer granularity).
  EXPECT_EQ(source.GeneralPump(100, 0), 0u);
  EXPECT_LT(MillisecondsSince(start), kPrompt);
  start = Clock::now();
  EXPECT_EQ(source.GeneralPump(100, 60), 0u);
  EXPECT_GE(MillisecondsSince(start), 55);
  EXPECT_FALSE(source.SourceExhausted());

  ASSERT_EQ(shutdown(pair.client, SD_SEND), 0);
  start = Clock::now();
  // The peer's end makes the next receive return 0, so the pump returns long before its 60-second
  // limit.
  EXPECT_EQ(source.GeneralPump(100, 60000), 0u);
  EXPECT_LT(MillisecondsSince(start), kPrompt);
  EXPECT_TRUE(source.SourceExhausted());
  container.Clear();
  source.GetWaitObjects(container, CallStack("test", nullptr));
  // Once the end has arrived and nothing is held, the source adds no wait object at all.
  EXPECT_TRUE(container.Entries().empty());
}

TEST(NetSource, PumpAllReadsToThePeersEnd) {
  ws2test::Started started;
  ws2test::Pair pair;
  const std::string data = RandomBytes(300000, 7);
  // The writer runs in its own thread, because 300000 bytes may be more than the socket buffers
  // take before the source starts reading.
  std::thread writer([&] {
    send(pair.client, data.data(), static_cast<int>(data.size()), 0);
    shutdown(pair.client, SD_SEND);
  });
  std::string out;
  SocketSource source(pair.server, new CryptoPP::StringSink(out));
  source.PumpAll();
  writer.join();
  EXPECT_TRUE(source.SourceExhausted());
  EXPECT_EQ(out, data);
}

// Each case streams data through a sink in pieces and checks that every byte arrives in order
// before the peer's end. It also checks whether the sink had to report itself blocked.
TEST(NetSink, EveryByteArrivesBeforeItsEnd) {
  ws2test::Started started;
  struct Case {
    const char* what;
    size_t maxBuffer, autoFlushBound, piece;
    bool blocking;
    // The sink reports itself blocked at least once: the data is more than its maximum
    // and the socket's buffers (a few MiB on loopback) take; the reader starts only
    // then.
    bool mustBlock;
    size_t size;
  } cases[] = {
      {"no buffer, small pieces", 0, 16 * 1024, 10000, false, true, 16 << 20},
      {"the loop's settings, one large piece", 4 << 20, 32 * 1024, 16 << 20, false, true, 16 << 20},
      {"blocking puts", 0, 16 * 1024, 100000, true, false, 4 << 20},
  };
  for (const Case& c : cases) {
    ws2test::Pair pair;
    const std::string data = RandomBytes(c.size, 11);
    std::atomic<bool> go{false};
    Reader reader(pair.server, 200, c.mustBlock ? &go : nullptr);
    SocketSink sink(pair.client, c.maxBuffer, c.autoFlushBound);
    int blocked = 0;
    for (size_t at = 0; at < data.size(); at += c.piece) {
      const size_t n = std::min(c.piece, data.size() - at);
      // A blocked put has taken the bytes; offering the same bytes again does not repeat them.
      while (sink.Put2(Bytes(data) + at, n, 0, c.blocking) != 0) {
        ++blocked;
        go = true;
        EXPECT_GT(sink.GetCurrentBufferSize(), c.maxBuffer);
        WaitForSink(sink);
      }
    }
    while (sink.MessageEnd(-1, c.blocking)) WaitForSink(sink);
    while (sink.EofPending() || sink.GetCurrentBufferSize() > 0) {
      WaitForSink(sink);
      sink.Flush(false, -1, false);
    }
    // Compares as a bool so that a failure does not print up to 16 MiB of random bytes.
    EXPECT_EQ(reader.Join() == data, true) << c.what;
    EXPECT_EQ(blocked > 0, c.mustBlock) << c.what;
  }
}

// A 64 MiB maximum means the 16 MiB put is never reported blocked. The peer never reads, so part
// of the data stays held once the loopback buffers are full.
TEST(NetSink, TimedFlushToAPeerThatNeverReadsReturnsByItsLimit) {
  ws2test::Started started;
  ws2test::Pair pair;
  SocketSink sink(pair.client, 64 * 1024 * 1024, 32 * 1024);
  const std::string data = RandomBytes(16 * 1024 * 1024, 3);
  ASSERT_EQ(sink.Put2(Bytes(data), data.size(), 0, false), 0u);
  ASSERT_GT(sink.GetCurrentBufferSize(), 0u);
  WaitObjectContainer container;
  sink.GetWaitObjects(container, CallStack("test", nullptr));
  EXPECT_EQ(Labels(container), std::vector<std::string>{"SocketSink::GetWaitObjects() - send"});

  Clock::time_point start = Clock::now();
  // TimedFlush must use up its 300 ms (290 ms allows for timer granularity) and still return; it
  // must not wait for a peer that never reads.
  sink.TimedFlush(300);
  const long long took = MillisecondsSince(start);
  EXPECT_GE(took, 290);
  EXPECT_LT(took, kPrompt);
  EXPECT_GT(sink.GetCurrentBufferSize(), 0u);
  start = Clock::now();
  EXPECT_TRUE(sink.Flush(true, -1, false));  // a hard flush that could not finish
  EXPECT_FALSE(sink.Flush(false, -1, false));
  EXPECT_LT(MillisecondsSince(start), kPrompt);
}

// A reset connection must surface as an Err from send with code 10054.
TEST(NetSink, SendingToAResetPeerRaisesErr10054) {
  ws2test::Started started;
  ws2test::Pair pair;
  SocketSink sink(pair.client);
  const std::string unread = "left unread";
  ASSERT_EQ(sink.Put2(Bytes(unread), unread.size(), 0, true), 0u);
  // The short sleep lets the first bytes reach the server, so that closing it with bytes unread
  // resets the connection instead of closing it gracefully.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  closesocket(pair.server);  // with bytes unread: the connection is reset
  const std::string chunk = RandomBytes(65536, 5);
  try {
    // The reset may be reported on a later send, not the first, so up to 500 puts of 64 KiB are
    // tried.
    for (int i = 0; i < 500; ++i) {
      sink.Put2(Bytes(chunk), chunk.size(), 0, true);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "every send went through";
  } catch (const CryptoPP::Socket::Err& e) {
    EXPECT_EQ(e.GetOperation(), "send");
    EXPECT_EQ(e.GetErrorCode(), 10054);
  }
}

// With nothing held, the message end shuts down the sending side at once. Any later put fails with
// WSAESHUTDOWN.
TEST(NetSink, NothingAfterItsEnd) {
  ws2test::Started started;
  ws2test::Pair pair;
  SocketSink sink(pair.client);
  WaitObjectContainer container;
  sink.GetWaitObjects(container, CallStack("test", nullptr));
  EXPECT_TRUE(container.Entries().empty());
  EXPECT_EQ(sink.MessageEnd(-1, false), false);
  EXPECT_FALSE(sink.EofPending());
  char b;
  EXPECT_EQ(recv(pair.server, &b, 1, 0), 0);  // the end of output went at once
  try {
    sink.Put2(reinterpret_cast<const byte*>("late"), 4, 0, false);
    ADD_FAILURE() << "a put after the end went through";
  } catch (const CryptoPP::Socket::Err& e) {
    EXPECT_EQ(e.GetOperation(), "send");
    EXPECT_EQ(e.GetErrorCode(), WSAESHUTDOWN);
  }
}

// The auto-flush bound of 16 KiB is below each 32 KiB put, so every put sends at once. Running
// past 1000 ms completes at least one speed window. The bounds are loose: more than one chunk per
// second and fewer than 200, while the 10 ms sleeps allow about 110 puts in total.
TEST(NetSink, MaxObservedSpeed) {
  ws2test::Started started;
  ws2test::Pair pair;
  Reader reader(pair.server, 0);
  SocketSink sink(pair.client, 0, 16 * 1024);
  EXPECT_EQ(sink.GetMaxObservedSpeed(), 0.0f);
  const std::string chunk = RandomBytes(32 * 1024, 9);
  const Clock::time_point start = Clock::now();
  while (MillisecondsSince(start) < 1100) {
    sink.Put2(Bytes(chunk), chunk.size(), 0, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  sink.MessageEnd();
  EXPECT_GT(sink.GetMaxObservedSpeed(), 32.0f * 1024);
  EXPECT_LT(sink.GetMaxObservedSpeed(), 200.0f * 32 * 1024);
}

}  // namespace

}  // namespace source_sink_test
