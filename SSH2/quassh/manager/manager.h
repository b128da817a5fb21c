#pragma once
// The session manager of one SSH connection, client or server (the side the
// transport holds). It is a Crypto++ filter: the packet decoder puts each
// received message into it, ended by a message end, and everything it sends
// goes, one message per message end, to its attachment, the packet encoder.
//
// It checks every message against the incoming and outgoing protocol states
// (protocol_states.h) and moves them, handles the transport-layer messages,
// hands key-exchange messages (30-49) to the negotiated key-exchange handler
// and user-authentication messages (50-79) to the authenticator, and during
// a key re-exchange holds back the messages that must wait for the new keys.
//
// Protocol violations leave ProcessMessage, and so Put2, as CauseToDisconnect
// with the states unchanged; whoever feeds the input answers them with
// SendDisconnect. The application derives from the manager and overrides
// the hooks.

#include "SSH2/quassh/manager/incoming_message.h"
#include "SSH2/quassh/ssh_err.h"
#include "SSH2/quassh/transport/version_info.h"

#include <cryptopp/filters.h>
#include <cryptopp/queue.h>
#include <cryptopp/simple.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace SSH {

class TransportState;
class UserAuthHandler;

// Who ended the connection with SSH_MSG_DISCONNECT and what it said.
struct DisconnectRecord {
  enum Origin { NONE = 0, SENT = 1, RECEIVED = 2 };
  int origin = NONE;
  std::uint32_t reasonCode = 0;
  std::string description;
  std::string language;
};

class Manager : public CryptoPP::Multichannel<CryptoPP::Filter> {
 public:
  // transport and authenticator must outlive the manager; the manager stores
  // itself in the authenticator. attachment (owned) may be null and be
  // attached later.
  Manager(TransportState& transport, UserAuthHandler& authenticator,
          CryptoPP::BufferedTransformation* attachment = nullptr);
  ~Manager() override;

  TransportState& GetTransport() const { return *m_transport; }
  UserAuthHandler& GetAuthenticator() const { return *m_authenticator; }
  const DisconnectRecord& GetDisconnectRecord() const { return m_disconnect; }
  // The messages held back during a key re-exchange and their bytes.
  std::size_t QueuedMessageCount() const { return m_queuedMessages.size(); }
  std::uint64_t QueuedBytes() const { return m_queuedBytes; }

  // ---- input ----

  // Received bytes; a message end completes a message, which is handled
  // before the call returns, or held back during a re-exchange and handled
  // right after the peer's NEWKEYS. Too many held back: CauseToDisconnect(2,
  // "incoming message queue overflowed ... (too many bytes)" or "(too many
  // messages)"). Blocking only, else BlockingInputOnly
  // ("Manager"); a message over 262,144 bytes is CauseToDisconnect(2,
  // "decompressed packet length too large"). Returns 0.
  std::size_t Put2(const CryptoPP::byte* begin, std::size_t length, int messageEnd, bool blocking) override;
  // Channel names shorter than 4 bytes are the manager's own input; longer
  // ones start with a 4-byte channel id, and no channel is open here
  // (CryptoPP::InvalidArgument "Manager: channel name names no channel").
  std::size_t ChannelPut2(const std::string& channel, const CryptoPP::byte* begin, std::size_t length, int messageEnd,
                          bool blocking) override;
  // Flushing the own input with a partial message: CannotFlush. Return false.
  bool ChannelFlush(const std::string& channel, bool hardFlush, int propagation = -1, bool blocking = true) override;
  bool ChannelMessageSeriesEnd(const std::string& channel, int propagation = -1, bool blocking = true) override;

  // ---- output ----

  // Our version line with CR LF, unframed; only in READY_TO_SEND_VERSION,
  // else CauseToDisconnect(2, "unexpected out transport state while sending
  // version - should be READY_TO_SEND_VERSION"). Out-state VERSION_SENT.
  void SendVersion(const VersionInfo& ours);
  // Starts (byPeer false) or answers (true) a key exchange with our KEXINIT;
  // counts the exchange and starts the negotiated method once the peer's
  // KEXINIT is held. Out-state DOING_OUT_KEX.
  void SendKexInit(bool byPeer);
  // An SSH_MSG_IGNORE that makes a payload of payloadLength cost as much of
  // the wire as one of paddedLength; nothing when it would not.
  void SendLengthHidingIgnore(std::size_t payloadLength, std::size_t paddedLength);
  // Two SSH_MSG_IGNOREs of 32,500 zero bytes when the outgoing direction
  // compresses, which push what went before out of the compressor's window.
  void FlushCompressionHistory();
  // SSH_MSG_DISCONNECT with the fields of e, unless the incoming state is
  // DISCONNECTED already; both states DISCONNECTED.
  void SendDisconnect(const CauseToDisconnect& e);
  // The "ssh-userauth" service starts: both states IN_SERVICE, the
  // authenticator told.
  void StartService();

  // Each calls the state's hook when the value changes.
  void SetInState(std::uint32_t state);
  void SetOutState(std::uint32_t state);

  // ---- hooks; each does nothing unless said ----

  virtual void OnInStateChange(std::uint32_t newState);
  virtual void OnOutStateChange(std::uint32_t newState);
  // kexCount: the KEXINITs we have sent; reason 0 first exchange, 1 a
  // re-exchange we started, 2 one the peer started.
  virtual void OnKexInitSent(std::uint32_t kexCount, std::uint32_t reason);
  virtual void OnKexComplete(std::uint32_t kexCount, std::uint32_t reason);
  // The outgoing stages have just been replaced.
  virtual void OnOutgoingKeysChanged();
  // length: the whole message, its number byte included.
  virtual void OnIgnore(std::uint64_t length);
  virtual void OnUnimplemented(std::uint32_t sequenceNumber);
  virtual void OnDebug(bool alwaysDisplay, const std::string& message, const std::string& language);
  // A user-authentication message after authentication; it is not answered.
  virtual void OnLateUserAuthMessage(CryptoPP::byte number, CryptoPP::BufferedTransformation& reader);
  // Connection-layer traffic that is not keep-alive traffic.
  virtual void OnActivity();

 private:
  void ProcessMessage(IncomingMessage& m);
  // After a message that may have settled the exchange, the held-back ones.
  void ProcessQueuedMessages();
  void HoldBack(IncomingMessage& m);
  void WriteUnimplemented(std::uint32_t sequenceNumber);

  // The branches of ProcessMessage.
  void ProcessKexPacket(IncomingMessage& m);
  void ProcessUserAuthPacket(IncomingMessage& m);
  void ProcessDisconnect(IncomingMessage& m);
  void ProcessIgnore(IncomingMessage& m);
  void ProcessUnimplemented(IncomingMessage& m);
  void ProcessDebug(IncomingMessage& m);
  void ProcessServiceRequest(IncomingMessage& m);
  void ProcessServiceAccept(IncomingMessage& m);
  void ProcessKexInit(IncomingMessage& m);
  void ProcessNewKeys(IncomingMessage& m);
  void ProcessConnectionMessage(IncomingMessage& m);
  void ProcessVersionLine(IncomingMessage& m);

  // The stages of a direction from the current exchange.
  void ConfigureOutgoingStages();
  void ConfigureIncomingStages();

  TransportState* m_transport;
  UserAuthHandler* m_authenticator;
  // The message being assembled.
  bool m_numberSeen = false;
  CryptoPP::byte m_messageNumber = 0;
  std::uint32_t m_packetLength = 0;
  CryptoPP::ByteQueue m_packet;
  // Held back during a key re-exchange, in arrival order.
  std::deque<std::unique_ptr<IncomingMessage>> m_queuedMessages;
  std::uint64_t m_queuedBytes = 0;
  bool m_ignoreNextKexPacket = false;
  DisconnectRecord m_disconnect;
};

}  // namespace SSH
