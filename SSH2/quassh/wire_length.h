#pragma once
// The 32-bit length word of an SSH string.

#include <cstdint>

namespace SSH {

// The count as a 32-bit length; throws when it does not fit.
std::uint32_t WireLength(std::uint64_t count);

}  // namespace SSH
