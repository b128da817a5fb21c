// Three-way compares of raw narrow and UTF-16 strings and of unsigned numbers, and
// lengths that accept a null pointer. None of them fails.
#pragma once

#include <cstdint>

#include "win/types.h"

// Negative, 0 or positive. With `ignoreCase` only A-Z fold to a-z and the result is
// the difference of the first differing pair (bytes as signed 8-bit values); without
// it the bytes compare unsigned and the result is -1 or 1. A proper prefix is smaller.
int CompareBytes(const char* a, uint32_t aLength, const char* b, uint32_t bLength, int ignoreCase);
// As CompareBytes on UTF-16 units: case-insensitively the difference of the unsigned
// units; case-sensitively the units' bytes in memory order (low byte first).
int CompareUnits(const WCHAR* a, uint32_t aLength, const WCHAR* b, uint32_t bLength, int ignoreCase);
// -1, 0 or 1.
int CompareUnsigned(uint32_t a, uint32_t b);

// Length of a zero-terminated string; 0 for a null pointer.
size_t SafeStrLen(const char* text);
size_t SafeWcsLen(const WCHAR* text);
