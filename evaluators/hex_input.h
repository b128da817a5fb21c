// Hexadecimal input of the language: the bytes the cryptographic library's hex
// decoder yields, which takes either case and skips units that are not hex digits.
#pragma once

#include <cstdint>
#include <string>

#include "VoRarEzu/containers/datavect.h"

// `out` becomes the decoded bytes (a half digit at the end is dropped) -> 0, or the
// failed size of an allocation with `out` failed.
uint32_t HexDecodeInto(const std::string& text, datavect<uint8_t>& out);
