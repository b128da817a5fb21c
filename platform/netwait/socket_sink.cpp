// SocketSink: a queue in front of a socket.
#include "netwait/socket_sink.h"

#include <algorithm>

#include "netwait/wait_objects.h"
#include "win/winsock.h"

namespace CryptoPP {

namespace {

// The most one send hands over.
constexpr size_t kSendSize = 256 * 1024;

}  // namespace

// The speed window starts at construction, so the first MeasureSpeed call counts from here.
SocketSink::SocketSink(SOCKET s, size_t maxBufferSize, size_t autoFlushBound)
    : Socket(s), m_maxBufferSize(maxBufferSize), m_autoFlushBound(autoFlushBound), m_speedMark(Clock::now()) {}

// Remembers which socket was switched to non-blocking mode, so FIONBIO is issued once per socket.
// A socket attached later has a different value and is switched again.
void SocketSink::MakeNonBlocking() {
  if (m_nonBlocking == GetSocket()) return;
  ULONG on = 1;
  IOCtl(FIONBIO, &on);
  m_nonBlocking = GetSocket();
}

// Returns 0 when the bytes are accepted and nonzero when the sink is blocked. A blocked put still
// keeps every byte. It records the offered length in m_skipBytes so that when the caller offers
// the same bytes again they are dropped, not held twice. Example: with a maximum of 0, 100000
// bytes are offered and 150000 stay held after sending; the put returns min(100000, 150000) =
// 100000. The re-offer of those 100000 bytes appends nothing and only retries the send.
size_t SocketSink::Put2(const byte* inString, size_t length, int messageEnd, bool blocking) {
  // What an earlier blocked put took is skipped when it is offered again.
  const size_t offered = length;
  const size_t skip = std::min(m_skipBytes, length);
  inString += skip;
  length -= skip;
  m_skipBytes = 0;
  if (length > 0) {
    // Once the end of output is pending or sent, any new bytes fail with WSAESHUTDOWN.
    if (m_eof != EofState::None) throw Err(GetSocket(), "send", WSAESHUTDOWN);
    // When everything held has been sent, the vector is emptied before appending, so it does not
    // grow without bound.
    if (m_heldBegin == m_held.size()) {
      m_held.clear();
      m_heldBegin = 0;
    }
    m_held.insert(m_held.end(), inString, inString + length);
  }
  // Held bytes go out at once only above the auto-flush bound or the maximum. Below both, they
  // wait for a flush.
  if (GetCurrentBufferSize() > m_autoFlushBound || GetCurrentBufferSize() > m_maxBufferSize) SendSome();
  // A blocking put flushes down to the maximum, or to nothing at a message end. If the held bytes
  // are already at or below that target, no send is tried.
  if (blocking) TimedFlush(INFINITE_TIME, messageEnd ? 0 : m_maxBufferSize);
  if (GetCurrentBufferSize() > m_maxBufferSize) {
    // Blocked: everything is held, and the caller will offer it again.
    m_skipBytes = offered;
    return std::max<size_t>(1, std::min(offered, GetCurrentBufferSize() - m_maxBufferSize));
  }
  // Only the first message end marks the end of output as pending. The shutdown itself waits until
  // every held byte has gone.
  if (messageEnd && m_eof == EofState::None) {
    m_eof = EofState::Pending;
    SendEofIfDrained();
  }
  return 0;
}

// Sends chunks of at most kSendSize until everything is gone or the socket would block. It returns
// the bytes sent in this call; throws on any other error.
size_t SocketSink::SendSome() {
  if (GetCurrentBufferSize() == 0) return 0;
  MakeNonBlocking();
  size_t sent = 0;
  while (GetCurrentBufferSize() > 0) {
    const size_t chunk = std::min(GetCurrentBufferSize(), kSendSize);
    const int n =
        send(GetSocket(), reinterpret_cast<const char*>(m_held.data() + m_heldBegin), static_cast<int>(chunk), 0);
    if (n == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) break;
      HandleError("send");
    }
    m_heldBegin += static_cast<size_t>(n);
    sent += static_cast<size_t>(n);
  }
  // The sent prefix is erased only after more than half of the vector has been sent, so the
  // copying cost is shared over many sends. Example: with 1000 held and 600 sent, the first 600
  // are erased; with 400 sent, they stay.
  if (m_heldBegin == m_held.size()) {
    m_held.clear();
    m_heldBegin = 0;
  } else if (m_heldBegin > m_held.size() / 2) {
    m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(m_heldBegin));
    m_heldBegin = 0;
  }
  MeasureSpeed(sent);
  return sent;
}

// Shuts down the sending side only when an end is pending and nothing is held. Setting the state
// to Sent makes later calls do nothing.
void SocketSink::SendEofIfDrained() {
  if (m_eof != EofState::Pending || GetCurrentBufferSize() > 0) return;
  ShutDown(SD_SEND);
  m_eof = EofState::Sent;
}

// A maxTime of 0xFFFFFFFF or more means no limit. Each pass sends what the socket takes, then
// waits until the socket is writable or the time left runs out. Rounding the time left up keeps a
// remainder of 0.3 ms from becoming a zero wait that would end the loop early.
lword SocketSink::TimedFlush(unsigned long maxTime, size_t targetSize) {
  const bool forever = maxTime >= 0xFFFFFFFFul;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : maxTime);
  lword sent = 0;
  // Nothing goes while no more than targetSize bytes are held: a blocking put
  // below the maximum leaves its bytes for the next flush.
  while (GetCurrentBufferSize() > targetSize) {
    sent += SendSome();
    if (GetCurrentBufferSize() <= targetSize) break;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (!forever && left <= 0) break;
    WaitObjectContainer container;
    container.AddWriteSocket(GetSocket(), CallStack("SocketSink::TimedFlush()", nullptr));
    container.Wait(forever ? INFINITE_TIME : static_cast<unsigned long>(left));
  }
  SendEofIfDrained();
  return sent;
}

// Returns true only for a hard flush that left bytes held or the end of output still pending,
// which tells the caller the flush did not finish.
bool SocketSink::IsolatedFlush(bool hardFlush, bool blocking) {
  TimedFlush(blocking ? INFINITE_TIME : 0);
  return hardFlush && (GetCurrentBufferSize() > 0 || EofPending());
}

// The socket is waited on for writing only when bytes or an end are still to go; an idle sink adds
// nothing.
void SocketSink::GetWaitObjects(WaitObjectContainer& container, const CallStack& callStack) {
  if (GetCurrentBufferSize() > 0 || EofPending())
    container.AddWriteSocket(GetSocket(), CallStack("SocketSink::GetWaitObjects() - send", &callStack));
}

// Adds the bytes to the current window. Once the window lasts at least a second, it turns it into
// bytes per second and keeps the highest rate seen. Example: 300000 bytes over 1500 ms gives
// 200000 bytes per second, and a new window starts.
void SocketSink::MeasureSpeed(size_t sent) {
  m_sentSinceMark += sent;
  const Clock::time_point now = Clock::now();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_speedMark).count();
  if (elapsed < 1000) return;
  const float speed = static_cast<float>(m_sentSinceMark) * 1000.0f / static_cast<float>(elapsed);
  m_maxSpeed = std::max(m_maxSpeed, speed);
  m_speedMark = now;
  m_sentSinceMark = 0;
}

}  // namespace CryptoPP
