/*
 * Builds and configures the transport of one connection and holds the results of each exchange.
 * The constructor installs the default cipher, MAC and compression lists through the same checked
 * setters the application uses. The configuration calls latch the protocol side, so client-only
 * and server-only settings cannot be mixed on one transport. The Require helpers turn a wrong side
 * or state into a protocol-error disconnect. KEXINIT payloads are decoded before anything is
 * stored, and the first exchange hash that is set also fixes the session identifier.
 */
#include "SSH2/quassh/transport/transport_state.h"

#include "SSH2/quassh/name_lists.h"
#include "SSH2/quassh/signer.h"
#include "SSH2/quassh/ssh_err.h"
#include "SSH2/quassh/transport/kex_handler.h"
#include "SSH2/quassh/transport/protocol_states.h"

#include <cryptopp/filters.h>
#include <cryptopp/queue.h>

namespace SSH {

namespace {

// Every name that the Set...Algorithms calls accept; each of these lists includes "none".
const char kSupportedCiphers[] =
    "aes256-cbc,twofish256-cbc,twofish-cbc,aes128-cbc,twofish128-cbc,blowfish-cbc,3des-cbc,arcfour,cast128-cbc,none";
const char kSupportedMacs[] = "hmac-sha1,hmac-sha1-96,hmac-md5,hmac-md5-96,none";
const char kSupportedCompressions[] = "zlib,none";

// The cipher and MAC defaults leave out "none". A name is chosen only when both lists hold it, so
// with the defaults these directions cannot be agreed as "none".
const char kDefaultCiphers[] =
    "aes256-cbc,twofish256-cbc,twofish-cbc,aes128-cbc,twofish128-cbc,blowfish-cbc,3des-cbc,arcfour,cast128-cbc";
const char kDefaultMacs[] = "hmac-sha1,hmac-md5,hmac-sha1-96,hmac-md5-96";
const char kDefaultCompressions[] = "zlib,none";
const char kDefaultHostKeyAlgorithms[] = "ssh-rsa,ssh-dss";

// The disconnect reason used by the Require helpers.
const std::uint32_t kProtocolError = 2;

void SetChecked(std::string& field, const std::string& list, const char* supported, const char* setter) {
  // The list is checked before the field is assigned, so a rejected list leaves the previous one
  // in place; setter names the calling method in the message.
  if (!NameListIsSubset(list, supported))
    throw CryptoPP::InvalidArgument(std::string("KexInitPacket::") + setter + "(): invalid algorithm list");
  field = list;
}

// The payload's record; the target is untouched when decoding fails.
KexInitPacket Decoded(const std::string& payload) {
  CryptoPP::StringStore source(payload);
  // Decoding into a local record means that a throwing Decode leaves the caller's stored record
  // and payload untouched.
  KexInitPacket record;
  record.Decode(source);
  return record;
}

}  // namespace

// The incoming cipher, MAC and decompressor start without an attachment, while the outgoing cipher
// and compressor each start attached to a ByteQueue; the decompressor gets level -1.
TransportState::TransportState(CryptoPP::RandomNumberGenerator& rng, LogSink* logSink, std::uint64_t queuedBytesLimit,
                               std::uint64_t queuedMessagesLimit, int compressionLevel)
    : m_rng(rng),
      m_logSink(logSink),
      m_queuedBytesLimit(queuedBytesLimit),
      m_queuedMessagesLimit(queuedMessagesLimit),
      m_hostKeyAlgorithms(kDefaultHostKeyAlgorithms),
      m_inCipher(nullptr),
      m_outCipher(new CryptoPP::ByteQueue),
      m_inMac(nullptr),
      m_outMac(nullptr),
      m_inCompressor(nullptr, -1),
      m_outCompressor(new CryptoPP::ByteQueue, compressionLevel) {
  // The defaults pass the same checks as application lists. The host key default is set in the
  // initializer list so that the constructor latches no side.
  SetEncryptionAlgorithms(kDefaultCiphers);
  SetMacAlgorithms(kDefaultMacs);
  SetCompressionAlgorithms(kDefaultCompressions);
}

TransportState::~TransportState() = default;

void TransportState::SetProtocolSide(std::uint32_t side) {
  // Repeating the stored side is allowed, and passing kSideUndetermined while undetermined leaves
  // the side undetermined.
  if (m_side == kSideUndetermined) {
    m_side = side;
  } else if (m_side != side) {
    throw CryptoPP::InvalidArgument("Operation conflicts with previous operations determining protocol side");
  }
}

void TransportState::AddKexHandler(KexHandler& handler) {
  // The side is latched before the handler is appended, so a handler of the other side is rejected
  // and not stored.
  SetProtocolSide(handler.GetSide());
  m_kexHandlers.push_back(&handler);
}

void TransportState::AddSigner(const Signer& signer) {
  SetProtocolSide(kSideServer);
  const std::string name = signer.GetAlgorithmName();
  // A second signer for an algorithm already present is rejected before it is stored. This keeps
  // m_signerNames free of duplicates for Negotiate's lookup.
  if (NameListContains(m_signerNames, name))
    throw CryptoPP::InvalidArgument("TransportState: a signer for algorithm '" + name + "' has already been added");
  m_signers.push_back(&signer);
  NameListMerge(m_signerNames, name);
}

void TransportState::SetHostKeyAlgorithms(const std::string& list) {
  // Setting this list latches the client side, so a server cannot be given one.
  SetProtocolSide(kSideClient);
  m_hostKeyAlgorithms = list;
}

void TransportState::SetEncryptionAlgorithms(const std::string& list) {
  SetChecked(m_ciphers, list, kSupportedCiphers, "SetEncryptionAlgorithms");
}

void TransportState::SetMacAlgorithms(const std::string& list) {
  SetChecked(m_macs, list, kSupportedMacs, "SetMacAlgorithms");
}

void TransportState::SetCompressionAlgorithms(const std::string& list) {
  SetChecked(m_compressions, list, kSupportedCompressions, "SetCompressionAlgorithms");
}

void TransportState::RequireClient() const {
  if (!IsClient()) throw CauseToDisconnect(kProtocolError, "received packet meant for client", "en");
}

void TransportState::RequireServer() const {
  if (!IsServer()) throw CauseToDisconnect(kProtocolError, "received packet meant for server", "en");
}

void TransportState::RequireInState(std::uint32_t expected, const std::string& text) const {
  if (m_inState != expected) throw CauseToDisconnect(kProtocolError, text, "en");
}

void TransportState::RequireOutState(std::uint32_t expected, const std::string& text) const {
  if (m_outState != expected) throw CauseToDisconnect(kProtocolError, text, "en");
}

bool TransportState::IsKexSettled() const {
  // Both halves must be past the key exchange; a half still exchanging keys or waiting for NEWKEYS
  // means an exchange is under way.
  const bool inSettled = m_inState == InStates::WAITING_FOR_SERVICE_REQUEST ||
                         m_inState == InStates::WAITING_FOR_SERVICE_ACCEPT || m_inState == InStates::IN_SERVICE;
  const bool outSettled = m_outState == OutStates::NEWKEYS_SENT || m_outState == OutStates::IN_SERVICE;
  return inSettled && outSettled;
}

// While the side is undetermined, both directions come out as kClientToServer.
std::uint32_t TransportState::IncomingDirection() const { return IsClient() ? kServerToClient : kClientToServer; }

std::uint32_t TransportState::OutgoingDirection() const { return IsServer() ? kServerToClient : kClientToServer; }

// RFC 4253, 6: packet_length, padding_length and at least 4 bytes of padding.
std::size_t TransportState::PacketSizeFor(std::size_t payloadLength) const {
  const std::size_t block = m_outCipher.PacketBlockSize();
  // Adds 9 bytes (4 of length, 1 of padding length, 4 of minimum padding) and rounds up to the
  // block. For example, block 8 and payload 10 give (10 + 9 + 7) / 8 * 8 = 24.
  return (payloadLength + 9 + block - 1) / block * block;
}

std::size_t TransportState::MaxPayloadFor(std::size_t limit) const {
  const std::size_t block = m_outCipher.PacketBlockSize();
  const std::size_t blocks = limit / block;
  // A limit below one block leaves no packet, and returning here also keeps blocks - 1 from
  // wrapping.
  if (blocks == 0) return 0;
  const std::size_t room = (blocks - 1) * block + 1;
  // Guards against unsigned wrap when the room is 9 bytes or less.
  return room > 9 ? room - 9 : 0;
}

void TransportState::SetOwnKexInitPayload(const std::string& payload) {
  // Decoded first, so a payload that fails to decode changes neither stored field.
  KexInitPacket record = Decoded(payload);
  m_ownKexInitPayload = payload;
  m_ownKexInit = record;
}

void TransportState::SetPeerKexInitPayload(const std::string& payload) {
  KexInitPacket record = Decoded(payload);
  m_peerKexInitPayload = payload;
  m_peerKexInit = record;
}

void TransportState::SetExchangeHash(const CryptoPP::SecByteBlock& h) {
  m_exchangeHash = h;
  // Only the first H sets the session identifier, and later exchanges keep it.
  if (m_sessionId.empty()) m_sessionId = h;
}

void TransportState::SetHostKey(const std::string& blob, const std::string& algorithm) {
  m_hostKeyBlob = blob;
  m_hostKeyAlgorithm = algorithm;
}

}  // namespace SSH
