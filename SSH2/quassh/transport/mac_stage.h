#pragma once
// The message authentication stage of one direction.

#include "SSH2/quassh/transport/version_info.h"

#include <cryptopp/filters.h>
#include <cryptopp/integer.h>
#include <cryptopp/secblock.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace SSH {

// The MAC of "none": takes any input and yields zero bytes.
class NullMac : public CryptoPP::MessageAuthenticationCode {
 public:
  void Update(const CryptoPP::byte*, std::size_t) override {}
  unsigned int DigestSize() const override { return 0; }
  void TruncatedFinal(CryptoPP::byte*, std::size_t) override {}
  std::string AlgorithmName() const override { return "none"; }
  std::size_t MinKeyLength() const override { return 0; }
  std::size_t MaxKeyLength() const override { return 0; }
  std::size_t DefaultKeyLength() const override { return 0; }
  std::size_t GetValidKeyLength(std::size_t) const override { return 0; }
  IV_Requirement IVRequirement() const override { return NOT_RESYNCHRONIZABLE; }

 protected:
  void UncheckedSetKey(const CryptoPP::byte*, unsigned int, const CryptoPP::NameValuePairs&) override {}
};

// A new stage swallows its input and yields no MAC. Configured outgoing, each
// message end emits the MAC of the message; configured incoming, a message is
// the received MAC followed by the data, and Verified tells the verdict.
class Mac : public CryptoPP::ProxyFilter {
 public:
  explicit Mac(CryptoPP::BufferedTransformation* attachment = nullptr);
  ~Mac() override;

  // Installs the named MAC keyed from the exchange ("E"/"F" of the direction;
  // "hmac-sha1" and "hmac-sha1-96" take 16 key bytes for the peers that
  // PeerNeedsShortHmacSha1Key names). Throws CryptoPP::InvalidArgument
  // "SSH::Mac: unsupported MAC algorithm"; on failure the stage is unchanged.
  void Configure(const std::string& name, CryptoPP::HashTransformation& hash, const CryptoPP::Integer& sharedSecret,
                 const CryptoPP::SecByteBlock& exchangeHash, const CryptoPP::SecByteBlock& sessionId,
                 std::uint32_t direction, bool outgoing, const VersionInfo& peerVersion);

  // The same with a key of any length given directly.
  void Install(const std::string& name, const CryptoPP::byte* key, std::size_t keyLength, bool outgoing);

  // Bytes of MAC per packet: 0 for "none", 12 for the "-96" forms.
  std::size_t DigestSize() const { return m_digestSize; }
  // The verdict of the incoming stage's last message; true while nothing is checked.
  bool Verified() const;

 protected:
  void FirstPut(const CryptoPP::byte*) override {}
  void LastPut(const CryptoPP::byte*, std::size_t) override { m_filter->MessageEnd(); }

 private:
  std::unique_ptr<CryptoPP::MessageAuthenticationCode> m_mac;
  std::size_t m_digestSize = 0;
  // The inner filter when it is a verifier (owned by the proxy).
  CryptoPP::HashVerificationFilter* m_verifier = nullptr;
};

}  // namespace SSH
