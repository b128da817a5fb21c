// The key exchange as the manager drives it (RFC 4253, 7 and 9): KEXINIT both
// ways, the method's own messages, NEWKEYS and the switch of the stages.
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/kex_handler.h"
#include "SSH2/quassh/transport/kex_init_packet.h"
#include "SSH2/quassh/transport/log_sink.h"
#include "SSH2/quassh/transport/message_numbers.h"
#include "SSH2/quassh/transport/protocol_states.h"
#include "SSH2/quassh/transport/transport_state.h"

#include <cryptopp/filters.h>

namespace SSH {

namespace {

// The service a client requests right after sending its first NEWKEYS.
const char kUserAuthService[] = "ssh-userauth";

// Why a KEXINIT was sent.
const std::uint32_t kFirstExchange = 0;
const std::uint32_t kStartedByUs = 1;
const std::uint32_t kStartedByPeer = 2;

}  // namespace

void Manager::SendKexInit(bool byPeer) {
  TransportState& transport = *m_transport;
  transport.BuildKexInit();
  const std::string& payload = transport.OwnKexInitPayload();
  CryptoPP::BufferedTransformation& out = *AttachedTransformation();
  PutRaw(out, payload.data(), payload.size());
  out.MessageEnd();
  transport.SetOwnKexInitSent(true);
  SetOutState(OutStates::DOING_OUT_KEX);

  // The reason is taken before the count goes up. Count 0 gives reason 0 and count 1; count 1 with
  // byPeer false gives reason 1 and count 2.
  const std::uint32_t reason = transport.KexCount() == 0 ? kFirstExchange : byPeer ? kStartedByPeer : kStartedByUs;
  transport.SetKexCount(transport.KexCount() + 1);
  transport.SetKexReason(reason);
  OnKexInitSent(transport.KexCount(), reason);

  // When we answer a peer's KEXINIT it is already held, so the method starts now. Otherwise
  // ProcessKexInit starts it when the peer's KEXINIT arrives.
  if (transport.PeerKexInitHeld()) {
    transport.Negotiate();
    transport.CurrentHandler()->StartKeyExchange(out);
  }
}

void Manager::ProcessKexInit(IncomingMessage& m) {
  TransportState& transport = *m_transport;
  // Not during an exchange, and never again once disconnected.
  const std::uint32_t in = transport.InState();
  if (in != InStates::READY_FOR_KEX && in != InStates::WAITING_FOR_SERVICE_REQUEST &&
      in != InStates::WAITING_FOR_SERVICE_ACCEPT && in != InStates::IN_SERVICE)
    throw CauseToDisconnect(kDisconnectProtocolError,
                            "received KexInit packet inappropriate for current transport state", "en");

  // Kept as received: the exchange hash covers these bytes.
  std::string payload;
  // The whole message, number byte included, is transferred into the string.
  CryptoPP::StringSink sink(payload);
  m.reader->TransferAllTo(sink);
  transport.SetPeerKexInitPayload(payload);
  transport.SetPeerKexInitHeld(true);

  // RFC 4253, 7: a packet sent on a wrong guess is ignored.
  LogSink* log = transport.GetLogSink();
  // Only a guessed packet on a wrong guess is skipped. The flag is consumed by the next
  // ProcessKexPacket.
  if (transport.PeerKexInit().m_firstKexPacketFollows && transport.PeerGuessedWrong()) {
    m_ignoreNextKexPacket = true;
    if (log) log->LogInfo("Will ignore first key exchange method packet");
  } else if (log) {
    log->LogInfo("Will act on first key exchange method packet");
  }
  SetInState(InStates::DOING_IN_KEX);

  const std::uint32_t out = transport.OutState();
  // In these out-states negotiation starts at once. Otherwise we have not sent a KEXINIT for this
  // exchange, and SendKexInit(true) answers it, then starts the method because the peer's KEXINIT
  // is now held.
  if (out == OutStates::DOING_OUT_KEX || out == OutStates::READY_TO_SEND_VERSION) {
    transport.Negotiate();
    transport.CurrentHandler()->StartKeyExchange(*AttachedTransformation());
  } else {
    SendKexInit(true);
  }
}

void Manager::ProcessKexPacket(IncomingMessage& m) {
  TransportState& transport = *m_transport;
  transport.RequireInState(InStates::DOING_IN_KEX, "unexpected key exchange packet");
  // The skipped packet is dropped before the out-state check, and only once.
  if (m_ignoreNextKexPacket) {
    m_ignoreNextKexPacket = false;
    return;
  }
  transport.RequireOutState(OutStates::DOING_OUT_KEX,
                            "unexpected out transport state while handling received key exchange packet - should be "
                            "DOING_OUT_KEX");
  CryptoPP::BufferedTransformation& out = *AttachedTransformation();
  // False while the method still needs more messages from the peer.
  if (!transport.CurrentHandler()->ProcessKexPacket(*m.reader, out)) return;

  // Our side is complete: new keys for what we send from here on.
  PutByte(out, kMsgNewKeys);
  out.MessageEnd();
  ConfigureOutgoingStages();
  OnOutgoingKeysChanged();
  OnKexComplete(transport.KexCount(), transport.KexReason());
  // After a re-exchange the service simply continues. After the first exchange, a client also
  // sends its SERVICE_REQUEST at once, already under the new keys.
  if (transport.ServiceStarted()) {
    SetOutState(OutStates::IN_SERVICE);
  } else {
    SetOutState(OutStates::NEWKEYS_SENT);
    if (transport.IsClient()) {
      PutByte(out, kMsgServiceRequest);
      PutStdString(out, kUserAuthService);
      out.MessageEnd();
    }
  }
  // The incoming direction keeps its old keys until the peer's NEWKEYS arrives.
  SetInState(InStates::WAITING_FOR_NEWKEYS);
}

void Manager::ProcessNewKeys(IncomingMessage& m) {
  TransportState& transport = *m_transport;
  transport.RequireInState(InStates::WAITING_FOR_NEWKEYS, "unexpected SSH_MSG_NEWKEYS");
  // ExpectMessage checks that the message's number byte is NEWKEYS.
  ExpectMessage(*m.reader, kMsgNewKeys);
  // Replaced only now, so every message the peer sends after its NEWKEYS is read with the new
  // keys.
  ConfigureIncomingStages();
  if (transport.ServiceStarted()) {
    SetInState(InStates::IN_SERVICE);
  } else {
    SetInState(transport.IsClient() ? InStates::WAITING_FOR_SERVICE_ACCEPT : InStates::WAITING_FOR_SERVICE_REQUEST);
  }
}

// Each stage is built from this exchange's hash, shared secret, exchange hash and session id for
// direction d. The boolean arguments are the mirror image of those in ConfigureIncomingStages.
void Manager::ConfigureOutgoingStages() {
  TransportState& t = *m_transport;
  const std::uint32_t d = t.OutgoingDirection();
  CryptoPP::HashTransformation& hash = t.CurrentHandler()->GetHash();
  t.OutgoingCipher().Configure(t.NegotiatedCipher(d), hash, t.SharedSecret(), t.ExchangeHash(), t.SessionId(), d,
                               false);
  t.OutgoingMac().Configure(t.NegotiatedMac(d), hash, t.SharedSecret(), t.ExchangeHash(), t.SessionId(), d, true,
                            t.PeerVersion());
  t.OutgoingCompressor().Configure(t.NegotiatedCompression(d), true);
}

void Manager::ConfigureIncomingStages() {
  TransportState& t = *m_transport;
  const std::uint32_t d = t.IncomingDirection();
  CryptoPP::HashTransformation& hash = t.CurrentHandler()->GetHash();
  t.IncomingCipher().Configure(t.NegotiatedCipher(d), hash, t.SharedSecret(), t.ExchangeHash(), t.SessionId(), d, true);
  t.IncomingMac().Configure(t.NegotiatedMac(d), hash, t.SharedSecret(), t.ExchangeHash(), t.SessionId(), d, false,
                            t.PeerVersion());
  t.IncomingDecompressor().Configure(t.NegotiatedCompression(d), false);
}

}  // namespace SSH
