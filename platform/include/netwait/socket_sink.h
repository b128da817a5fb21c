// SocketSink: a Crypto++ sink that queues what is put to it and sends it on a socket
// without blocking unless asked to. The socket is used, not owned, and is made
// non-blocking.
//
// The non-blocking protocol: a put that leaves more than the maximum buffer size held
// reports itself blocked (a non-zero result) although it has taken the bytes; the
// caller offers the same bytes again, whole, and the sink skips what it took. A
// message end sends the socket's end of output once everything held is sent.
#pragma once

#include <cryptopp/secblock.h>
#include <cryptopp/simple.h>

#include <chrono>
#include <vector>

#include "netwait/sink_info.h"
#include "netwait/socket.h"

namespace CryptoPP {

class SocketSink : public Sink, public NonblockingSinkInfo, public Socket {
 public:
  explicit SocketSink(SOCKET s = INVALID_SOCKET, size_t maxBufferSize = 0, size_t autoFlushBound = 16 * 1024);

  size_t Put2(const byte* inString, size_t length, int messageEnd, bool blocking) override;
  // Sends what it can (blocking: everything, then the end of output if asked); true
  // when a hard flush leaves bytes unsent.
  bool IsolatedFlush(bool hardFlush, bool blocking) override;
  // Sends until at most targetSize bytes are held, for at most maxTime milliseconds
  // (INFINITE_TIME: no limit); the bytes sent. A failed send raises Socket::Err
  // ("send"): 10054 when the peer has reset the connection.
  lword TimedFlush(unsigned long maxTime, size_t targetSize = 0);

  size_t GetCurrentBufferSize() const override { return m_held.size() - m_heldBegin; }
  // Measured as sends go on, over spans of at least a second.
  float GetMaxObservedSpeed() const override { return m_maxSpeed; }
  // Above this many held bytes a non-blocking put reports itself blocked.
  void SetMaxBufferSize(size_t maxBufferSize) { m_maxBufferSize = maxBufferSize; }
  size_t GetMaxBufferSize() const { return m_maxBufferSize; }
  // Above this many held bytes a put sends what it can at once; below it, bytes wait
  // for a flush.
  void SetAutoFlushBound(size_t bound) { m_autoFlushBound = bound; }
  // The end of output is asked for and not yet sent.
  bool EofPending() const { return m_eof == EofState::Pending; }

  unsigned int GetMaxWaitObjectCount() const override { return 1; }
  // The socket's writability while bytes or the end of output wait to be sent.
  void GetWaitObjects(WaitObjectContainer& container, const CallStack& callStack) override;

 private:
  enum class EofState { None, Pending, Sent };
  using Clock = std::chrono::steady_clock;

  // Sends without waiting until the socket takes no more; the bytes sent.
  size_t SendSome();
  void SendEofIfDrained();
  void MakeNonBlocking();
  void MeasureSpeed(size_t sent);

  // Wiped when given up: a proxy request with credentials passes through.
  std::vector<byte, AllocatorWithCleanup<byte>> m_held;
  size_t m_heldBegin = 0;
  size_t m_maxBufferSize;
  size_t m_autoFlushBound;
  size_t m_skipBytes = 0;
  EofState m_eof = EofState::None;
  SOCKET m_nonBlocking = INVALID_SOCKET;
  // Speed: the bytes sent since the mark, measured once a second has passed.
  Clock::time_point m_speedMark;
  size_t m_sentSinceMark = 0;
  float m_maxSpeed = 0;
};

}  // namespace CryptoPP
