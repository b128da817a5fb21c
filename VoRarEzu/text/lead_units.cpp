// IsLeadUnitAt: whether a unit begins a two-unit character, by the lead-byte test.
#include "VoRarEzu/text/string_helpers.h"
#include "win/crt.h"

namespace {

// The lead-byte test reads the low byte of a unit (the byte itself in narrow text).
template <class Unit>
bool IsLeadUnit(Unit unit) {
  return isleadbyte(static_cast<int>(static_cast<unsigned>(unit) & 0xFF)) != 0;
}

template <class String>
bool IsLeadAt(size_t index, const String& text) {
  if (index >= text.size()) return false;
  size_t i = 0;
  while (i < index) i += IsLeadUnit(text[i]) ? 2 : 1;
  return i == index && IsLeadUnit(text[index]);
}

}  // namespace

bool IsLeadUnitAt(size_t index, const WString& text) { return IsLeadAt(index, text); }
bool IsLeadUnitAt(size_t index, const std::string& text) { return IsLeadAt(index, text); }
