#include "editor/sort_order.h"

#include <cstring>

#include "win/win.h"

namespace {

// Two digit strings by value: leading zeros dropped, then the longer is the greater,
// then the digits from the left.
int CompareDigits(const char* first, const char* second) {
  while (*first == '0') ++first;
  while (*second == '0') ++second;
  const size_t firstLength = std::strlen(first);
  const size_t secondLength = std::strlen(second);
  if (firstLength != secondLength) return firstLength < secondLength ? -1 : 1;
  const int result = std::memcmp(first, second, firstLength);
  return (result > 0) - (result < 0);
}

int CompareAscending(const char* first, const char* second) {
  const bool firstNumber = IsAllDigits(first);
  const bool secondNumber = IsAllDigits(second);
  if (firstNumber && secondNumber) return CompareDigits(first, second);
  if (firstNumber != secondNumber) return firstNumber ? -1 : 1;
  const int result =
      _mbscmp(reinterpret_cast<const unsigned char*>(first), reinterpret_cast<const unsigned char*>(second));
  return (result > 0) - (result < 0);
}

}  // namespace

bool IsAllDigits(const char* text) {
  if (text == nullptr) return true;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

int CompareSortTexts(const char* first, const char* second, bool ascending) {
  const int result = CompareAscending(first ? first : "", second ? second : "");
  return ascending ? result : -result;
}
