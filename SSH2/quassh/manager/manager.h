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
//
// After authentication it speaks the connection protocol (RFC 4254): global
// requests both ways, channels opened either way and kept in its channel
// table, and, once per pass of the event loop, ServiceChannels, which
// answers pending opens, closes, re-opens windows, pumps the channels'
// sources and lets one channel send.

#include "SSH2/quassh/channels/channel_table.h"
#include "SSH2/quassh/manager/connection_handlers.h"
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
#include <vector>

namespace CryptoPP {
class NonblockingSinkInfo;
}

namespace SSH {

class Channel;
class ChannelOpenFailure;

// Global request names answered at once, without the application: our own
// keep-alive request and the one OpenSSH sends.
inline constexpr char kKeepAliveRequest[] = "keepalive@quassh.invalid";
inline constexpr char kOpenSshKeepAliveRequest[] = "keepalive@openssh.com";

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
  // More wait objects than the event loop can wait on. Text "SSH: too many
  // wait objects".
  class TooManyWaitObjects : public Err {
   public:
    TooManyWaitObjects();
  };

  // No bound on a send turn but the channel's own: a whole packet of the
  // peer's maximum size within its window (Channel::SendTurn).
  static constexpr std::uint32_t kUnpaced = 0xFFFFFFFF;

  // transport and authenticator must outlive the manager; the manager stores
  // itself in the authenticator. attachment (owned) may be null and be
  // attached later.
  Manager(TransportState& transport, UserAuthHandler& authenticator,
          CryptoPP::BufferedTransformation* attachment = nullptr);
  ~Manager() override;

  TransportState& GetTransport() const { return *m_transport; }
  UserAuthHandler& GetAuthenticator() const { return *m_authenticator; }
  const DisconnectRecord& GetDisconnectRecord() const { return m_disconnect; }
  // The messages held back during a key re-exchange and their bytes; of
  // those, the channel data within the windows we granted.
  std::size_t QueuedMessageCount() const { return m_queuedMessages.size(); }
  std::uint64_t QueuedBytes() const { return m_queuedBytes; }
  std::uint64_t QueuedWindowBytes() const { return m_queuedWindowBytes; }

  // ---- input ----

  // Received bytes; a message end completes a message, which is handled
  // before the call returns, or held back during a re-exchange and handled
  // right after the peer's NEWKEYS. Channel data within the window we granted
  // is what the peer may send until it reads our KEXINIT: it counts against
  // that window, everything else against the byte limit. Too many held back:
  // CauseToDisconnect(2, "incoming message queue overflowed ... (too many
  // bytes)" or "(too many messages)"). Blocking only, else BlockingInputOnly
  // ("Manager"); a message over 262,144 bytes is CauseToDisconnect(2,
  // "decompressed packet length too large"). Returns 0.
  std::size_t Put2(const CryptoPP::byte* begin, std::size_t length, int messageEnd, bool blocking) override;
  // Channel names shorter than 4 bytes are the manager's own input; longer
  // ones start with a 4-byte big-endian channel id, and the rest of the name
  // goes with the data to that channel (CryptoPP::InvalidArgument "Manager:
  // channel name names no channel" when no channel has the id). Returns
  // what the target returns.
  std::size_t ChannelPut2(const std::string& channel, const CryptoPP::byte* begin, std::size_t length, int messageEnd,
                          bool blocking) override;
  // A channel's name flushes the channel and ends its series; flushing the
  // own input with a partial message: CannotFlush. Return false.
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

  // ---- connection layer ----

  // SSH_MSG_GLOBAL_REQUEST with everything data holds (none when null);
  // want_reply is set exactly when a handler is given, which is told the
  // reply. Replies are matched to requests in sending order.
  void SendGlobalRequest(const std::string& name, CryptoPP::BufferedTransformation* data,
                         GlobalRequestHandler* handler);
  // Every pending entry of old is released and replaced by replacement, or
  // by NullGlobalRequestHandler when that is null; nothing when both agree.
  void ReplaceRequestHandler(GlobalRequestHandler* old, GlobalRequestHandler* replacement);
  // Takes a channel we open into the table and gives it its number;
  // TooManyWaitObjects when the loop could not wait on its wait objects too,
  // and the channel stays the caller's.
  Channel* AddChannel(Channel* channel);
  // SSH_MSG_CHANNEL_OPEN for a channel of the table.
  void SendChannelOpen(Channel& channel);
  // The handler added last is asked first; adding one again moves it last.
  void AddChannelOpenHandler(ChannelOpenHandler* handler);
  // OnRemoved, then no longer asked; nothing when not registered.
  void RemoveChannelOpenHandler(ChannelOpenHandler* handler);
  // Registers a component again; an owned one is deleted once removed.
  void AddComponent(Component* component, bool owned);
  // The bound channels are told and unbound, then the component, whose
  // exceptions are ignored; nothing when not registered.
  void RemoveComponent(Component* component);
  bool IsComponentRegistered(const Component* component) const;
  bool AnyChannel() const { return m_channels.Count() != 0; }
  // Slots of the channel table, empty ones included, and the channel in a
  // slot (null when empty or beyond the end).
  std::size_t GetChannelCount() const { return m_channels.Size(); }
  Channel* GetChannel(std::size_t slot) const;
  std::size_t PendingRequestCount() const { return m_pendingRequests.size(); }
  // One servicing pass over the channels, then one channel sends; only in
  // service and after authentication, else just a flush of the output.
  void ServiceChannels();

  // ---- waiting ----

  // The connection's, the output chain's, the components' and the channels'.
  unsigned int GetMaxWaitObjectCount() const override;
  // The connection's and the output chain's wait objects, then, in service,
  // the components' and the channels'. Paces the send turns of the next pass
  // (MaxChannelDataChunk); a channel that holds back received data, or that
  // can send while the sink has room, makes the wait return at once.
  void GetWaitObjects(CryptoPP::WaitObjectContainer& container, const CryptoPP::CallStack& callStack) override;
  // After a wait: the connection's events, each component's (last registered
  // first), then each channel's loop tick in slot order.
  void DispatchEvents();
  // Without sink information, always; else while the sink holds less than
  // 1,024 bytes.
  bool CanSendChannelData() const;
  void SetSinkInfo(CryptoPP::NonblockingSinkInfo* info) { m_sinkInfo = info; }
  // The bound on one send turn: kUnpaced, unless several channels share a
  // sink whose speed is known; then a tenth of a second's worth, in whole
  // KiB, at least 2 KiB, so that no channel waits long behind another.
  std::uint32_t MaxChannelDataChunk() const { return m_maxChannelDataChunk; }

  // How far channels take data beyond their window: off, 0 bytes.
  bool allowWindowOverrun = false;
  std::uint32_t negativeWindowTolerance = 0;
  // What the peer may hold (0: no bound), counting what it opened and has
  // not closed: on a server, "session" channels; on either side, channels of
  // every other type, the forwarded connections ("direct-tcpip",
  // "forwarded-tcpip") above all, of which a browser through a SOCKS
  // forwarding opens hundreds; on a server, "tcpip-forward" requests granted
  // and not cancelled. Beyond them a channel open is refused with reason 4
  // (resource shortage) and a forwarding request fails; the connection goes
  // on.
  std::uint32_t maxPeerChannels = 10;
  std::uint32_t maxForwardedChannels = 1000;
  std::uint32_t maxRemoteForwards = 256;
  // Their counts now.
  std::uint32_t PeerSessionCount() const { return PeerChannelCount(true); }
  std::uint32_t PeerForwardedCount() const { return PeerChannelCount(false); }
  std::uint32_t RemoteForwardCount() const { return m_remoteForwards; }

  // ---- hooks; each does nothing unless said ----

  // The most wait objects the event loop can wait on.
  virtual unsigned int MaxWaitObjects() const = 0;
  // The wait objects of the connection itself.
  virtual unsigned int ConnectionMaxWaitObjectCount() const = 0;
  virtual void GetConnectionWaitObjects(CryptoPP::WaitObjectContainer& container, const CryptoPP::CallStack& callStack);
  // After each wait.
  virtual void ProcessConnectionEvents();
  // The channel for an open that no ChannelOpenHandler took; null refuses
  // the type.
  virtual Channel* NewChannel(const std::string& type, CryptoPP::BufferedTransformation& reader) = 0;
  virtual void BeforeServiceChannels();
  // A global request other than the keep-alives; the result and
  // responseData answer it when a reply is wanted. Returns false.
  virtual bool HandleGlobalRequest(const std::string& name, bool wantReply, CryptoPP::BufferedTransformation& reader,
                                   CryptoPP::BufferedTransformation& responseData);
  // A reply with no request pending: OnActivity, then the (success, reader)
  // form, which calls the (success) form.
  virtual void OnUnsolicitedReply(Manager& manager, bool success, CryptoPP::BufferedTransformation& reader);
  virtual void OnUnsolicitedReply(bool success);
  virtual void OnUnsolicitedReply(bool success, CryptoPP::BufferedTransformation& reader);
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
  // Charges held-back channel data (the copy of message) to its channel's
  // window when it fits in what the window has left; else it stays the
  // byte limit's.
  void ChargeToWindow(IncomingMessage& copy, const CryptoPP::BufferedTransformation& message);
  // Gives a held-back message's charge back before it is processed.
  void ReleaseWindowCharge(const IncomingMessage& m);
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

  // The connection layer.
  void ProcessGlobalRequest(CryptoPP::BufferedTransformation& in);
  void ProcessRequestReply(CryptoPP::byte number, CryptoPP::BufferedTransformation& in);
  void ProcessChannelOpen(CryptoPP::BufferedTransformation& in);
  // Whether the peer holds as many channels of the type as it may.
  bool PeerBoundReached(const std::string& type) const;
  // Sessions, or the channels of the other types, that the peer opened and
  // has not closed.
  std::uint32_t PeerChannelCount(bool sessions) const;
  void ProcessChannelMessage(CryptoPP::byte number, CryptoPP::BufferedTransformation& in);
  void WriteOpenConfirmation(Channel& channel, CryptoPP::BufferedTransformation& response);
  void WriteOpenFailure(std::uint32_t recipient, const ChannelOpenFailure& failure);
  // Closes a channel whose EOF has gone both ways (or that failed) when it
  // asked to.
  static void ApplyAutoClose(Channel& channel);
  void FlushOutput();
  // The channel named by the first 4 bytes of a channel name.
  Channel& NamedChannel(const std::string& name) const;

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
  std::uint64_t m_queuedWindowBytes = 0;
  bool m_ignoreNextKexPacket = false;
  ChannelTable m_channels;
  // Handlers of the requests sent with want_reply, in sending order.
  std::deque<GlobalRequestHandler*> m_pendingRequests;
  std::vector<ChannelOpenHandler*> m_channelOpenHandlers;
  struct ComponentEntry {
    Component* component;
    bool owned;
  };
  std::vector<ComponentEntry> m_components;
  DisconnectRecord m_disconnect;
  CryptoPP::NonblockingSinkInfo* m_sinkInfo = nullptr;
  std::uint32_t m_maxChannelDataChunk = kUnpaced;
  std::uint32_t m_remoteForwards = 0;
};

}  // namespace SSH
