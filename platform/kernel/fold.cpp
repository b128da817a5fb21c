// FoldStringW over the fold tables.
#include <algorithm>
#include <string>

#include "fold_tables.h"
#include "win/kernel.h"
#include "win/kernel_fold.h"
#include "winplat/faults.h"

namespace {

using namespace winplat::fold;

// Scans kFormRuns in order and keeps the unit's offset inside the first run that holds it. For
// example, a run with first 100, length 5 and folded 40 sends 102 to 42. A unit in no run comes
// back unchanged.
char16_t FoldForm(char16_t unit) {
  for (size_t i = 0; i < kFormRunCount; ++i) {
    const FormRun& run = kFormRuns[i];
    if (unit >= run.first && unit < run.first + run.length)
      return static_cast<char16_t>(run.folded + (unit - run.first));
  }
  return unit;
}

// Each kDigitZeros entry starts a block of ten digits. A unit inside a block becomes the ASCII
// digit with the same offset: with a zero at 1000, unit 1007 becomes u'7'.
char16_t FoldDigit(char16_t unit) {
  for (size_t i = 0; i < kDigitZeroCount; ++i) {
    if (unit >= kDigitZeros[i] && unit < kDigitZeros[i] + 10)
      return static_cast<char16_t>(u'0' + (unit - kDigitZeros[i]));
  }
  return unit;
}

// The precomposed letter of letter + mark, or 0.
char16_t Compose(char16_t letter, char16_t mark) {
  const Composition* end = kCompositions + kCompositionCount;
  // lower_bound only finds the pair if kCompositions is ordered by mark and then letter, the same
  // order as this comparator. The search key therefore puts mark first, as the struct does.
  const Composition* it = std::lower_bound(kCompositions, end, Composition{mark, letter, 0},
                                           [](const Composition& a, const Composition& b) {
                                             return a.mark != b.mark ? a.mark < b.mark : a.letter < b.letter;
                                           });
  // A result of 0 means no composition exists, so a table entry whose composed value is 0 could
  // never be used.
  return it != end && it->mark == mark && it->letter == letter ? it->composed : 0;
}

// Runs form folding, then digit folding, then composition with the last unit already written.
// Because out.back() is replaced in place, the result can compose again: letter+m1 gives c, then
// c+m2 is looked up. The output is never longer than the input, so reserving length is enough.
std::u16string Fold(DWORD flags, const char16_t* src, size_t length) {
  std::u16string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    char16_t unit = src[i];
    if (flags & MAP_FOLDCZONE) unit = FoldForm(unit);
    if (flags & MAP_FOLDDIGITS) unit = FoldDigit(unit);
    // The first unit has nothing before it to combine with.
    if ((flags & MAP_PRECOMPOSED) && !out.empty()) {
      if (char16_t composed = Compose(out.back(), unit)) {
        out.back() = composed;
        continue;
      }
    }
    out.push_back(unit);
  }
  return out;
}

}  // namespace

int WINAPI FoldStringW(DWORD flags, LPCWSTR src, int srcLength, LPWSTR dest, int destLength) {
  // An injected fault is reported before any parameter checks.
  if (auto code = winplat::Faults().Check("FoldStringW")) {
    SetLastError(*code);
    return 0;
  }
  const DWORD known = MAP_FOLDCZONE | MAP_PRECOMPOSED | MAP_FOLDDIGITS;
  // The dest check only compares dest and src as equal pointers.
  if (flags == 0 || (flags & ~known) != 0 || !src || srcLength == 0 || srcLength < -1 || destLength < 0 ||
      (destLength > 0 && !dest) || (dest && dest == src)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // For -1, the count includes the terminating zero, so the zero is folded and counted too: "ab"
  // with -1 gives 3.
  size_t length = srcLength == -1 ? std::char_traits<char16_t>::length(src) + 1 : static_cast<size_t>(srcLength);
  std::u16string folded = Fold(flags, src, length);
  // A destLength of 0 asks only for the size, and dest may then be null.
  if (destLength == 0) return static_cast<int>(folded.size());
  // When dest is too small, nothing is written.
  if (folded.size() > static_cast<size_t>(destLength)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(folded.begin(), folded.end(), dest);
  return static_cast<int>(folded.size());
}
