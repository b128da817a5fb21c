/*
 * Holds a client key record and converts it to and from SSH wire fields. Encode writes a version
 * byte, the level, the insert time, the comment, the blob and the extra bytes, and Decode reads
 * them back in the same order. ClientPublicKey joins that data to the key parsing of SshPublicKey:
 * it checks the blob whenever one is built from, decoded or set, and wipes the comment text before
 * replacing it.
 */
#include "keys/client_public_key.h"

#include "SSH2/quassh/ssh_wire.h"
#include "VoRarEzu/text/number_text.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>

#include <algorithm>

namespace {

const int kUtc = 1;
const CryptoPP::byte kRecordVersion = 0;

}  // namespace

ClientKeyInfo::ClientKeyInfo() : m_insertTime(DateTime::Now(kUtc)) {}

ClientKeyInfo::ClientKeyInfo(const CryptoPP::SecByteBlock& blob) : m_insertTime(DateTime::Now(kUtc)), m_blob(blob) {}

ClientKeyInfo::~ClientKeyInfo() {
  WipeNarrowText(m_comment);  // the blob wipes itself
}

CryptoPP::SecByteBlock ClientKeyInfo::Encode() const {
  CryptoPP::ByteQueue queue;
  SSH::PutByte(queue, kRecordVersion);
  SSH::PutByte(queue, m_formatLevel);
  SSH::PutUInt64(queue, static_cast<std::uint64_t>(m_insertTime.Value()));
  SSH::PutStdString(queue, m_comment.Str());
  SSH::PutSecureString(queue, CryptoPP::ConstByteArrayParameter(m_blob.data(), m_blob.size()));
  m_extra.CopyTo(queue);
  CryptoPP::SecByteBlock encoded(NarrowInt(queue.MaxRetrievable()));
  queue.Get(encoded.data(), encoded.size());
  return encoded;
}

void ClientKeyInfo::Decode(const CryptoPP::SecByteBlock& encoded) {
  CryptoPP::ByteQueue queue;
  queue.Put(encoded.data(), encoded.size());
  try {
    CryptoPP::byte version = 0;
    SSH::GetByte(queue, version);
    SSH::GetByte(queue, m_formatLevel);
    std::uint64_t time = 0;
    SSH::GetUInt64(queue, time);
    m_insertTime = DateTime(static_cast<std::int64_t>(time));
    std::string comment;
    SSH::GetStdString(queue, comment);
    WipeNarrowText(m_comment);
    m_comment = Utf8Text(comment.data(), comment.size());
    SSH::GetByteString(queue, m_blob);
    // A stored version above the level raises the level: version 2 with level 1 decodes as level
    // 2, which then admits extra bytes.
    m_formatLevel = std::max(version, m_formatLevel);
  } catch (const SSH::CauseToDisconnect&) {
    throw CryptoPP::InvalidDataFormat("premature end of data");
  }
  m_extra.Clear();
  // Whatever follows the blob is kept verbatim and replaces any earlier extra bytes.
  queue.TransferTo(m_extra);
  if (m_formatLevel == 0 && m_extra.AnyRetrievable()) throw CryptoPP::InvalidDataFormat("unexpected data");
}

ClientPublicKey::ClientPublicKey() = default;

ClientPublicKey::ClientPublicKey(const CryptoPP::SecByteBlock& blob) : ClientKeyInfo(blob) {
  if (!IsValid()) throw CryptoPP::InvalidArgument("invalid client key");
}

ClientPublicKey::ClientPublicKey(Encoded, const CryptoPP::SecByteBlock& encoded) { SetEncoded(encoded); }

// Both bases start from their defaults, and the assignment then copies the record data,
// overwriting the insert time stamped by the default constructor.
ClientPublicKey::ClientPublicKey(const ClientPublicKey& other) : SshPublicKey(), ClientKeyInfo() { *this = other; }

ClientPublicKey& ClientPublicKey::operator=(const ClientPublicKey& other) {
  if (this != &other) {
    WipeNarrowText(m_comment);
    ClientKeyInfo::operator=(other);  // the cache follows the new blob on the next query
  }
  return *this;
}

ClientPublicKey::~ClientPublicKey() = default;

Utf8Text ClientPublicKey::GetComment() const { return m_comment; }

CryptoPP::SecByteBlock ClientPublicKey::GetBlob() const { return m_blob; }

CryptoPP::SecByteBlock ClientPublicKey::GetEncoded() const { return Encode(); }

void ClientPublicKey::SetEncoded(const CryptoPP::SecByteBlock& encoded) {
  Decode(encoded);
  if (!IsValid()) throw CryptoPP::InvalidDataFormat("invalid client key");
}

void ClientPublicKey::SetBlob(const CryptoPP::SecByteBlock& blob) {
  m_blob = blob;
  // Called for its parse: a bad blob throws here, so the insert time stays unchanged.
  GetAlgorithmName();
  m_insertTime = DateTime::Now(kUtc);
}

void ClientPublicKey::SetComment(const Utf8Text& comment) {
  WipeNarrowText(m_comment);
  m_comment = comment;
}

std::string ClientPublicKey::GetEncodedHex() const {
  CryptoPP::SecByteBlock encoded = GetEncoded();
  std::string hex;
  // Upper-case digits with a group size of 0, so the ':' separator is never written.
  CryptoPP::ArraySource(encoded.data(), encoded.size(), true,
                        new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), true, 0, ":"));
  return hex;
}
