#pragma once
// The encryption stage of one direction: a proxy over the installed cipher.

#include <cryptopp/filters.h>
#include <cryptopp/integer.h>
#include <cryptopp/secblock.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace SSH {

// Starts as "none" (bytes pass unchanged). A message end is not passed to the
// cipher, so CBC chaining runs on from packet to packet; hard flushes reach it.
class Cipher : public CryptoPP::ProxyFilter {
 public:
  explicit Cipher(CryptoPP::BufferedTransformation* attachment = nullptr);
  ~Cipher() override;

  // Installs the named cipher keyed from the exchange ("C"/"D" key, "A"/"B"
  // initial vector of the direction). Throws CryptoPP::InvalidArgument
  // "SSH::Cipher: unsupported cipher type"; on failure the stage is unchanged.
  void Configure(const std::string& name, CryptoPP::HashTransformation& hash, const CryptoPP::Integer& sharedSecret,
                 const CryptoPP::SecByteBlock& exchangeHash, const CryptoPP::SecByteBlock& sessionId,
                 std::uint32_t direction, bool decrypt);

  // The cipher's mandatory block size, 1 for "none".
  std::size_t BlockSize() const;
  // The larger of 8 and BlockSize: packet lengths are multiples of it.
  std::size_t PacketBlockSize() const;

 protected:
  void FirstPut(const CryptoPP::byte*) override {}
  void LastPut(const CryptoPP::byte*, std::size_t) override {}

 private:
  std::unique_ptr<CryptoPP::SymmetricCipher> m_cipher;
};

}  // namespace SSH
