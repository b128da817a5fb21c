/*
 * Swaps the compression proxy's inner filter by the negotiated name. The constructor installs a
 * pass-through filter, so the stage can sit in the chain before any exchange, and each Configure
 * call replaces whatever filter was there.
 */
#include "SSH2/quassh/transport/compressor_stage.h"

#include <cryptopp/zlib.h>

namespace SSH {

namespace {

const unsigned int kDefaultDeflateLevel = 4;
const unsigned int kLog2WindowSize = 14;

}  // namespace

Compressor::Compressor(CryptoPP::BufferedTransformation* attachment, int level)
    : ProxyFilter(new CryptoPP::TransparentFilter, 0, 0, attachment), m_level(level) {}

void Compressor::Configure(const std::string& name, bool compress) {
  if (name == "none") {
    SetFilter(new CryptoPP::TransparentFilter);
  } else if (name == "zlib" && compress) {
    // The stored level applies only to compressing: the default -1 gives deflate level 4, while a
    // stored 6 is passed through as 6.
    const unsigned int level = m_level < 0 ? kDefaultDeflateLevel : static_cast<unsigned int>(m_level);
    SetFilter(new CryptoPP::ZlibCompressor(nullptr, level, kLog2WindowSize, true));
  } else if (name == "zlib") {
    SetFilter(new CryptoPP::ZlibDecompressor(nullptr, false, -1));
  } else {
    throw CryptoPP::InvalidArgument("SSH::Compressor: unsupported compression algorithm");
  }
}

}  // namespace SSH
