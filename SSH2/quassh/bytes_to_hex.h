#pragma once
// Byte strings as hexadecimal text.

#include "VoRarEzu/text/str_ref.h"

#include <string>

// The upper-case alphabet; its 17th character is the terminating NUL, so no separator.
inline constexpr char kUpperHexAlphabet[] = "0123456789ABCDEF";

// Replaces out with two alphabet characters per byte (high four bits first).
// alphabet holds 17 characters: the 16 digits, then a separator written between
// bytes unless it is NUL. Never fails beyond allocation.
void BytesToHex(StrRef bytes, std::string& out, const char* alphabet);
