// The syntax check of DNS host names: labels of letters, digits and inner hyphens
// joined by single dots, at most 253 characters.
#pragma once

#include <cstdint>
#include <string>

#include "win/types.h"

// Flags of IsValidDnsName.
constexpr int kDnsAllowStar = 1;      // a "*" as the very first character (alone or before the first ".")
constexpr int kDnsAllowNonAscii = 2;  // characters above 127 count as label characters (narrow: UTF-8)
constexpr int kDnsAllowPrefix = 4;    // any prefix of a valid name (a name still being typed)

// Narrow bytes; with kDnsAllowNonAscii they are read as UTF-8 and an invalid sequence
// makes the name invalid. Never fails otherwise.
bool IsValidDnsName(int flags, const char* data, uint32_t length);
bool IsValidDnsName(int flags, const std::string& name);
// UTF-16 units; surrogate units are always invalid.
bool IsValidDnsNameW(int flags, const WCHAR* units, uint32_t count);
