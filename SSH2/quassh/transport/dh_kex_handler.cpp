/*
 * Runs a Diffie-Hellman exchange on either side as a small state machine driven by
 * StartKeyExchange and ProcessKexPacket. SelectGroup either builds the fixed group's domain or
 * marks a group exchange with no domain. While m_domain is empty, the next packet is read as the
 * group (client) or the group request (server); once it is set, the next packet is the init or
 * reply that yields K. K, the host key and the exchange hash H are all stored in the transport,
 * and H is computed from values the transport holds. Every failure leaves through Fail as a
 * disconnect.
 */
#include "SSH2/quassh/transport/dh_kex_handler.h"

#include "SSH2/quassh/kex_names.h"
#include "SSH2/quassh/name_lists.h"
#include "SSH2/quassh/signer.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/transport_state.h"

#include <cryptopp/filters.h>

#include <algorithm>

namespace SSH {

namespace {

// Message numbers (RFC 4253, 12; RFC 4419, 5).
const CryptoPP::byte kMsgKexDhInit = 30;
const CryptoPP::byte kMsgKexDhReply = 31;
// The group-exchange numbers reuse the fixed-group ones (30, 31). Which meaning a byte has is
// decided by the handler's state, never by the number alone.
const CryptoPP::byte kMsgKexDhGexRequestOld = 30;
const CryptoPP::byte kMsgKexDhGexGroup = 31;
const CryptoPP::byte kMsgKexDhGexInit = 32;
const CryptoPP::byte kMsgKexDhGexReply = 33;
const CryptoPP::byte kMsgKexDhGexRequest = 34;

const std::uint32_t kProtocolError = 2;
const std::uint32_t kKeyExchangeFailed = 3;
const std::uint32_t kHostKeyNotVerifiable = 9;

// What an old-style request (n alone) stands for.
const std::uint32_t kOldRequestMinBits = 1024;
const std::uint32_t kOldRequestMaxBits = 8192;

const char kUnsupported[] = "DhKexHandler: key exchange algorithm unsupported";
const char kGroupNotValid[] = "server-proposed DH group parameters did not validate";
// A packet before StartKeyExchange chose the group.
const char kUnexpectedPacket[] = "unexpected key exchange packet";

// The check needs the names before the base class stores them, so the list is returned unchanged
// for the base initializer. It is refused if it holds any name outside the three supported
// methods.
std::string CheckedNames(const std::string& names) {
  const std::string supported = std::string(kKexDhGroup1Sha1) + "," + kKexDhGroup14Sha1 + "," + kKexDhGexSha1;
  if (!NameListIsSubset(names, supported)) throw CryptoPP::InvalidArgument(kUnsupported);
  return names;
}

// Every disconnect raised by this handler carries the language tag "en".
[[noreturn]] void Fail(std::uint32_t reason, const std::string& description) {
  throw CauseToDisconnect(reason, description, "en");
}

std::string AsString(const CryptoPP::SecByteBlock& block) {
  return std::string(reinterpret_cast<const char*>(block.data()), block.size());
}

}  // namespace

HostKeyVerifier::~HostKeyVerifier() = default;

// The verifier is held by pointer, so it must outlive the handler.
DhKexHandler::DhKexHandler(const std::string& names, HostKeyVerifier& verifier, std::uint32_t minBits,
                           std::uint32_t preferredBits, std::uint32_t maxBits)
    : KexHandler(CheckedNames(names)),
      m_side(kSideClient),
      m_verifier(&verifier),
      m_minBits(minBits),
      m_preferredBits(preferredBits),
      m_maxBits(maxBits) {}

// A server's bit sizes stay 0 until a group request is read, and its verifier stays null because
// only the client path calls it.
DhKexHandler::DhKexHandler(const std::string& names)
    : KexHandler(CheckedNames(names)), m_side(kSideServer), m_verifier(nullptr) {}

DhKexHandler::~DhKexHandler() = default;

std::uint32_t DhKexHandler::GetSide() const { return m_side; }

// m_transport is set when the handler is chosen in negotiation; any step that reaches the
// transport before then throws.
TransportState& DhKexHandler::Transport() const {
  if (!m_transport) throw CryptoPP::InvalidArgument("DhKexHandler: no negotiated transport");
  return *m_transport;
}

void DhKexHandler::StartKeyExchange(CryptoPP::BufferedTransformation& writer) {
  if (m_side == kSideClient) {
    ClientStart(writer);
  } else {
    SelectGroup();
  }
}

bool DhKexHandler::ProcessKexPacket(CryptoPP::BufferedTransformation& reader,
                                    CryptoPP::BufferedTransformation& writer) {
  return m_side == kSideClient ? ClientProcess(reader, writer) : ServerProcess(reader, writer);
}

bool DhKexHandler::SelectGroup() {
  const std::string method = Transport().NegotiatedKex();
  if (method == kKexDhGexSha1) {
    // Clearing the domain matters on a re-exchange: if the previous exchange's domain were kept,
    // ClientProcess would read the coming GEX_GROUP packet as the reply.
    m_groupExchange = true;
    m_domain.reset();
    return false;
  }
  // A fixed group ends a group exchange of an earlier exchange.
  if (method == kKexDhGroup1Sha1) {
    m_groupExchange = false;
    SetGroup(OakleyGroup2().m_p, OakleyGroup2().m_g);
    return true;
  }
  if (method == kKexDhGroup14Sha1) {
    m_groupExchange = false;
    SetGroup(OakleyGroup14().m_p, OakleyGroup14().m_g);
    return true;
  }
  throw CryptoPP::Exception(CryptoPP::Exception::OTHER_ERROR, kUnsupported);
}

void DhKexHandler::SetGroup(const CryptoPP::Integer& p, const CryptoPP::Integer& g) {
  // The domain is built first, and it may throw on bad parameters, which ReadGroup catches. On
  // such a throw m_group, m_x and m_domain stay as they were. CleanNew zeroes the new private-key
  // buffer.
  auto domain = std::make_unique<CryptoPP::DH>(p, g);
  m_group = DhGroup(p, g);
  m_x.CleanNew(domain->PrivateKeyLength());
  m_domain = std::move(domain);
}

// With a fixed group, e goes out at once. Otherwise the request carries the client's three sizes,
// by default 1024, 2048 and 8192.
void DhKexHandler::ClientStart(CryptoPP::BufferedTransformation& writer) {
  if (SelectGroup()) {
    SendPublicValue(writer);
    return;
  }
  PutByte(writer, kMsgKexDhGexRequest);
  PutUInt32(writer, m_minBits);
  PutUInt32(writer, m_preferredBits);
  PutUInt32(writer, m_maxBits);
  writer.MessageEnd();
}

// Overwrites m_x with a new private exponent and turns the public value's big-endian bytes into an
// integer.
CryptoPP::Integer DhKexHandler::GenerateKeyPair() {
  CryptoPP::SecByteBlock publicValue(m_domain->PublicKeyLength());
  m_domain->GenerateKeyPair(Transport().Rng(), m_x, publicValue);
  return CryptoPP::Integer(publicValue, publicValue.size());
}

void DhKexHandler::SendPublicValue(CryptoPP::BufferedTransformation& writer) {
  m_e = GenerateKeyPair();
  PutByte(writer, m_groupExchange ? kMsgKexDhGexInit : kMsgKexDhInit);
  PutMpint(writer, m_e);
  writer.MessageEnd();
}

CryptoPP::Integer DhKexHandler::Agree(const CryptoPP::Integer& peerValue) {
  // RFC 4253, 8: 1 < value < p-1, which also keeps K away from 1 and p-1.
  const CryptoPP::Integer& p = m_group.m_p;
  // Example with p = 23: only 2 through 21 pass; 0, 1, 22 and anything larger fail.
  if (peerValue <= CryptoPP::Integer::One() || peerValue >= p - CryptoPP::Integer::One())
    Fail(kKeyExchangeFailed, "invalid DH value");
  // The peer value is encoded at the domain's fixed public-key length, left-padded with zeros, as
  // Agree expects.
  CryptoPP::SecByteBlock encoded(m_domain->PublicKeyLength());
  peerValue.Encode(encoded, encoded.size());
  CryptoPP::SecByteBlock agreed(m_domain->AgreedValueLength());
  // The final false turns off the library's own check of the peer key, so the range test above is
  // the only check made here.
  if (!m_domain->Agree(agreed, m_x, encoded, false)) Fail(kKeyExchangeFailed, "invalid DH value");
  return CryptoPP::Integer(agreed, agreed.size());
}

void DhKexHandler::ReadGroup(CryptoPP::BufferedTransformation& reader) {
  ExpectMessage(reader, kMsgKexDhGexGroup);
  CryptoPP::Integer p, g;
  GetMpint(reader, p);
  GetMpint(reader, g);
  // Sizes and parity first: the domain needs an odd modulus, and nothing
  // outside what we asked for is worth a primality test.
  const unsigned int bits = p.BitCount();
  // Example with min 1024 and max 8192: an odd 2048-bit p passes to the domain checks, while a
  // 512-bit or an even p fails before any domain is built.
  if (!p.IsPositive() || !p.IsOdd() || bits < m_minBits || bits > m_maxBits) Fail(kKeyExchangeFailed, kGroupNotValid);
  try {
    SetGroup(p, g);
  } catch (const CryptoPP::Exception&) {
    Fail(kKeyExchangeFailed, kGroupNotValid);
  }
  if (!m_domain->GetGroupParameters().Validate(Transport().Rng(), 1)) Fail(kKeyExchangeFailed, kGroupNotValid);
}

// In a group exchange the first call reads the group, sends e and returns false; the second call
// reads the reply. The host key must be stored in the transport before ComputeExchangeHash, which
// reads it back as K_S. The application rejects or accepts the key before K is computed.
bool DhKexHandler::ClientProcess(CryptoPP::BufferedTransformation& reader, CryptoPP::BufferedTransformation& writer) {
  TransportState& transport = Transport();
  if (m_groupExchange && !m_domain) {
    ReadGroup(reader);
    SendPublicValue(writer);
    return false;
  }
  // No domain outside a group exchange means a packet came before StartKeyExchange chose the
  // group.
  if (!m_domain) Fail(kProtocolError, kUnexpectedPacket);

  ExpectMessage(reader, m_groupExchange ? kMsgKexDhGexReply : kMsgKexDhReply);
  std::string hostKey, signature;
  GetByteString(reader, hostKey);
  GetMpint(reader, m_f);
  GetByteString(reader, signature);

  std::string algorithm;
  // The key blob begins with its algorithm name as an SSH string.
  CryptoPP::StringStore keyFields(hostKey);
  GetStdString(keyFields, algorithm);
  if (algorithm != transport.NegotiatedHostKey()) Fail(kProtocolError, "invalid host key algorithm");
  transport.SetHostKey(hostKey, algorithm);
  // The verifier is told this is a re-exchange whenever the transport counts more than one
  // exchange.
  if (!m_verifier->VerifyHostKey(hostKey, algorithm, transport.KexCount() > 1))
    Fail(kHostKeyNotVerifiable, "host key verification failed");

  transport.SetSharedSecret(Agree(m_f));
  ComputeExchangeHash();
  const CryptoPP::SecByteBlock& h = transport.ExchangeHash();
  if (!VerifyHostKeySignature(hostKey, h.data(), h.size(), signature))
    Fail(kHostKeyNotVerifiable, "signature check failed");
  return true;
}

// An old request sends n alone. Example: n 2048 gives min 1024 and max 8192; n 512 gives min 512;
// n 16384 gives max 16384. For an old request these derived bounds are never hashed.
void DhKexHandler::ReadGroupRequest(CryptoPP::BufferedTransformation& reader) {
  CryptoPP::byte number = 0;
  GetByte(reader, number);
  if (number == kMsgKexDhGexRequestOld) {
    m_oldRequest = true;
    GetUInt32(reader, m_preferredBits);
    m_minBits = std::min(kOldRequestMinBits, m_preferredBits);
    m_maxBits = std::max(kOldRequestMaxBits, m_preferredBits);
  } else if (number == kMsgKexDhGexRequest) {
    m_oldRequest = false;
    GetUInt32(reader, m_minBits);
    GetUInt32(reader, m_preferredBits);
    GetUInt32(reader, m_maxBits);
  } else {
    Fail(kProtocolError, "unexpected message number " + std::to_string(number) +
                             ", should be SSH_MSG_KEX_DH_GEX_REQUEST or SSH_MSG_KEX_DH_GEX_REQUEST_OLD");
  }
}

// In a group exchange the first call reads the request and answers with a group, returning false;
// the second call reads e and sends the signed reply. The host key is encoded from the chosen
// signer and stored before H is computed, because H covers it.
bool DhKexHandler::ServerProcess(CryptoPP::BufferedTransformation& reader, CryptoPP::BufferedTransformation& writer) {
  TransportState& transport = Transport();
  if (m_groupExchange && !m_domain) {
    ReadGroupRequest(reader);
    // By n alone; min and max refuse nothing.
    const DhGroup& group = OakleyGroupForSize(m_preferredBits);
    SetGroup(group.m_p, group.m_g);
    PutByte(writer, kMsgKexDhGexGroup);
    PutMpint(writer, m_group.m_p);
    PutMpint(writer, m_group.m_g);
    writer.MessageEnd();
    return false;
  }
  if (!m_domain) Fail(kProtocolError, kUnexpectedPacket);

  const Signer* signer = transport.ChosenSigner();
  if (!signer) Fail(kKeyExchangeFailed, "this key exchange method not possible without a host key");
  std::string hostKey;
  CryptoPP::StringSink keySink(hostKey);
  signer->EncodePublicKey(keySink);
  transport.SetHostKey(hostKey, signer->GetAlgorithmName());

  ExpectMessage(reader, m_groupExchange ? kMsgKexDhGexInit : kMsgKexDhInit);
  GetMpint(reader, m_e);
  // The server's own key pair is made only after e is read, so f and x are new for each exchange.
  m_f = GenerateKeyPair();
  transport.SetSharedSecret(Agree(m_e));
  ComputeExchangeHash();
  const CryptoPP::SecByteBlock& h = transport.ExchangeHash();
  const std::string signature = signer->Sign(transport.Rng(), h.data(), h.size());

  PutByte(writer, m_groupExchange ? kMsgKexDhGexReply : kMsgKexDhReply);
  PutByteString(writer, hostKey);
  PutMpint(writer, m_f);
  PutByteString(writer, signature);
  writer.MessageEnd();
  return true;
}

// Both sides feed the same fields in the same order. The client's m_e is its own value and m_f the
// peer's, and the server holds them the other way round, so the two sides compute equal digests.
void DhKexHandler::ComputeExchangeHash() {
  TransportState& transport = Transport();
  CryptoPP::SecByteBlock digest(m_hash.DigestSize());
  CryptoPP::HashFilter hash(m_hash, new CryptoPP::ArraySink(digest, digest.size()));
  PutStdString(hash, transport.ClientVersion().WholeLine());
  PutStdString(hash, transport.ServerVersion().WholeLine());
  PutByteString(hash, transport.ClientKexInitPayload());
  PutByteString(hash, transport.ServerKexInitPayload());
  PutByteString(hash, transport.HostKeyBlob());
  if (m_groupExchange) {
    // An old request hashes n alone; a new one hashes min, n and max.
    if (!m_oldRequest) PutUInt32(hash, m_minBits);
    PutUInt32(hash, m_preferredBits);
    if (!m_oldRequest) PutUInt32(hash, m_maxBits);
    PutMpint(hash, m_group.m_p);
    PutMpint(hash, m_group.m_g);
  }
  PutMpint(hash, m_e);
  PutMpint(hash, m_f);
  PutMpint(hash, transport.SharedSecret());
  // MessageEnd is what writes the finished digest into the array sink.
  hash.MessageEnd();
  transport.SetExchangeHash(digest);
}

}  // namespace SSH
