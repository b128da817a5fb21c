#include "VoRarEzu/text/utf8_decoder.h"

bool DecodeUtf8Char(Utf8DecodeState& state, unsigned char byte, UCS4& codePoint, bool& complete) {
  if (state.m_remaining > 0) {
    if (byte < state.m_lowest || byte > state.m_highest) return false;
    state.m_value = (state.m_value << 6) | (byte - 0x80u);
    --state.m_remaining;
    state.m_lowest = 0x80;
    state.m_highest = 0xBF;
    complete = state.m_remaining == 0;
    if (complete) codePoint = state.m_value;
    return true;
  }
  if (byte <= 0x7F) {
    codePoint = byte;
    complete = true;
    return true;
  }
  uint32_t remaining, value, lowest = 0x80, highest = 0xBF;
  if (byte >= 0xC2 && byte <= 0xDF) {
    remaining = 1;
    value = byte - 0xC0u;
  } else if (byte == 0xE0) {
    remaining = 2;
    value = 0;
    lowest = 0xA0;
  } else if ((byte >= 0xE1 && byte <= 0xEC) || byte == 0xEE || byte == 0xEF) {
    remaining = 2;
    value = byte - 0xE0u;
  } else if (byte == 0xED) {
    remaining = 2;
    value = 0x0D;
    highest = 0x9F;
  } else if (byte == 0xF0) {
    remaining = 3;
    value = 0;
    lowest = 0x90;
  } else if (byte >= 0xF1 && byte <= 0xF3) {
    remaining = 3;
    value = byte - 0xF0u;
  } else if (byte == 0xF4) {
    remaining = 3;
    value = 4;
    highest = 0x8F;
  } else {
    return false;  // a trail byte, C0, C1 or F5-FF
  }
  state.m_remaining = remaining;
  state.m_value = value;
  state.m_lowest = lowest;
  state.m_highest = highest;
  complete = false;
  return true;
}
