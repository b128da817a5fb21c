// Received connection-layer messages (RFC 4254): global requests and their
// replies, channel opens and the messages of open channels.
#include "SSH2/quassh/auth/user_auth_handler.h"
#include "SSH2/quassh/channels/channel.h"
#include "SSH2/quassh/channels/channel_open_failure.h"
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/name_tables.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/message_numbers.h"
#include "SSH2/quassh/transport/protocol_states.h"
#include "SSH2/quassh/transport/transport_state.h"

#include <algorithm>
#include <memory>

namespace SSH {

namespace {

const char kTooManyWaitObjects[] = "number of synchronization objects exceeds supported limit";
const char kInvalidMaxPacket[] = "invalid max packet size";
const char kTooManyChannels[] = "too many open channels";
// RFC 4254, 6.1.
const char kSessionType[] = "session";
// RFC 4254, 7.1.
const char kForwardRequest[] = "tcpip-forward";
const char kCancelForwardRequest[] = "cancel-tcpip-forward";

const char* NotStartedText(CryptoPP::byte number) {
  if (number == kMsgGlobalRequest) return "unexpected global request: service not started";
  if (number == kMsgRequestSuccess || number == kMsgRequestFailure)
    return "unexpected global request response: service not started";
  if (number == kMsgChannelOpen) return "unexpected channel open request: service not started";
  return "unexpected channel packet: service not started";
}

void Require(bool condition, const char* text) {
  if (!condition) throw CauseToDisconnect(kDisconnectProtocolError, text, "en");
}

bool IsKeepAlive(const std::string& name) { return name == kKeepAliveRequest || name == kOpenSshKeepAliveRequest; }

}  // namespace

void Manager::ProcessConnectionMessage(IncomingMessage& m) {
  const CryptoPP::byte number = m.number;
  m_transport->RequireInState(InStates::IN_SERVICE, NotStartedText(number));
  Require(m_authenticator->IsAuthenticated(), "received packet inappropriate for current authentication state");
  if (number >= kMsgChannelOpen) OnActivity();
  CryptoPP::BufferedTransformation& in = *m.reader;
  ExpectMessage(in, number);
  if (number == kMsgGlobalRequest) {
    ProcessGlobalRequest(in);
  } else if (number == kMsgRequestSuccess || number == kMsgRequestFailure) {
    ProcessRequestReply(number, in);
  } else if (number == kMsgChannelOpen) {
    ProcessChannelOpen(in);
  } else {
    ProcessChannelMessage(number, in);
  }
}

// RFC 4254, 4.
void Manager::ProcessGlobalRequest(CryptoPP::BufferedTransformation& in) {
  std::string name;
  bool wantReply = false;
  GetStdString(in, name);
  GetBoolean(in, wantReply);
  CryptoPP::ByteQueue response;
  bool success = true;
  if (!IsKeepAlive(name)) {
    OnActivity();
    const bool server = m_transport->IsServer();
    if (server && name == kForwardRequest && maxRemoteForwards != 0 && m_remoteForwards >= maxRemoteForwards) {
      success = false;
    } else {
      success = HandleGlobalRequest(name, wantReply, in, response);
      if (server && success && name == kForwardRequest) ++m_remoteForwards;
      if (server && success && name == kCancelForwardRequest && m_remoteForwards != 0) --m_remoteForwards;
    }
  }
  if (!wantReply) return;
  CryptoPP::BufferedTransformation& out = *AttachedTransformation();
  PutByte(out, success ? kMsgRequestSuccess : kMsgRequestFailure);
  response.TransferTo(out);
  out.MessageEnd();
}

void Manager::ProcessRequestReply(CryptoPP::byte number, CryptoPP::BufferedTransformation& in) {
  const bool success = number == kMsgRequestSuccess;
  if (m_pendingRequests.empty()) {
    OnUnsolicitedReply(*this, success, in);
    return;
  }
  GlobalRequestHandler* handler = m_pendingRequests.front();
  if (handler->CountsAsActivity()) OnActivity();
  handler->OnReply(*this, success, in);
  m_pendingRequests.pop_front();
  handler->Release();
}

// RFC 4254, 5.1. A refusal is answered with OPEN_FAILURE and the connection
// stays; the channel is gone by then.
void Manager::ProcessChannelOpen(CryptoPP::BufferedTransformation& in) {
  std::string type;
  std::uint32_t sender = 0, window = 0, maxPacket = 0;
  GetStdString(in, type);
  GetUInt32(in, sender);
  GetUInt32(in, window);
  GetUInt32(in, maxPacket);

  std::unique_ptr<Channel> made;
  Channel* entered = nullptr;
  try {
    if (PeerBoundReached(type)) throw ChannelOpenFailure(kOpenResourceShortage, kTooManyChannels, "en");
    Channel* channel = nullptr;
    for (auto h = m_channelOpenHandlers.rbegin(); !channel && h != m_channelOpenHandlers.rend(); ++h)
      channel = (*h)->NewChannel(type, in);
    if (!channel) channel = NewChannel(type, in);
    if (!channel) throw ChannelOpenFailure(kOpenUnknownChannelType, "channel type not supported", "en");
    made.reset(channel);
    channel->m_remoteId = sender;
    channel->m_remoteWindow = window;
    channel->m_remoteMaxPacket = std::min(maxPacket, channel->m_remoteMaxPacket);
    channel->m_state = Channel::OPEN_RECEIVED;
    channel->m_openedByPeer = true;
    channel->m_peerSession = type == kSessionType;
    if (MaxWaitObjects() < GetMaxWaitObjectCount() + channel->GetMaxWaitObjectCount()) {
      channel->OnOpenFailure(*this, kOpenResourceShortage, kTooManyWaitObjects, "");
      throw ChannelOpenFailure(kOpenResourceShortage, kTooManyWaitObjects, "en");
    }
    if (!channel->IsAcceptableMaxPacket(channel->m_remoteMaxPacket)) {
      channel->OnOpenFailure(*this, kOpenAdministrativelyProhibited, kInvalidMaxPacket, "");
      throw ChannelOpenFailure(kOpenAdministrativelyProhibited, kInvalidMaxPacket, "en");
    }
    m_channels.Add(made.release());
    entered = channel;
    CryptoPP::ByteQueue response;
    if (channel->ProcessOpenRequest(*this, in, response)) {
      channel->m_state = Channel::OPEN;
      WriteOpenConfirmation(*channel, response);
    }
  } catch (const ChannelOpenFailure& failure) {
    if (entered) m_channels.Remove(entered->m_localId);
    made.reset();
    WriteOpenFailure(sender, failure);
  }
}

// Sessions are bounded on a server alone (a client takes none); every other
// type, forwarded connections above all, on either side.
bool Manager::PeerBoundReached(const std::string& type) const {
  if (type == kSessionType)
    return m_transport->IsServer() && maxPeerChannels != 0 && PeerChannelCount(true) >= maxPeerChannels;
  return maxForwardedChannels != 0 && PeerChannelCount(false) >= maxForwardedChannels;
}

// A channel's place is free once the peer has closed it, whatever is left
// to do on this side.
std::uint32_t Manager::PeerChannelCount(bool sessions) const {
  std::uint32_t count = 0;
  for (std::uint32_t slot = 0; slot < m_channels.Size(); ++slot)
    if (const Channel* c = m_channels.Find(slot);
        c && c->m_openedByPeer && c->m_peerSession == sessions && !c->m_closeReceived)
      ++count;
  return count;
}

void Manager::WriteOpenConfirmation(Channel& channel, CryptoPP::BufferedTransformation& response) {
  CryptoPP::BufferedTransformation& out = *AttachedTransformation();
  PutByte(out, kMsgChannelOpenConfirmation);
  PutUInt32(out, channel.m_remoteId);
  PutUInt32(out, channel.m_localId);
  PutUInt32(out, channel.m_localWindow);
  PutUInt32(out, channel.m_localMaxPacket);
  response.TransferTo(out);
  out.MessageEnd();
}

void Manager::WriteOpenFailure(std::uint32_t recipient, const ChannelOpenFailure& failure) {
  CryptoPP::BufferedTransformation& out = *AttachedTransformation();
  PutByte(out, kMsgChannelOpenFailure);
  PutUInt32(out, recipient);
  PutUInt32(out, failure.ReasonCode());
  PutStdString(out, failure.Description());
  PutStdString(out, failure.Language());
  out.MessageEnd();
}

// RFC 4254, 5.1 to 5.4: the messages to one of our channels.
void Manager::ProcessChannelMessage(CryptoPP::byte number, CryptoPP::BufferedTransformation& in) {
  std::uint32_t recipient = 0;
  GetUInt32(in, recipient);
  Channel* channel = m_channels.Find(recipient);
  if (!channel)
    throw CauseToDisconnect(kDisconnectProtocolError, "unrecognized channel number in " + MessageName(number), "en");
  Channel& c = *channel;
  const bool open = c.m_state == Channel::OPEN;
  const bool openNotClosed = open && !c.m_closeReceived;
  CryptoPP::BufferedTransformation& out = *AttachedTransformation();

  switch (number) {
    case kMsgChannelOpenConfirmation: {
      Require(c.m_state == Channel::OPEN_SENT, "unexpected channel open confirmation message");
      std::uint32_t maxPacket = 0;
      GetUInt32(in, c.m_remoteId);
      GetUInt32(in, c.m_remoteWindow);
      GetUInt32(in, maxPacket);
      c.m_remoteMaxPacket = std::min(maxPacket, c.m_remoteMaxPacket);
      if (!c.IsAcceptableMaxPacket(c.m_remoteMaxPacket))
        throw ChannelOpenFailure(kOpenAdministrativelyProhibited, kInvalidMaxPacket, "en");
      c.m_state = Channel::OPEN;
      c.OnOpenConfirmation(*this, in, out);
      break;
    }
    case kMsgChannelOpenFailure: {
      Require(c.m_state == Channel::OPEN_SENT, "unexpected channel open failure message");
      std::uint32_t reason = 0;
      std::string description, language;
      GetUInt32(in, reason);
      if (in.AnyRetrievable()) GetStdString(in, description);
      if (in.AnyRetrievable()) GetStdString(in, language);
      c.m_state = Channel::OPEN_FAILED;
      c.OnOpenFailure(*this, reason, description, language);
      m_channels.Remove(recipient);
      break;
    }
    case kMsgChannelWindowAdjust: {
      Require(open, "unexpected channel window adjust message");
      std::uint32_t bytes = 0;
      GetUInt32(in, bytes);
      // A window never exceeds 2^32 - 1 (RFC 4254, 5.2); a peer that adds
      // beyond it gets the most there is rather than a wrapped window.
      c.m_remoteWindow =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{c.m_remoteWindow} + bytes, 0xFFFFFFFF));
      break;
    }
    case kMsgChannelData:
      Require(openNotClosed, "unexpected channel data message");
      if (c.m_eofReceived) {
        c.OnDataAfterEof(in, false, 0);
      } else {
        c.ReceiveData(in, false, 0);
      }
      break;
    case kMsgChannelExtendedData: {
      Require(openNotClosed, "unexpected channel extended data message");
      std::uint32_t code = 0;
      GetUInt32(in, code);
      if (c.m_eofReceived) {
        c.OnDataAfterEof(in, true, code);
      } else {
        c.ReceiveData(in, true, code);
      }
      break;
    }
    case kMsgChannelEof:
      Require(openNotClosed && !c.m_eofReceived, "unexpected channel eof message");
      c.OnEofReceived();
      break;
    case kMsgChannelClose:
      Require(openNotClosed, "unexpected channel close message");
      c.OnCloseReceived();
      break;
    case kMsgChannelRequest: {
      Require(openNotClosed, "unexpected channel request");
      std::string type;
      bool wantReply = false;
      GetStdString(in, type);
      GetBoolean(in, wantReply);
      CryptoPP::ByteQueue response;
      const bool ok = c.ProcessChannelRequest(*this, type, wantReply, in, response);
      if (wantReply && !c.m_closeSent) {
        PutByte(out, ok ? kMsgChannelSuccess : kMsgChannelFailure);
        PutUInt32(out, c.m_remoteId);
        response.TransferTo(out);
        out.MessageEnd();
      }
      break;
    }
    default:  // SUCCESS, FAILURE
      Require(openNotClosed, "unexpected channel request success/failure message");
      c.ProcessRequestReply(*this, number == kMsgChannelSuccess, in);
      break;
  }
}

}  // namespace SSH
