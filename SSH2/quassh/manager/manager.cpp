/*
 * Sets up and tears down the session manager, moves its incoming and outgoing protocol states,
 * sends SSH_MSG_DISCONNECT and SSH_MSG_UNIMPLEMENTED, and starts the user-authentication service.
 * State changes go through SetInState and SetOutState, which write the transport and then call the
 * matching hook. The remaining definitions are the empty defaults of the hooks a derived manager
 * overrides. The destructor releases the pending request handlers, the open handlers and the
 * components, in that order.
 */
#include "SSH2/quassh/manager/manager.h"

#include "SSH2/quassh/auth/user_auth_handler.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/message_numbers.h"
#include "SSH2/quassh/transport/protocol_states.h"
#include "SSH2/quassh/transport/transport_state.h"

namespace SSH {

Manager::Manager(TransportState& transport, UserAuthHandler& authenticator,
                 CryptoPP::BufferedTransformation* attachment)
    : m_transport(&transport), m_authenticator(&authenticator) {
  // Detach makes the packet encoder the filter's owned attachment, where every outgoing message is
  // written.
  Detach(attachment);
  // The authenticator keeps this pointer, which is why it must not outlive its use by the manager.
  m_authenticator->SetManager(this);
}

// Pending handlers, open handlers and components go last first, before the
// channel table deletes the channels and the filter the output chain.
Manager::~Manager() {
  // Each handler is removed before it is called, so the list never holds one that was released.
  // Exceptions are swallowed because a destructor must not throw.
  while (!m_pendingRequests.empty()) {
    GlobalRequestHandler* handler = m_pendingRequests.back();
    m_pendingRequests.pop_back();
    try {
      handler->Release();
    } catch (...) {
    }
  }
  while (!m_channelOpenHandlers.empty()) {
    ChannelOpenHandler* handler = m_channelOpenHandlers.back();
    m_channelOpenHandlers.pop_back();
    try {
      handler->OnRemoved();
    } catch (...) {
    }
  }
  while (!m_components.empty()) RemoveComponent(m_components.back().component);
}

Manager::TooManyWaitObjects::TooManyWaitObjects() : Err(OTHER_ERROR, "too many wait objects") {}

void Manager::SetInState(std::uint32_t state) {
  // Setting the current state again does not call the hook.
  if (m_transport->InState() == state) return;
  m_transport->SetInState(state);
  OnInStateChange(state);
}

void Manager::SetOutState(std::uint32_t state) {
  if (m_transport->OutState() == state) return;
  m_transport->SetOutState(state);
  OnOutStateChange(state);
}

// RFC 4253, 11.1.
void Manager::SendDisconnect(const CauseToDisconnect& e) {
  // The check relies on the DISCONNECTED state set below, so a second call sends nothing.
  if (m_transport->InState() == InStates::DISCONNECTED) return;
  CryptoPP::BufferedTransformation& out = *AttachedTransformation();
  PutByte(out, kMsgDisconnect);
  PutUInt32(out, e.ReasonCode());
  PutStdString(out, e.Description());
  PutStdString(out, e.Language());
  out.MessageEnd();
  SetInState(InStates::DISCONNECTED);
  SetOutState(OutStates::DISCONNECTED);
  m_disconnect = {DisconnectRecord::SENT, e.ReasonCode(), e.Description(), e.Language()};
}

void Manager::StartService() {
  m_transport->SetServiceStarted(true);
  // The states change before the authenticator is told, so its OnServiceStart already sees
  // IN_SERVICE.
  SetInState(InStates::IN_SERVICE);
  SetOutState(OutStates::IN_SERVICE);
  m_authenticator->OnServiceStart();
}

void Manager::WriteUnimplemented(std::uint32_t sequenceNumber) {
  CryptoPP::BufferedTransformation& out = *AttachedTransformation();
  PutByte(out, kMsgUnimplemented);
  // The sequence number of the message being rejected (RFC 4253, 11.4).
  PutUInt32(out, sequenceNumber);
  out.MessageEnd();
}

void Manager::GetConnectionWaitObjects(CryptoPP::WaitObjectContainer&, const CryptoPP::CallStack&) {}
void Manager::ProcessConnectionEvents() {}
void Manager::BeforeServiceChannels() {}
bool Manager::HandleGlobalRequest(const std::string&, bool, CryptoPP::BufferedTransformation&,
                                  CryptoPP::BufferedTransformation&) {
  return false;
}
void Manager::OnUnsolicitedReply(Manager&, bool success, CryptoPP::BufferedTransformation& reader) {
  // The Manager argument is not used: the call only counts as activity and then goes to the
  // two-argument form.
  OnActivity();
  OnUnsolicitedReply(success, reader);
}
void Manager::OnUnsolicitedReply(bool) {}
void Manager::OnUnsolicitedReply(bool success, CryptoPP::BufferedTransformation&) { OnUnsolicitedReply(success); }
void Manager::OnInStateChange(std::uint32_t) {}
void Manager::OnOutStateChange(std::uint32_t) {}
void Manager::OnKexInitSent(std::uint32_t, std::uint32_t) {}
void Manager::OnKexComplete(std::uint32_t, std::uint32_t) {}
void Manager::OnOutgoingKeysChanged() {}
void Manager::OnIgnore(std::uint64_t) {}
void Manager::OnUnimplemented(std::uint32_t) {}
void Manager::OnDebug(bool, const std::string&, const std::string&) {}
void Manager::OnLateUserAuthMessage(CryptoPP::byte, CryptoPP::BufferedTransformation&) {}
void Manager::OnActivity() {}

}  // namespace SSH
