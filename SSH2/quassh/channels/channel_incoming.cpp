// A channel's receiving side: the window (RFC 4254, 5.2), the buffered data
// and its delivery to the sink.
#include "SSH2/quassh/byte_words.h"
#include "SSH2/quassh/channels/channel.h"
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/message_numbers.h"

#include <algorithm>

namespace SSH {

namespace {

const std::uint32_t kMaxWindow = 0xFFFFFFFF;
// The target window doubles while the sink keeps up and is below this size,
// and halves while more than kBacklog bytes wait, down to kMinHalvedWindow.
const std::uint64_t kWindowGrowthLimit = 1048576;
const std::uint64_t kBacklog = 32768;
const std::uint64_t kMinHalvedWindow = 16384;

// Clamps at the largest 32-bit value instead of wrapping, so 0xFFFFFFF0 plus 0x20 gives
// 0xFFFFFFFF.
std::uint32_t Saturated(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, kMaxWindow));
}

}  // namespace

// Merges into the last segment when it has the same kind and code, so 100 then 50 plain bytes make
// one segment of 150; a zero count adds nothing.
void Channel::Append(std::deque<Segment>& queue, bool extended, std::uint32_t code, CryptoPP::lword count) {
  if (count == 0) return;
  if (!queue.empty() && queue.back().extended == extended && queue.back().dataTypeCode == code) {
    queue.back().count += count;
  } else {
    queue.push_back({extended, code, count});
  }
}

void Channel::ReceiveData(CryptoPP::BufferedTransformation& packet, bool extended, std::uint32_t dataTypeCode) {
  std::uint32_t length = 0;
  GetUInt32(packet, length);
  if (packet.MaxRetrievable() < length)
    throw CauseToDisconnect(kDisconnectProtocolError, "unexpected end of packet", "en");
  // Data beyond the window is taken only when the manager allows overruns; after the first
  // overrun, the running total must stay within negativeWindowTolerance.
  if (length > m_localWindow) {
    if (!m_manager->allowWindowOverrun)
      throw CauseToDisconnect(kDisconnectProtocolError, "data exceeds window size", "en");
    // The first overrun of a burst is taken whatever its size.
    if (m_windowOverrun != 0 && std::uint64_t{m_windowOverrun} + length > m_manager->negativeWindowTolerance)
      throw CauseToDisconnect(kDisconnectProtocolError, "data exceeds negative window tolerance", "en");
  }
  Append(m_inSegments, extended, dataTypeCode, length);
  packet.TransferTo(m_inBuffer, length);
  if (length > m_localWindow) {
    // The excess is kept apart from the window: window 100 and length 300 give an overrun of 200
    // and a window of 0.
    m_windowOverrun = Saturated(std::uint64_t{m_windowOverrun} + length - m_localWindow);
    m_localWindow = 0;
  } else {
    m_localWindow -= length;
  }
  DeliverIncoming();
}

void Channel::OnEofReceived() {
  m_eofReceived = true;
  DeliverIncoming();
}

void Channel::OnCloseReceived() {
  m_closeReceived = true;
  DeliverIncoming();
}

void Channel::Fail(const std::exception* error) {
  m_failed = true;
  HandleException(error);
}

// Passes segments to the sink front to back, naming extended data by its 4-byte code, and stops
// when the sink blocks or takes less, or when this call has moved kDeliveryQuota bytes; EOF and
// then CLOSE are signalled only when no data is left.
void Channel::DeliverIncoming() {
  CryptoPP::lword delivered = 0;
  while (!m_inSegments.empty()) {
    // The catch blocks below continue here after Fail has set the flag, and any buffered data is
    // dropped.
    if (m_failed) {
      m_inSegments.clear();
      m_inBuffer.Clear();
      break;
    }
    if (delivered >= kDeliveryQuota) {
      m_deliveryHeldBack = true;
      return;
    }
    m_deliveryHeldBack = false;
    Segment& segment = m_inSegments.front();
    const CryptoPP::lword chunk = std::min<CryptoPP::lword>(segment.count, kDeliveryQuota);
    CryptoPP::lword moved = chunk;
    bool blocked = false;
    try {
      std::string name;
      if (segment.extended) SSH::AppendUInt32(name, segment.dataTypeCode);
      blocked = m_inBuffer.TransferTo2(IncomingSink(), moved, name, false) != 0;
    } catch (const std::exception& e) {
      Fail(&e);
      continue;
    } catch (...) {
      Fail(nullptr);
      continue;
    }
    m_bytesDelivered += moved;
    segment.count -= moved;
    // The rest of the segment stays at the front for the next call, and EOF and CLOSE wait behind
    // it.
    if (blocked || moved < chunk) return;
    if (segment.count == 0) m_inSegments.pop_front();
    delivered += moved;
  }

  if ((m_eofReceived || m_closeReceived) && !m_eofDelivered) {
    // If the sink blocks, the flag stays unset and a later call retries; a failed channel or zero
    // propagation marks it delivered without telling the sink.
    if (!m_failed && m_sinkPropagation != 0 && !SignalSink(false)) return;
    m_eofDelivered = true;
  }
  if (m_closeReceived && !m_closeDelivered) {
    if (!m_failed && m_sinkPropagation != 0 && !SignalSink(true)) return;
    m_closeDelivered = true;
  }
}

// Returns false only when the sink blocks; a throw fails the channel and counts as done, so
// delivery does not stall on it.
bool Channel::SignalSink(bool seriesEnd) {
  try {
    CryptoPP::BufferedTransformation& sink = IncomingSink();
    const bool blocked =
        seriesEnd ? sink.MessageSeriesEnd(m_sinkPropagation, false) : sink.MessageEnd(m_sinkPropagation, false);
    return !blocked;
  } catch (const std::exception& e) {
    Fail(&e);
  } catch (...) {
    Fail(nullptr);
  }
  return true;
}

void Channel::UpdateWindow() {
  const std::uint64_t buffered = m_inBuffer.CurrentSize();
  const std::uint64_t open = buffered + m_localWindow;
  // Acts only once open space is below half the target: target 65536, nothing buffered and window
  // 20000 double the target to 131072 and grant 111072.
  if (2 * open >= m_windowSize) return;
  if (buffered == 0 && m_windowSize < kWindowGrowthLimit) {
    m_windowSize *= 2;
  } else if (!m_deliveryHeldBack && buffered > kBacklog && m_windowSize > kMinHalvedWindow) {
    m_windowSize /= 2;
  }
  if (m_windowSize <= open) return;
  const std::uint64_t n = m_windowSize - open;
  CryptoPP::BufferedTransformation& out = Output();
  PutByte(out, kMsgChannelWindowAdjust);
  PutUInt32(out, m_remoteId);
  // Adds the overrun so the peer, which sent those bytes beyond the window, also ends at
  // m_localWindow plus n.
  PutUInt32(out, Saturated(n + m_windowOverrun));
  out.MessageEnd();
  m_localWindow = Saturated(m_localWindow + n);
  m_windowOverrun = 0;
}

}  // namespace SSH
