/*
 * Any bit above the low 32 throws: 4294967295 passes, 4294967296 throws.
 */
#include "SSH2/quassh/wire_length.h"

#include <cryptopp/cryptlib.h>

namespace SSH {

std::uint32_t WireLength(std::uint64_t count) {
    if (count >> 32)
        throw CryptoPP::InvalidArgument("NarrowInt: integer overflow");
    return static_cast<std::uint32_t>(count);
}

}  // namespace SSH
