#pragma once
// The line splitter of the public-key text readers.

#include <cstddef>
#include <string>

// Cuts bytes into lines: a line ends at a line feed, which goes together with
// a carriage return directly before it; the last line may lack the line feed.
class KeyTextLines {
 public:
  KeyTextLines(const void* bytes, std::size_t size);

  bool AtEnd() const { return m_position >= m_size; }
  // The next line. Throws CryptoPP::InvalidDataFormat "premature end of
  // data" when the input is used up.
  std::string NextLine();

 private:
  const char* m_bytes;
  std::size_t m_size;
  std::size_t m_position = 0;
};
