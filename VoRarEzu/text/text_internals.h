// Inside access to the units of text objects, for the text and conversion code.
#pragma once

#include <string>

#include "VoRarEzu/text/text.h"

struct TextInternals {
  template <class Unit>
  static std::basic_string<Unit>& Units(BasicText<Unit>& text) {
    return text.m_units;
  }

  // Every unit to 0, last to first, through a volatile pointer so the stores stay.
  template <class Unit>
  static void WipeUnits(std::basic_string<Unit>& units) noexcept {
    volatile Unit* p = units.data();
    for (size_t i = units.size(); i > 0; --i) p[i - 1] = 0;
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
