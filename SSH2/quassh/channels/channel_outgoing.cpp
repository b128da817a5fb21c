// A channel's sending side: queued data cut to the peer's window and maximum
// packet (RFC 4254, 5.2), then EOF and CLOSE (5.3).
#include "SSH2/quassh/byte_words.h"
#include "SSH2/quassh/channels/channel.h"
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/message_numbers.h"

#include <algorithm>

namespace SSH {

namespace {

// An extended data type code is a 4-byte channel name.
const std::size_t kCodeNameLength = 4;

}  // namespace

// Only queues data: plain data under an empty channel name, or extended data under a 4-byte name
// read as its code; messageEnd queues EOF, and 0 is returned because nothing blocks here.
std::size_t Channel::ChannelPut2(const std::string& channel, const CryptoPP::byte* begin, std::size_t length,
                                 int messageEnd, bool) {
  if (length != 0) {
    if (m_closeQueued)
      throw CryptoPP::InvalidArgument("Channel put - cannot accept data after CLOSE has already been queued");
    if (m_eofQueued)
      throw CryptoPP::InvalidArgument("Channel put - cannot accept data after EOF has already been queued");
    if (!channel.empty() && channel.size() != kCodeNameLength)
      throw CryptoPP::InvalidArgument("Channel put - invalid channel string");
    // The timer starts when the queue stops being empty, so SendPriority measures how long data
    // has waited.
    if (m_outSegments.empty()) m_sendTimer.StartTimer();
    const bool extended = !channel.empty();
    Append(m_outSegments, extended, extended ? SSH::ReadUInt32(channel) : 0, length);
    m_outBuffer.Put(begin, length);
  }
  if (messageEnd) m_eofQueued = true;
  return 0;
}

// Queues both EOF and CLOSE; SendQueued sends them only after all queued data is out.
bool Channel::ChannelMessageSeriesEnd(const std::string&, int, bool) {
  m_eofQueued = true;
  m_closeQueued = true;
  return false;
}

bool Channel::ChannelFlush(const std::string&, bool, int, bool) {
  if (m_state == OPEN) SendQueued(m_remoteWindow);
  return false;
}

void Channel::SendQueued(std::uint64_t budget) {
  CryptoPP::BufferedTransformation& out = Output();
  while (!m_outSegments.empty() && budget > 0) {
    Segment& segment = m_outSegments.front();
    // Each packet takes the smallest limit: max packet 32768, window 100000, budget 50000 and a
    // 70000-byte segment give 32768, then 17232.
    const std::uint64_t n = std::min(
        {std::uint64_t{m_remoteMaxPacket}, std::uint64_t{m_remoteWindow}, budget, std::uint64_t{segment.count}});
    // A zero window or zero maximum packet stops the loop with data still queued.
    if (n == 0) break;
    if (segment.extended) {
      PutByte(out, kMsgChannelExtendedData);
      PutUInt32(out, m_remoteId);
      PutUInt32(out, segment.dataTypeCode);
    } else {
      PutByte(out, kMsgChannelData);
      PutUInt32(out, m_remoteId);
    }
    PutUInt32(out, static_cast<std::uint32_t>(n));
    m_outBuffer.TransferTo(out, n);
    out.MessageEnd();
    segment.count -= n;
    budget -= n;
    m_remoteWindow -= static_cast<std::uint32_t>(n);
    m_bytesSent += n;
    if (segment.count == 0) m_outSegments.pop_front();
  }
  if (m_outSegments.empty()) {
    if (m_eofQueued && !m_eofSent) {
      PutByte(out, kMsgChannelEof);
      PutUInt32(out, m_remoteId);
      out.MessageEnd();
      m_eofSent = true;
    }
    if (m_closeQueued && !m_closeSent) {
      PutByte(out, kMsgChannelClose);
      PutUInt32(out, m_remoteId);
      out.MessageEnd();
      m_closeSent = true;
    }
  }
  m_sendTimer.StartTimer();
}

// Sends what the window allows, drops the rest, then queues CLOSE; SendQueued(0) skips the data
// loop but sends a pending EOF and then the CLOSE.
void Channel::CloseNow() {
  if (m_closeSent) return;
  if (m_state == OPEN) SendQueued(m_remoteWindow);
  m_outSegments.clear();
  m_outBuffer.Clear();
  // The first SendQueued may already have sent CLOSE.
  if (!m_closeSent) {
    m_closeQueued = true;
    if (m_state == OPEN) SendQueued(0);
  }
}

std::uint32_t Channel::SendTurn(std::uint32_t limit) const {
  return std::min({m_remoteWindow, m_remoteMaxPacket, limit});
}

// Divides the wait times the weight by the bytes sendable now: a wait of 10, weight 1 and 1000
// bytes give 0.01, while a lone pending EOF or CLOSE counts as one byte and gives 10.
double Channel::SendPriority(std::uint32_t limit) {
  if (m_state != OPEN) return 0;
  const CryptoPP::lword data = std::min<CryptoPP::lword>(SendTurn(limit), m_outBuffer.CurrentSize());
  // An EOF or CLOSE behind data that the window holds back cannot go now.
  if (data == 0 && !m_outSegments.empty()) return 0;
  const bool endPending = (m_eofQueued && !m_eofSent) || (m_closeQueued && !m_closeSent);
  const CryptoPP::lword n = data + (endPending ? 1 : 0);
  if (n == 0) return 0;
  const double waited = std::max<unsigned long>(1, m_sendTimer.ElapsedTime());
  return waited * m_priorityWeight / static_cast<double>(n);
}

// How much more may be queued before the queue exceeds one turn: a turn of 32768 with 20000 queued
// gives 12768.
std::uint32_t Channel::SendRoom(std::uint32_t limit) const {
  const CryptoPP::lword room = SendTurn(limit);
  const CryptoPP::lword queued = m_outBuffer.CurrentSize();
  return room > queued ? static_cast<std::uint32_t>(room - queued) : 0;
}

}  // namespace SSH
