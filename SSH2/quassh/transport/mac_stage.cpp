/*
 * Builds the MAC stage from a table of supported names, each with its key length, tag length and
 * factory. Configure derives the key and calls Install. Install creates the MAC and replaces the
 * inner filter with a tagging filter for outgoing data or a verifying filter for incoming data,
 * and Verified reports that filter's last check. The stage owns the MAC its inner filter refers
 * to.
 */
#include "SSH2/quassh/transport/mac_stage.h"

#include "SSH2/quassh/transport/key_derivation.h"

#include <cryptopp/hmac.h>
#include <cryptopp/sha.h>
// The macro must come before md5.h for CryptoPP::Weak::MD5 to be usable.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include <algorithm>

namespace SSH {

namespace {

using MacPtr = std::unique_ptr<CryptoPP::MessageAuthenticationCode>;

template <class Hash>
MacPtr MakeHmac() {
  return std::make_unique<CryptoPP::HMAC<Hash>>();
}

MacPtr MakeNull() { return std::make_unique<NullMac>(); }

struct MacKind {
  const char* name;
  std::size_t keyBytes;
  std::size_t digestBytes;
  bool shortKeyForOldPeers;
  MacPtr (*make)();
};

// A tag length below the key length means a truncated tag: hmac-sha1-96 is keyed with 20 bytes and
// sends 12 of the 20-byte digest.
const MacKind kMacs[] = {
    {"none", 0, 0, false, MakeNull},
    {"hmac-sha1", 20, 20, true, MakeHmac<CryptoPP::SHA1>},
    {"hmac-sha1-96", 20, 12, true, MakeHmac<CryptoPP::SHA1>},
    {"hmac-md5", 16, 16, false, MakeHmac<CryptoPP::Weak::MD5>},
    {"hmac-md5-96", 16, 12, false, MakeHmac<CryptoPP::Weak::MD5>},
};

const std::size_t kShortHmacSha1Key = 16;

// An unknown name throws here, before Configure or Install changes anything.
const MacKind& Kind(const std::string& name) {
  const MacKind* kind =
      std::find_if(std::begin(kMacs), std::end(kMacs), [&](const MacKind& k) { return name == k.name; });
  if (kind == std::end(kMacs)) throw CryptoPP::InvalidArgument("SSH::Mac: unsupported MAC algorithm");
  return *kind;
}

}  // namespace

Mac::Mac(CryptoPP::BufferedTransformation* attachment)
    : ProxyFilter(new CryptoPP::OpaqueFilter, 0, 0, attachment), m_mac(std::make_unique<NullMac>()) {}

Mac::~Mac() {
  // The inner filter refers to the MAC: it goes first.
  m_filter.reset();
}

void Mac::Configure(const std::string& name, CryptoPP::HashTransformation& hash, const CryptoPP::Integer& sharedSecret,
                    const CryptoPP::SecByteBlock& exchangeHash, const CryptoPP::SecByteBlock& sessionId,
                    std::uint32_t direction, bool outgoing, const VersionInfo& peerVersion) {
  const MacKind& kind = Kind(name);
  // hmac-sha1 and hmac-sha1-96 toward a peer that needs the short key get a 16-byte key instead of
  // 20. The MD5 kinds are never shortened.
  const std::size_t keyBytes =
      kind.shortKeyForOldPeers && peerVersion.PeerNeedsShortHmacSha1Key() ? kShortHmacSha1Key : kind.keyBytes;
  CryptoPP::SecByteBlock key;
  // "none" has a zero key length, so no key is derived.
  if (keyBytes != 0) key = DeriveKey(hash, sharedSecret, exchangeHash, sessionId, MacKeyLetter(direction), keyBytes);
  Install(name, key, keyBytes, outgoing);
}

void Mac::Install(const std::string& name, const CryptoPP::byte* key, std::size_t keyLength, bool outgoing) {
  const MacKind& kind = Kind(name);
  // The new MAC is made and keyed before the filter swap. m_mac is replaced only after SetFilter,
  // so the old filter, which refers to the old MAC, is gone before that MAC is destroyed.
  MacPtr mac = kind.make();
  if (keyLength != 0) mac->SetKey(key, keyLength);
  const int digestBytes = static_cast<int>(kind.digestBytes);
  CryptoPP::HashVerificationFilter* verifier = nullptr;
  if (outgoing) {
    SetFilter(new CryptoPP::HashFilter(*mac, nullptr, false, digestBytes));
  } else {
    // Only HASH_AT_BEGIN is set: the tag of digestBytes bytes is taken from the front of the data,
    // and a mismatch is recorded rather than thrown.
    verifier = new CryptoPP::HashVerificationFilter(*mac, nullptr, CryptoPP::HashVerificationFilter::HASH_AT_BEGIN,
                                                    digestBytes);
    SetFilter(verifier);
  }
  m_verifier = verifier;
  m_mac = std::move(mac);
  m_digestSize = kind.digestBytes;
}

// An outgoing stage has no verifier and always answers true.
bool Mac::Verified() const { return m_verifier ? m_verifier->GetLastResult() : true; }

}  // namespace SSH
