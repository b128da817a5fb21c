#pragma once
// The compression stage of one direction: zlib (RFC 1950) over the whole
// direction, one stream from one NEWKEYS to the next.

#include <cryptopp/filters.h>

#include <cstddef>
#include <string>

namespace SSH {

// Starts as "none" (bytes pass unchanged). A message end is not passed to the
// compressor; the packet filters hard-flush the stage after each packet, which
// ends a deflate block there.
class Compressor : public CryptoPP::ProxyFilter {
 public:
  // level: the deflate level of "zlib" when compressing; negative gives 4.
  explicit Compressor(CryptoPP::BufferedTransformation* attachment = nullptr, int level = -1);

  // "none", or "zlib" as a compressor (compress) or decompressor. Throws
  // CryptoPP::InvalidArgument "SSH::Compressor: unsupported compression
  // algorithm"; on failure the stage is unchanged.
  void Configure(const std::string& name, bool compress);

  int Level() const { return m_level; }

 protected:
  void FirstPut(const CryptoPP::byte*) override {}
  void LastPut(const CryptoPP::byte*, std::size_t) override {}

 private:
  int m_level;
};

}  // namespace SSH
