// Tables of FoldStringW (fold_tables.cpp).
#pragma once

#include <cstddef>

namespace winplat::fold {

// A run of length units starting at first that fold to the same number of units starting at
// folded, each keeping its offset.
struct FormRun {
  char16_t first;
  char16_t folded;
  unsigned short length;
};
// Compose binary-searches the table by mark and then letter, so entries must be in that order.
struct Composition {
  char16_t mark;
  char16_t letter;
  char16_t composed;
};

extern const FormRun kFormRuns[];
extern const size_t kFormRunCount;
extern const char16_t kDigitZeros[];
extern const size_t kDigitZeroCount;
extern const Composition kCompositions[];
extern const size_t kCompositionCount;

}  // namespace winplat::fold
