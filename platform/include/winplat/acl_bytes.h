// Access lists and SIDs read from bytes of a known length (text of the machine's
// files, an ACL bounded by its own size): every length is checked before it is read.
// Layer-only.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "win/types.h"
#include "winplat/security.h"

namespace winplat {

// Length of a valid SID at `sid` that lies within `available` bytes, else 0.
size_t SidLengthWithin(const BYTE* sid, size_t available);
// The entries of an ACL that lies within `available` bytes; nullopt for a bad ACL (a
// length that reaches past its block, a bad SID, another revision).
std::optional<std::vector<Ace>> ParseAclWithin(const BYTE* acl, size_t available);
// The same for an ACL in memory, bounded by its own size.
std::optional<std::vector<Ace>> ParseAclInMemory(const void* acl);

}  // namespace winplat
