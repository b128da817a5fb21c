/*
 * Writes each byte as two digits from the caller's alphabet, putting the 17th character between
 * bytes unless it is NUL: bytes AB 01 with ':' give "AB:01".
 */
#include "SSH2/quassh/bytes_to_hex.h"

void BytesToHex(StrRef bytes, std::string& out, const char* alphabet) {
  const char separator = alphabet[16];
  out.clear();
  out.reserve(bytes.Length() * (separator ? 3 : 2));
  for (std::size_t i = 0; i < bytes.Length(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes.Ptr()[i]);
    if (i != 0 && separator) out += separator;
    out += alphabet[b >> 4];
    out += alphabet[b & 0x0F];
  }
}
