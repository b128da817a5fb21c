// A channel's construction, its open message and the default hooks.
#include "SSH2/quassh/channels/channel.h"

#include "SSH2/quassh/channels/channel_open_failure.h"
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/message_numbers.h"

#include <algorithm>

namespace SSH {

// The receive window starts full at windowSize, and the maximum packet we announce is capped, so
// 200000 becomes 130048. m_remoteMaxPacket holds outgoingLimit until the peer announces its own.
Channel::Channel(Manager& manager, const std::string& channelType, bool autoClose, std::uint32_t windowSize,
                 std::uint32_t maxPacketSize, std::uint32_t outgoingLimit, double priorityWeight)
    : m_manager(&manager),
      m_channelType(channelType),
      m_windowSize(windowSize),
      m_localWindow(windowSize),
      m_localMaxPacket(std::min(maxPacketSize, kMaxLocalPacket)),
      m_remoteMaxPacket(outgoingLimit),
      m_autoClose(autoClose),
      m_priorityWeight(priorityWeight) {}

Channel::~Channel() = default;

CryptoPP::BufferedTransformation& Channel::Output() const { return *m_manager->AttachedTransformation(); }

// Incoming data goes to IncomingSink, so nothing can be retrieved here: zero bytes are reported as
// transferred and 0 is returned.
std::size_t Channel::TransferTo2(CryptoPP::BufferedTransformation&, CryptoPP::lword& transferBytes, const std::string&,
                                 bool) {
  transferBytes = 0;
  return 0;
}

std::size_t Channel::CopyRangeTo2(CryptoPP::BufferedTransformation&, CryptoPP::lword&, CryptoPP::lword,
                                  const std::string&, bool) const {
  return 0;
}

// RFC 4254, 5.1.
void Channel::SendOpen(Manager& manager, CryptoPP::BufferedTransformation& out) {
  // The fields follow RFC 4254, 5.1: type, our id, initial window, maximum packet, then
  // WriteOpenData's fields; MessageEnd closes the one message.
  PutByte(out, kMsgChannelOpen);
  PutStdString(out, m_channelType);
  PutUInt32(out, m_localId);
  PutUInt32(out, m_localWindow);
  PutUInt32(out, m_localMaxPacket);
  WriteOpenData(manager, out);
  out.MessageEnd();
  // The state moves only after the message is complete, so a throw from WriteOpenData leaves it
  // unchanged.
  m_state = OPEN_SENT;
}

void Channel::SetComponent(Component* component) {
  // A null component unbinds without any check; a non-null one must be registered with this
  // channel's manager.
  if (component && !m_manager->IsComponentRegistered(component))
    throw CryptoPP::InvalidArgument("Channel::SetComponent() - component object not registered in Manager");
  m_component = component;
}

void Channel::OnComponentRemoved() {}

bool Channel::IsAcceptableMaxPacket(std::uint32_t maxPacket) { return maxPacket != 0; }

void Channel::WriteOpenData(Manager&, CryptoPP::BufferedTransformation&) {}

bool Channel::ProcessOpenRequest(Manager&, CryptoPP::BufferedTransformation&, CryptoPP::BufferedTransformation&) {
  // The default refuses every channel the peer opens with kOpenUnknownChannelType; a channel that
  // accepts opens overrides this and PollOpen.
  throw ChannelOpenFailure(kOpenUnknownChannelType, "", "en");
}

bool Channel::PollOpen(Manager&, CryptoPP::BufferedTransformation&) {
  throw ChannelOpenFailure(kOpenUnknownChannelType, "", "en");
}

void Channel::OnOpenConfirmation(Manager&, CryptoPP::BufferedTransformation&, CryptoPP::BufferedTransformation&) {}

void Channel::OnOpenFailure(Manager&, std::uint32_t, const std::string&, const std::string&) {}

bool Channel::ProcessChannelRequest(Manager&, const std::string&, bool, CryptoPP::BufferedTransformation&,
                                    CryptoPP::BufferedTransformation&) {
  return false;
}

void Channel::OnRequestResult(Manager&, bool) {}

// Any extra fields in packet are ignored here; an override can read them before reporting the
// result.
void Channel::ProcessRequestReply(Manager& manager, bool success, CryptoPP::BufferedTransformation&) {
  OnRequestResult(manager, success);
}

void Channel::OnDataAfterEof(CryptoPP::BufferedTransformation&, bool, std::uint32_t) {}

void Channel::OnLoopTick() {}

}  // namespace SSH
