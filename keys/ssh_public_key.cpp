/*
 * Turns an SSH "ssh-rsa" or "ssh-dss" public-key blob into its algorithm name, bit size, an MD5
 * fingerprint as colon-separated hex and a SHA-1 fingerprint in Bubble-Babble, and gives
 * SshPublicKey a per-object cache of that result. Parse reads the blob through the virtual
 * GetBlob, reuses the cache while that blob equals the one it was computed from, and otherwise
 * recomputes with ComputeFingerprints. IsValid and every getter go through Parse. Copying and
 * assignment carry only the blob and comment, so each object builds its own cache on first use.
 */
#include "keys/ssh_public_key.h"

#include "SSH2/quassh/ssh_wire.h"
#include "keys/bubble_babble.h"

#include <cryptopp/filters.h>
#include <cryptopp/queue.h>
#include <cryptopp/sha.h>
// Must come before md5.h for MD5 to be declared in the Weak namespace.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

namespace {

AsciiText Md5Text(const CryptoPP::SecByteBlock& blob) {
  static const char kDigits[] = "0123456789abcdef";
  CryptoPP::Weak::MD5 md5;
  CryptoPP::byte digest[CryptoPP::Weak::MD5::DIGESTSIZE];
  md5.CalculateDigest(digest, blob.data(), blob.size());
  std::string text;
  // Each of the 16 digest bytes gives two lower-case hex digits with colons between: 47
  // characters.
  for (std::size_t i = 0; i < sizeof(digest); ++i) {
    if (i != 0) text += ':';
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 15];
  }
  return AsciiText(text, 0);
}

AsciiText BubbleBabbleText(const CryptoPP::SecByteBlock& blob) {
  std::string text;
  CryptoPP::SHA1 sha1;
  CryptoPP::ArraySource(blob.data(), blob.size(), true,
                        new CryptoPP::HashFilter(sha1, new BubbleBabbleEncoder(new CryptoPP::StringSink(text))));
  return AsciiText(text, 0);
}

}  // namespace

SshPublicKeyInfo ComputeFingerprints(const CryptoPP::SecByteBlock& blob) {
  SshPublicKeyInfo info;
  try {
    CryptoPP::ByteQueue queue;
    queue.Put(blob.data(), blob.size());
    std::string name;
    SSH::GetStdString(queue, name);
    CryptoPP::Integer number;
    if (name == "ssh-rsa") {
      SSH::GetMpint(queue, number);  // e
      // The second read overwrites e with n, so the bit count below is that of n.
      SSH::GetMpint(queue, number);  // n
    } else if (name == "ssh-dss") {
      SSH::GetMpint(queue, number);  // p; q, g and y are not needed here
    } else {
      throw CryptoPP::InvalidDataFormat("unsupported public key algorithm");
    }
    info.m_algorithmName = AsciiText(name, 0);
    info.m_bits = static_cast<std::uint32_t>(number.BitCount());
  } catch (const SSH::CauseToDisconnect&) {
    throw CryptoPP::InvalidDataFormat("insufficient data for key blob");
  }
  // Fingerprints cover the whole blob and are computed only once the name and size have parsed.
  info.m_md5Fingerprint = Md5Text(blob);
  info.m_bubbleBabble = BubbleBabbleText(blob);
  return info;
}

SshPublicKey::SshPublicKey() = default;

SshPublicKey::SshPublicKey(const CryptoPP::SecByteBlock& blob, const Utf8Text& comment)
    : m_ownBlob(blob), m_ownComment(comment) {}

SshPublicKey::SshPublicKey(const SshPublicKey& other) : m_ownBlob(other.m_ownBlob), m_ownComment(other.m_ownComment) {}

SshPublicKey& SshPublicKey::operator=(const SshPublicKey& other) {
  if (this != &other) {
    m_ownBlob = other.m_ownBlob;
    // The cache is not copied; m_infoBlob still names the blob it came from, so the first Parse
    // after a changed blob recomputes.
    WipeNarrowText(m_ownComment);
    m_ownComment = other.m_ownComment;
  }
  return *this;
}

SshPublicKey::~SshPublicKey() { WipeNarrowText(m_ownComment); }

Utf8Text SshPublicKey::GetComment() const { return m_ownComment; }

CryptoPP::SecByteBlock SshPublicKey::GetBlob() const { return m_ownBlob; }

const SshPublicKeyInfo& SshPublicKey::Parse() const {
  CryptoPP::SecByteBlock blob = GetBlob();  // wiped when it goes
  // The cache is reused only when the current blob equals the cached one byte for byte.
  if (m_info && blob == m_infoBlob) return *m_info;
  auto info = std::make_unique<SshPublicKeyInfo>(ComputeFingerprints(blob));
  // The cache and its blob change only after ComputeFingerprints returns, so a throw leaves the
  // earlier pair.
  m_info = std::move(info);
  m_infoBlob.swap(blob);
  return *m_info;
}

bool SshPublicKey::IsValid() const {
  try {
    Parse();
    return true;
  } catch (const CryptoPP::InvalidDataFormat&) {
    return false;
  }
}

AsciiText SshPublicKey::GetAlgorithmName() const { return Parse().m_algorithmName; }

AsciiText SshPublicKey::GetMd5Fingerprint() const { return Parse().m_md5Fingerprint; }

AsciiText SshPublicKey::GetBubbleBabble() const { return Parse().m_bubbleBabble; }

std::uint32_t SshPublicKey::GetKeySize() const { return Parse().m_bits; }
