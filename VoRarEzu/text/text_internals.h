// Inside access to the units of text objects, for the text and conversion code.
#pragma once

#include <string>

#include "VoRarEzu/crypto/wipe.h"
#include "VoRarEzu/text/text.h"

struct TextInternals {
  template <class Unit>
  static std::basic_string<Unit>& Units(BasicText<Unit>& text) {
    return text.m_units;
  }

  // Every unit to 0, with stores that stay.
  template <class Unit>
  static void WipeUnits(std::basic_string<Unit>& units) noexcept {
    SecureZero(units.data(), units.size() * sizeof(Unit));
  }

  // Wiped, then emptied (the storage stays for refilling).
  template <class Unit>
  static void WipeAndClear(std::basic_string<Unit>& units) noexcept {
    WipeUnits(units);
    units.clear();
  }
  template <class Unit>
  static void WipeAndClear(BasicText<Unit>& text) noexcept {
    WipeAndClear(text.m_units);
  }
};
