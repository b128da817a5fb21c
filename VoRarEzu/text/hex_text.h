// Upper-case hexadecimal text of bytes, two digits per byte in byte order, no grouping.
#pragma once

#include <cstddef>
#include <string>

#include "win/types.h"

// Raises only the standard library's allocation errors.
WString HexEncodeBytes(const void* data, size_t length);
// `out` becomes the hex text of the bytes of `bytes`.
void HexEncodeToUtf16(WString& out, const std::string& bytes);
