/*
 * Makes repeatable test payloads from mt19937 generators with fixed seeds: random bytes for data
 * that does not compress, and lines of words for text that does.
 */
#include "testing/sample_data.h"

#include <random>

namespace qtest {

std::string RandomBytes(std::size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  // Each byte is the low byte of one 32-bit draw. mt19937 is fully specified, so a given seed and
  // size give the same bytes everywhere.
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::string SampleText(std::size_t size) {
  static const char* const kWords[] = {"server", "site", "install", "folder", "key",   "settings", "the",
                                       "a",      "of",   "with",    "rule",   "proxy", "channel",  "window"};
  // The seed is fixed, so SampleText(n) is a prefix of SampleText(m) whenever n < m.
  std::mt19937 random(4455);
  std::string text;
  text.reserve(size + 80);
  for (unsigned line = 1; text.size() < size; ++line) {
    text += "line " + std::to_string(line) + ":";
    for (unsigned n = 6 + random() % 8; n > 0; --n) text += std::string(" ") + kWords[random() % std::size(kWords)];
    text += ".\n";
  }
  // The last line is usually cut mid-word to hit the exact size; size 0 builds no line and gives
  // "".
  text.resize(size);
  return text;
}

}  // namespace qtest
