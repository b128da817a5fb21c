// SocketSource: received bytes into the attachment.
#include "netwait/socket_source.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "netwait/wait_objects.h"
#include "win/winsock.h"

namespace CryptoPP {

namespace {

// The most one receive asks for.
constexpr size_t kReceiveSize = 64 * 1024;

}  // namespace

// The Source base takes ownership of the attachment; the Socket base wraps the given socket.
SocketSource::SocketSource(SOCKET s, BufferedTransformation* attachment) : Source(attachment), Socket(s) {}

// Switches each socket to non-blocking mode only once, as the sink does. A different socket value
// is switched again.
void SocketSource::MakeNonBlocking() {
  if (m_nonBlocking == GetSocket()) return;
  ULONG on = 1;
  IOCtl(FIONBIO, &on);
  m_nonBlocking = GetSocket();
}

// Grows the held bytes by most, receives into the new tail, and then trims to what actually
// arrived. It returns false when nothing is there yet, without growing the buffer. A zero-byte
// receive marks the peer's end. most must fit in an int; the caller limits it to kReceiveSize.
bool SocketSource::ReceiveSome(size_t most) {
  MakeNonBlocking();
  if (m_heldBegin == m_held.size()) {
    m_held.clear();
    m_heldBegin = 0;
  }
  const size_t old = m_held.size();
  m_held.resize(old + most);
  const int n = recv(GetSocket(), reinterpret_cast<char*>(m_held.data() + old), static_cast<int>(most), 0);
  if (n == SOCKET_ERROR) {
    m_held.resize(old);
    if (WSAGetLastError() == WSAEWOULDBLOCK) return false;
    HandleError("recv");
  }
  m_held.resize(old + static_cast<size_t>(n));
  if (n == 0) m_eofReceived = true;
  return true;
}

// Moves up to maxSize bytes to the attachment. It hands on held bytes first and receives only when
// none are held. It stops at the peer's end, at the time limit, or just after the delimiter when
// checkDelimiter is set. It returns the number of bytes moved.
lword SocketSource::GeneralPump(lword maxSize, unsigned long maxTime, bool checkDelimiter, byte delimiter) {
  using Clock = std::chrono::steady_clock;
  const bool forever = maxTime >= 0xFFFFFFFFul;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : maxTime);
  lword moved = 0;
  // Without a time allowance, a receive that found less than it asked for took
  // all there was: asking again would only find nothing.
  bool drained = false;
  while (moved < maxSize) {
    if (m_heldBegin == m_held.size()) {
      if (m_eofReceived || drained) break;
      // Asks for no more than is still wanted, so bytes past maxSize are left in the socket
      // instead of being held.
      const size_t asked = static_cast<size_t>(std::min<lword>(maxSize - moved, kReceiveSize));
      if (ReceiveSome(asked)) {
        // Example: with no time allowance, asking for 100 bytes and getting 30 sets drained. When
        // those 30 are handed on, the loop ends instead of making another receive that would find
        // nothing.
        drained = !forever && maxTime == 0 && m_held.size() - m_heldBegin < asked;
      } else {
        // Waits for the socket to become readable, but only for the time left. A false return from
        // Wait is a time-out and ends the pump.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (!forever && left <= 0) break;
        WaitObjectContainer container;
        container.AddReadSocket(GetSocket(), CallStack("SocketSource::GeneralPump()", nullptr));
        if (!container.Wait(forever ? INFINITE_TIME : static_cast<unsigned long>(left))) break;
      }
      continue;
    }
    size_t take = static_cast<size_t>(std::min<lword>(m_held.size() - m_heldBegin, maxSize - moved));
    const byte* data = m_held.data() + m_heldBegin;
    bool delimited = false;
    if (checkDelimiter) {
      const void* found = std::memchr(data, delimiter, take);
      if (found) {
        // The delimiter is handed on with the bytes before it. Example: for held "one\ntwo" and
        // delimiter '\n', take becomes 4 and "two" stays held.
        take = static_cast<size_t>(static_cast<const byte*>(found) - data) + 1;
        delimited = true;
      }
    }
    // The attachment takes a blocking put, and its return value is not checked.
    AttachedTransformation()->Put2(data, take, 0, true);
    m_heldBegin += take;
    moved += take;
    if (delimited) break;
  }
  return moved;
}

// The source is exhausted only when the peer's end has arrived and every received byte has been
// handed on.
bool SocketSource::SourceExhausted() const { return m_eofReceived && m_heldBegin == m_held.size(); }

// byteCount is both the limit and the result. A blocking pump has no time limit; a non-blocking
// one takes only what has already arrived.
size_t SocketSource::Pump2(lword& byteCount, bool blocking) {
  byteCount = GeneralPump(byteCount, blocking ? INFINITE_TIME : 0);
  return 0;
}

// Counts the whole stream up to the peer's end as one message. It returns 1 while that end has not
// been reached and every byte handed on. The attachment's MessageEnd is signalled only once, and
// messageCount reports 1 only on the call that signals it.
size_t SocketSource::PumpMessages2(unsigned int& messageCount, bool blocking) {
  if (messageCount == 0) return 0;
  GeneralPump(LWORD_MAX, blocking ? INFINITE_TIME : 0);
  messageCount = 0;
  if (!SourceExhausted()) return 1;
  if (!m_endSignalled) {
    m_endSignalled = true;
    AttachedTransformation()->MessageEnd(-1, blocking);
    messageCount = 1;
  }
  return 0;
}

// Pumps a single message, which here means everything up to the peer's end.
size_t SocketSource::PumpAll2(bool blocking) {
  unsigned int count = 1;
  return PumpMessages2(count, blocking);
}

// One wait object for this socket, plus whatever the attachment may add.
unsigned int SocketSource::GetMaxWaitObjectCount() const {
  const BufferedTransformation* attachment = AttachedTransformation();
  return 1 + (attachment ? attachment->GetMaxWaitObjectCount() : 0);
}

// Held bytes make a wait return at once. Otherwise the socket is waited on for reading until the
// peer's end arrives. After that end, with nothing held, this source adds nothing, though the
// attachment still can.
void SocketSource::GetWaitObjects(WaitObjectContainer& container, const CallStack& callStack) {
  if (m_heldBegin < m_held.size())
    container.SetNoWait(CallStack("SocketSource::GetWaitObjects() - bytes held", &callStack));
  else if (!m_eofReceived)
    container.AddReadSocket(GetSocket(), CallStack("SocketSource::GetWaitObjects() - receive", &callStack));
  if (BufferedTransformation* attachment = AttachedTransformation())
    attachment->GetWaitObjects(container, CallStack("SocketSource::GetWaitObjects() - attachment", &callStack));
}

}  // namespace CryptoPP
