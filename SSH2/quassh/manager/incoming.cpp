// The manager's input: received messages assembled and bounded, and data
// put on a channel name.
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/packets/packet_limits.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/log_sink.h"
#include "SSH2/quassh/transport/transport_state.h"

namespace SSH {

namespace {

const char kManager[] = "Manager";
// Channel names this long begin with a channel id.
const std::size_t kChannelIdLength = 4;
const char kNoChannel[] = "Manager: channel name names no channel";

}  // namespace

std::size_t Manager::Put2(const CryptoPP::byte* begin, std::size_t length, int messageEnd, bool blocking) {
  if (!blocking) throw BlockingInputOnly(kManager);
  if (length > 0) {
    if (!m_numberSeen) {
      m_messageNumber = begin[0];
      m_numberSeen = true;
    }
    if (m_packetLength + std::uint64_t{length} > kMaxDecompressedLength)
      throw CauseToDisconnect(kDisconnectProtocolError, kDecompressedTooLarge, "en");
    m_packet.Put(begin, length);
    m_packetLength += static_cast<std::uint32_t>(length);
  }
  if (!messageEnd) return 0;

  if (!m_numberSeen) {
    if (LogSink* log = m_transport->GetLogSink()) log->LogNotice("Empty packet received, ignoring");
  } else {
    IncomingMessage message;
    message.number = m_messageNumber;
    message.sequenceNumber = m_transport->InSeq();
    message.reader = &m_packet;
    ProcessMessage(message);
  }
  m_numberSeen = false;
  m_packetLength = 0;
  m_packet.Skip();
  return 0;
}

std::size_t Manager::ChannelPut2(const std::string& channel, const CryptoPP::byte* begin, std::size_t length,
                                 int messageEnd, bool blocking) {
  if (channel.size() >= kChannelIdLength) throw CryptoPP::InvalidArgument(kNoChannel);
  if (!blocking) throw BlockingInputOnly(kManager);
  return Put2(begin, length, messageEnd, blocking);
}

bool Manager::ChannelFlush(const std::string& channel, bool hardFlush, int, bool blocking) {
  if (channel.size() >= kChannelIdLength) throw CryptoPP::InvalidArgument(kNoChannel);
  if (!blocking) throw BlockingInputOnly(kManager);
  if (hardFlush && m_packet.AnyRetrievable())
    throw CryptoPP::CannotFlush("Manager::ChannelFlush: the null channel has partial input and it cannot be flushed");
  return false;
}

bool Manager::ChannelMessageSeriesEnd(const std::string& channel, int, bool blocking) {
  if (channel.size() >= kChannelIdLength) throw CryptoPP::InvalidArgument(kNoChannel);
  if (!blocking) throw BlockingInputOnly(kManager);
  return false;
}

}  // namespace SSH
