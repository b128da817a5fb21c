/*
 * Implements NoCrtString. Every way of adding characters ends in InsertBytes, which reserves
 * exactly length + k + 1 and copies correctly even when the source lies in the string's own
 * storage. CheckRange turns an offset and count into a byte count. Both Compare forms go through
 * CompareBytes.
 */
#include "VoRarEzu/containers/nocrt_string.h"

#include <cstring>

namespace {

constexpr const char* kSource = "VoRarEzu\\NoCrtString";

void Check(bool condition, const char* text, int line) {
  if (!condition) AssertionFailed(text, kSource, line);
}

// A negative length requires a terminated string; an explicit length is taken as given, without
// looking for a zero.
uint32_t MeasureChars(const char* characters, int length) {
  if (!characters) return 0;
  if (length < 0) return static_cast<uint32_t>(std::strlen(characters));
  return static_cast<uint32_t>(length);
}

}  // namespace

NoCrtString::NoCrtString(const char* characters, int length) {
  InsertBytes(npos, characters, MeasureChars(characters, length));
}

// A failed source is not read; this string takes over its failure value and stays without storage.
NoCrtString::NoCrtString(const NoCrtString& str, uint32_t offset, uint32_t count) : datavect<char>() {
  if (str.af_) {
    af_ = str.af_;
    return;
  }
  const uint32_t k = CheckRange(str, offset, count);
  if (k) InsertBytes(npos, str.c_str() + offset, k);
}

uint32_t NoCrtString::CheckRange(const NoCrtString& str, uint32_t offset, uint32_t count) const {
  Check(offset <= str.size(), "off <= str.size()", 34);
  // npos takes the rest: for "abcdef", offset 2 gives 4 characters.
  const uint32_t extend = count == npos ? str.size() - offset : count;
  if (extend == 0) return 0;
  // The limit is size + 1, so the terminating zero may be included. For size 6 and offset 2, an
  // extend of 5 passes (7 <= 7).
  Check(static_cast<uint64_t>(offset) + extend <= static_cast<uint64_t>(str.size()) + 1,
        "off + extend <= str.size() + 1", 37);
  return extend;
}

uint32_t NoCrtString::Append(const NoCrtString& str, uint32_t offset, uint32_t count) {
  return Insert(npos, str, offset, count);
}

uint32_t NoCrtString::Insert(uint32_t pos, const NoCrtString& str, uint32_t offset, uint32_t count) {
  Check(!af_ && !str.af_, "!af_ && !str.af_", 33);
  const uint32_t k = CheckRange(str, offset, count);
  return k ? InsertBytes(pos, str.c_str() + offset, k) : 0;
}

uint32_t NoCrtString::Assign(const char* characters) {
  Check(!af_, "!af_", 16);
  s_ = 0;
  return InsertBytes(npos, characters, MeasureChars(characters, -1));
}

uint32_t NoCrtString::Assign(const NoCrtString& str) {
  if (af_) return af_;
  if (str.af_) {
    af_ = str.af_;
    return af_;
  }
  // Self-assignment returns here, before s_ = 0 would empty the source.
  if (&str == this) return 0;
  s_ = 0;
  return InsertBytes(npos, str.c_str(), str.size());
}

uint32_t NoCrtString::Insert(uint32_t pos, const char* characters, int length) {
  Check(!af_, "!af_", 16);
  return InsertBytes(pos, characters, MeasureChars(characters, length));
}

uint32_t NoCrtString::InsertBytes(uint32_t pos, const char* bytes, uint32_t k) {
  const uint32_t length = size();
  if (pos == npos) pos = length;
  // A position past the end is outside the array.
  datavect_detail::Check(pos <= length, "(where >= p_) && (where <= p_ + s_)", 243);
  if (k == 0) return 0;
  // The need counts the terminator: length 3 plus 2 bytes needs 6.
  const uint64_t need = static_cast<uint64_t>(length) + k + 1;
  if (need > UINT32_MAX) {
    af_ = kDataVectTooLarge;
    return af_;
  }
  // The bytes may be this string's own (the terminating zero included).
  const bool own = datavect_detail::Within(bytes, p_, p_ + s_);
  // An offset is kept instead of a pointer, because Reserve may move the storage.
  const uint32_t from = own ? static_cast<uint32_t>(bytes - p_) : 0;
  if (Reserve(static_cast<uint32_t>(need))) return af_;

  // Only the characters move; the old terminator is rewritten at the end.
  std::memmove(p_ + pos + k, p_ + pos, length - pos);
  if (!own) {
    std::memcpy(p_ + pos, bytes, k);
  } else {
    // The bytes from pos to the old end have moved up by k; the old terminator is gone.
    for (uint32_t i = 0; i < k; ++i) {
      const uint32_t src = from + i;
      // Source bytes before pos are unmoved, those from pos on moved up by k, and the old
      // terminator reads as zero. Example: "abcd" with pos 1, from 2, k 2; after the move the
      // storage holds "abcbcd", and the loop copies indices 4 and 5 ('c', 'd'), giving "acdbcd".
      p_[pos + i] = src < pos ? p_[src] : src < length ? p_[src + k] : '\0';
    }
  }
  s_ = static_cast<uint32_t>(need);
  p_[length + k] = '\0';
  return 0;
}

int NoCrtString::CompareBytes(const char* bytes, uint32_t length) const {
  const uint32_t own = size();
  const uint32_t common = own < length ? own : length;
  const char* mine = c_str();
  for (uint32_t i = 0; i < common; ++i) {
    const auto a = static_cast<unsigned char>(mine[i]);
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  // Both lengths fit in 64 bits, so the difference cannot overflow before it is clamped; lengths 5
  // and 3 give 2.
  const int64_t difference = static_cast<int64_t>(own) - static_cast<int64_t>(length);
  if (difference > INT32_MAX) return INT32_MAX;
  if (difference < INT32_MIN) return INT32_MIN;
  return static_cast<int>(difference);
}

int NoCrtString::Compare(const NoCrtString& str) const { return CompareBytes(str.c_str(), str.size()); }

int NoCrtString::Compare(const char* characters) const {
  // A null pointer compares as the empty string.
  return CompareBytes(characters ? characters : "", MeasureChars(characters, -1));
}

char& NoCrtString::operator[](uint32_t i) const {
  Check(!af_ && i < size(), "!af_ && i<length()", 146);
  return p_[i];
}

NoCrtString operator+(const char* characters, const NoCrtString& str) {
  NoCrtString result(characters);
  // The failure checks come before Append, because Insert asserts on a failed source.
  if (result.af_) return result;
  if (str.af_) {
    result.af_ = str.af_;
    return result;
  }
  // A failure of this append lands in result.af_ through InsertBytes.
  result.Append(str);
  return result;
}
