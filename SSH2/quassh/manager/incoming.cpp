// The manager's input: received messages assembled and bounded, held back
// during a key re-exchange, and data put on a channel name.
#include "SSH2/quassh/byte_words.h"
#include "SSH2/quassh/channels/channel.h"
#include "SSH2/quassh/line_text.h"
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/name_tables.h"
#include "SSH2/quassh/packets/packet_limits.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/log_sink.h"
#include "SSH2/quassh/transport/message_numbers.h"
#include "SSH2/quassh/transport/transport_state.h"
#include "VoRarEzu/text/number_text.h"

#include <cryptopp/algparam.h>
#include <cryptopp/argnames.h>

#include <algorithm>

namespace SSH {

namespace {

// Names the manager as the source of the BlockingInputOnly errors thrown below.
const char kManager[] = "Manager";
// Channel names this long begin with a channel id (big-endian).
const std::size_t kChannelIdLength = 4;
// Message of the InvalidArgument thrown by NamedChannel when no channel has the id.
const char kNoChannel[] = "Manager: channel name names no channel";
// HoldBack completes this text with "bytes)" or "messages)" to say which limit was passed.
const char kQueueOverflow[] =
    "incoming message queue overflowed while waiting response to our key re-exchange request (too many ";

// Messages that must wait for the new keys: the service messages and all of
// user authentication and the connection layer.
bool WaitsForNewKeys(CryptoPP::byte number) {
  return number > kMsgKexLast || number == kMsgServiceRequest || number == kMsgServiceAccept;
}

}  // namespace

// Input arrives in pieces until a message end. The first byte of the first non-empty piece is the
// message number, and the rest is only appended to m_packet.
std::size_t Manager::Put2(const CryptoPP::byte* begin, std::size_t length, int messageEnd, bool blocking) {
  if (!blocking) throw BlockingInputOnly(kManager);
  if (length > 0) {
    if (!m_numberSeen) {
      m_messageNumber = begin[0];
      m_numberSeen = true;
    }
    // The sum is taken in 64 bits so that a huge length cannot wrap. Once it passes,
    // m_packetLength stays within the 262,144-byte limit, so the cast below fits in 32 bits.
    if (m_packetLength + std::uint64_t{length} > kMaxDecompressedLength)
      throw CauseToDisconnect(kDisconnectProtocolError, kDecompressedTooLarge, "en");
    m_packet.Put(begin, length);
    m_packetLength += static_cast<std::uint32_t>(length);
  }
  // Not the end of a message yet: the assembly state is kept for the next call.
  if (!messageEnd) return 0;

  // A message end with no bytes before it produces no message.
  if (!m_numberSeen) {
    if (LogSink* log = m_transport->GetLogSink()) log->LogNotice("Empty packet received, ignoring");
  } else {
    IncomingMessage message;
    message.number = m_messageNumber;
    // Read when the message ends, so it is the number of the packet that completed it.
    message.sequenceNumber = m_transport->InSeq();
    // ProcessMessage reads straight from the assembly buffer. The Skip below throws away whatever
    // it left unread.
    message.reader = &m_packet;
    // Only a re-exchange holds messages back (more than one KEXINIT sent), and only while it is
    // unsettled. For example, channel data (number 94) arriving then is queued, while a
    // key-exchange message is still processed at once.
    if (!m_transport->IsKexSettled() && m_transport->KexCount() > 1 && WaitsForNewKeys(message.number)) {
      HoldBack(message);
    } else {
      ProcessMessage(message);
      // The message just processed, for example the peer's NEWKEYS, may have settled the exchange,
      // so the queue is drained here.
      ProcessQueuedMessages();
    }
  }
  // Reset on every path, so the next message starts empty.
  m_numberSeen = false;
  m_packetLength = 0;
  m_packet.Skip();
  return 0;
}

// Limits are checked before the message is added: a limit of n lets n + 1 in.
// Channel data within its window is not the byte limit's: the peer may send
// it until it reads our KEXINIT, up to the windows of all its channels.
void Manager::HoldBack(IncomingMessage& m) {
  if (m_queuedBytes - m_queuedWindowBytes > m_transport->QueuedBytesLimit())
    throw CauseToDisconnect(kDisconnectProtocolError, std::string(kQueueOverflow) + "bytes)", "en");
  if (m_queuedMessages.size() > m_transport->QueuedMessagesLimit())
    throw CauseToDisconnect(kDisconnectProtocolError, std::string(kQueueOverflow) + "messages)", "en");

  // A copy is needed because m_packet is reused for the next message. It sits behind a unique_ptr
  // because reader points into the same object, which must not move.
  auto copy = std::make_unique<IncomingMessage>();
  copy->number = m.number;
  copy->sequenceNumber = m.sequenceNumber;
  // Must come before the Get below: ChargeToWindow only peeks the header.
  ChargeToWindow(*copy, *m.reader);
  const std::uint32_t size = NarrowInt(m.reader->MaxRetrievable());
  copy->buffer.New(size);
  m.reader->Get(copy->buffer, size);
  // The store reads the copy's own buffer in place (deepCopy false), so buffer must live as long
  // as store.
  copy->store.IsolatedInitialize(CryptoPP::MakeParameters(
      CryptoPP::Name::InputBuffer(), CryptoPP::ConstByteArrayParameter(copy->buffer.data(), size, false)));
  copy->reader = &copy->store;
  m_queuedMessages.push_back(std::move(copy));
  // ProcessQueuedMessages subtracts this same size when the message leaves the queue.
  m_queuedBytes += size;

  LogSink* log = m_transport->GetLogSink();
  if (log && log->IsDebugOn())
    log->LogDebug("Message queued for later processing - queued messages: " + ToDecimal(m_queuedMessages.size()) +
                  ", bytes: " + ToDecimal(m_queuedBytes));
}

// RFC 4254, 5.2: data to an open channel, no more than the window we granted
// less what is held back for it already.
void Manager::ChargeToWindow(IncomingMessage& copy, const CryptoPP::BufferedTransformation& message) {
  if (copy.number != kMsgChannelData && copy.number != kMsgChannelExtendedData) return;
  // Number, recipient, for extended data the type code, then the length.
  const std::size_t lengthAt = copy.number == kMsgChannelData ? 5 : 9;
  std::string header(lengthAt + 4, '\0');
  // Peek leaves the message unread. A message too short for the header is left uncharged and
  // counts against the byte limit.
  if (message.Peek(reinterpret_cast<CryptoPP::byte*>(header.data()), header.size()) != header.size()) return;
  const std::uint32_t id = SSH::ReadUInt32(header.substr(1, 4));
  const std::uint32_t length = SSH::ReadUInt32(header.substr(lengthAt));
  Channel* channel = m_channels.Find(id);
  // Example: a window of 1000 with 800 already held back cannot take 300 (1100 > 1000). That
  // message stays under the byte limit instead.
  if (!channel || channel->m_state != Channel::OPEN || channel->m_closeReceived ||
      channel->m_heldBackBytes + length > channel->m_localWindow)
    return;
  channel->m_heldBackBytes += length;
  copy.channelId = id;
  copy.windowCharge = length;
  m_queuedWindowBytes += length;
}

void Manager::ReleaseWindowCharge(const IncomingMessage& m) {
  // Messages that were never charged carry 0 and change nothing.
  if (m.windowCharge == 0) return;
  m_queuedWindowBytes -= m.windowCharge;
  // The channel may be gone by now; the subtraction is clamped at zero.
  if (Channel* channel = m_channels.Find(m.channelId))
    channel->m_heldBackBytes -= std::min<std::uint64_t>(channel->m_heldBackBytes, m.windowCharge);
}

void Manager::ProcessQueuedMessages() {
  // Stops as soon as the exchange is not settled, for instance when a processed message starts
  // another one. The rest stays queued, in order.
  while (!m_queuedMessages.empty() && m_transport->IsKexSettled()) {
    IncomingMessage& first = *m_queuedMessages.front();
    // Measured before processing consumes the reader, so it matches what HoldBack added to
    // m_queuedBytes.
    const CryptoPP::lword size = first.reader->MaxRetrievable();
    LogSink* log = m_transport->GetLogSink();
    const bool debug = log && log->IsDebugOn();
    if (debug) {
      // Peek reads the number byte without consuming it, so ProcessMessage still sees it.
      CryptoPP::byte number = 0;
      log->LogDebug(first.reader->Peek(number)
                        ? "Processing queued message of type " + MessageName(number) + ", size " + ToDecimal(size)
                        : std::string("Processing queued message (empty)"));
    }
    // The charge is given back first, so the channel's held-back count no longer includes this
    // data when it is handled.
    ReleaseWindowCharge(first);
    ProcessMessage(first);
    m_queuedMessages.pop_front();
    m_queuedBytes -= size;
    if (debug)
      log->LogDebug("Remaining queued messages: " + ToDecimal(m_queuedMessages.size()) +
                    ", bytes: " + ToDecimal(m_queuedBytes));
  }
}

Channel& Manager::NamedChannel(const std::string& name) const {
  // The id is read from the first 4 bytes of the name, as a big-endian number.
  Channel* channel = m_channels.Find(SSH::ReadUInt32(name));
  if (!channel) throw CryptoPP::InvalidArgument(kNoChannel);
  return *channel;
}

std::size_t Manager::ChannelPut2(const std::string& channel, const CryptoPP::byte* begin, std::size_t length,
                                 int messageEnd, bool blocking) {
  // Names of 4 bytes or more go to the channel, minus their 4-byte id. Shorter names feed the
  // manager's own message input.
  if (channel.size() >= kChannelIdLength)
    return NamedChannel(channel).ChannelPut2(channel.substr(kChannelIdLength), begin, length, messageEnd, blocking);
  if (!blocking) throw BlockingInputOnly(kManager);
  return Put2(begin, length, messageEnd, blocking);
}

bool Manager::ChannelFlush(const std::string& channel, bool hardFlush, int, bool blocking) {
  if (channel.size() >= kChannelIdLength) {
    // The channel is always flushed blocking with propagation -1, whatever the caller passed.
    NamedChannel(channel).Flush(hardFlush, -1, true);
    return false;
  }
  if (!blocking) throw BlockingInputOnly(kManager);
  // A partial message cannot be pushed on, because it is only handled once its message end
  // arrives.
  if (hardFlush && m_packet.AnyRetrievable())
    throw CryptoPP::CannotFlush("Manager::ChannelFlush: the null channel has partial input and it cannot be flushed");
  return false;
}

bool Manager::ChannelMessageSeriesEnd(const std::string& channel, int, bool blocking) {
  if (channel.size() >= kChannelIdLength) {
    // The series end is forwarded to the channel in the same blocking way as the flush.
    NamedChannel(channel).MessageSeriesEnd(-1, true);
    return false;
  }
  if (!blocking) throw BlockingInputOnly(kManager);
  return false;
}

}  // namespace SSH
