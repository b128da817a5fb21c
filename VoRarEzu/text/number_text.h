// Numbers and IPv4 addresses as text, and the narrowing of a 64-bit size.
//
// Base 8, 10 and 16 are honoured (hexadecimal in lower case, no prefix); any other
// base gives decimal. Width 0 means no padding; any other width pads on the left
// with '0' up to that many characters (before a sign: -5 at width 3 is "0-5"); a
// longer number is not cut. These raise only the standard library's allocation errors.
#pragma once

#include <cstdint>
#include <string>

#include "win/types.h"

WString UIntToWideString(uint32_t value, int base = 10, int width = 0);
// Negative values keep their sign in decimal; base 8 and 16 show the unsigned bits.
WString IntToWideString(int32_t value, int base = 10, int width = 0);
WString FormatNumberZeroFilled(int32_t value, int base, int width);
std::string UIntToString(uint32_t value, int base = 10, int width = 0);
std::string ULongToString(uint32_t value, int base = 10, int width = 0);

// "%u.%u.%u.%u" of an address in host order, first octet in the top byte.
void FormatIpAddress(uint32_t address, std::string& out);
void FormatIpAddressW(uint32_t address, WString& out);

// The low half of a 64-bit size; throws AException "NarrowInt: integer overflow"
// (in the ANSI code page) when the high half is not 0.
uint32_t NarrowInt(uint64_t value);
