// DecodeUtf8Char: a strict UTF-8 decoder fed one byte at a time. It accepts
// exactly the well-formed sequences of the Unicode Standard: no overlong forms,
// no surrogates, nothing above U+10FFFF.
#pragma once

#include <cstdint>

#include "VoRarEzu/text/text.h"

// A fresh state is all 0; m_remaining is 0 between characters.
struct Utf8DecodeState {
  uint32_t m_remaining = 0;  // trail bytes still to come
  uint32_t m_value = 0;      // the bits so far
  uint32_t m_lowest = 0;     // allowed range of the next byte
  uint32_t m_highest = 0;
};

// -> false for a byte that cannot come next (the state is left as it was);
// otherwise true, with `complete` set and `codePoint` the character when the
// byte ended one.
bool DecodeUtf8Char(Utf8DecodeState& state, unsigned char byte, UCS4& codePoint, bool& complete);
