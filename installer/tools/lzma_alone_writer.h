// The archive file: LZMA-Alone, all numbers little-endian,
//
//   offset 0   properties 0x5D (lc 3, lp 0, pb 2)
//   offset 1   dictionary size, 4 bytes: 33,554,432 (32 MiB)
//   offset 5   decoded size, 8 bytes
//   offset 13  the LZMA data, no end marker
#pragma once

#include <cstdint>
#include <string>

#include "installer/tools/message_stream.h"

namespace ArchiveBuilder {

inline constexpr unsigned char kProperties = 0x5D;
inline constexpr uint32_t kDictionarySize = 32u << 20;
inline constexpr size_t kAloneHeaderSize = 13;

// Packs exactly `decodedSize` bytes of the source into `outputPath`, written whole
// through a temporary file beside it that is renamed over it at the end. Throws
// BuildError (a source that gives more or fewer bytes is one); `outputPath` is then as
// it was and the temporary is gone.
void WriteLzmaAlone(ByteSource& source, uint64_t decodedSize, const std::string& outputPath);

}  // namespace ArchiveBuilder
