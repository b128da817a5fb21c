// The system message texts that FormatMessageA answers from.
// Layer-only: product code never includes this header.
#pragma once

#include <optional>
#include <string>

#include "win/types.h"

namespace winplat {

// The system text of a code, ending in CR LF as system texts do; nothing for a
// code the table does not hold.
std::optional<std::string> SystemMessageText(DWORD code);

}  // namespace winplat
