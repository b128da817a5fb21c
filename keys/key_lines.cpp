/*
 * Splits a byte buffer into lines for the key readers, tracking a read position.
 */
#include "keys/key_lines.h"

#include <cryptopp/cryptlib.h>

#include <cstring>

KeyTextLines::KeyTextLines(const void* bytes, std::size_t size)
    : m_bytes(static_cast<const char*>(bytes)), m_size(size) {}

std::string KeyTextLines::NextLine() {
  if (AtEnd()) throw CryptoPP::InvalidDataFormat("premature end of data");
  const char* start = m_bytes + m_position;
  const void* lf = std::memchr(start, '\n', m_size - m_position);
  std::size_t length = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) : m_size - m_position;
  // Example: "ab\r\ncd" gives "ab" (position 4, carriage return dropped), then "cd" (position 6,
  // at end).
  m_position += lf ? length + 1 : length;
  if (lf && length != 0 && start[length - 1] == '\r') --length;
  return std::string(start, length);
}
