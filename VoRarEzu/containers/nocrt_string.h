// NoCrtString: the byte string of the base library, a datavect<char> whose size counts the
// terminating zero (an empty string has s_ 0 and may have no storage). It never throws:
// growing reserves exactly the new length + 1; on failure `af_` holds that size, the call
// returns it and the old contents stay. Misuse asserts (source "VoRarEzu\NoCrtString").
#pragma once

#include <cstdint>

#include "VoRarEzu/containers/datavect.h"

class NoCrtString : public datavect<char> {
 public:
  // "To the end" for counts and "at the end" for positions.
  static constexpr uint32_t npos = 0xFFFFFFFFu;

  NoCrtString() = default;
  // From characters; length -1 counts up to the terminating zero; null or length 0 is empty.
  NoCrtString(const char* characters, int length = -1);
  // count characters of str from offset (-1: to its end); a failed str passes its `af_` on.
  NoCrtString(const NoCrtString& str, uint32_t offset, uint32_t count = npos);
  NoCrtString(const NoCrtString& str) : NoCrtString(str, 0, npos) {}
  // As datavect's copy assignment: a failed target stays failed, a failed source passes on.
  NoCrtString& operator=(const NoCrtString& str) = default;

  // Length without the terminating zero (0 when s_ is 0); never asserts.
  uint32_t size() const { return s_ ? s_ - 1 : 0; }
  // The terminated bytes, or a static empty string; never asserts.
  const char* c_str() const { return s_ ? p_ : ""; }

  // Appends count characters of str from offset (-1: to its end). -> 0 or the failed size.
  uint32_t Append(const NoCrtString& str, uint32_t offset = 0, uint32_t count = npos);
  // The contents become the characters up to their terminating zero. -> 0 or the failed size.
  uint32_t Assign(const char* characters);
  // A failed target ignores the call; a failed source passes its `af_` on. -> 0 or `af_`.
  uint32_t Assign(const NoCrtString& str);
  // Inserts at pos (-1: the end). -> 0 or the failed size.
  uint32_t Insert(uint32_t pos, const NoCrtString& str, uint32_t offset = 0, uint32_t count = npos);
  uint32_t Insert(uint32_t pos, const char* characters, int length = -1);

  // Unsigned bytewise order: -1 or 1 at the first difference, else the length difference.
  int Compare(const NoCrtString& str) const;
  int Compare(const char* characters) const;

  // Character i; asserts "!af_ && i<length()".
  char& operator[](uint32_t i) const;

 private:
  // The shared checks of the string forms; -> the number of characters to take.
  uint32_t CheckRange(const NoCrtString& str, uint32_t offset, uint32_t count) const;
  // Inserts k bytes at pos (-1: end), which may lie in this string's own storage.
  uint32_t InsertBytes(uint32_t pos, const char* bytes, uint32_t k);
  int CompareBytes(const char* bytes, uint32_t length) const;
};

// characters followed by str; carries the failure of str or of its own allocation in `af_`.
NoCrtString operator+(const char* characters, const NoCrtString& str);
