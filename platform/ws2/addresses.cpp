// Address texts and byte order.
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "win/winsock.h"

namespace {

uint32_t ToBigEndian32(uint32_t v) { return std::endian::native == std::endian::little ? __builtin_bswap32(v) : v; }
uint16_t ToBigEndian16(uint16_t v) { return std::endian::native == std::endian::little ? __builtin_bswap16(v) : v; }

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

// One part: decimal, 0-octal or 0x-hex, at most 32 bits; advances text.
bool ReadPart(const char*& text, uint64_t* value) {
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  } else if (text[0] == '0') {
    base = 8;
  }
  const char* start = text;
  uint64_t v = 0;
  for (int d; (d = DigitValue(*text, base)) >= 0; ++text) {
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    if (v > 0xFFFFFFFFu) return false;
  }
  // A digit the base does not allow ("08") ends the text wrongly, below.
  if (text == start) return false;
  *value = v;
  return true;
}

// The address in host order, or false.
bool ParseAddress(const char* text, uint32_t* out) {
  uint64_t parts[4];
  int count = 0;
  for (;;) {
    if (count == 4 || !ReadPart(text, &parts[count])) return false;
    ++count;
    if (*text != '.') break;
    ++text;
  }
  // Whitespace ends the address; anything else after it makes it no address.
  if (*text != '\0' && !std::isspace(static_cast<unsigned char>(*text))) return false;
  // The last part fills the bytes the parts before it leave.
  static const uint64_t kLastMax[] = {0xFFFFFFFFu, 0xFFFFFFu, 0xFFFFu, 0xFFu};
  uint64_t value = 0;
  for (int i = 0; i < count - 1; ++i) {
    if (parts[i] > 0xFF) return false;
    value |= parts[i] << (24 - 8 * i);
  }
  if (parts[count - 1] > kLastMax[count - 1]) return false;
  *out = static_cast<uint32_t>(value | parts[count - 1]);
  return true;
}

}  // namespace

ULONG WINAPI inet_addr(const char* text) {
  uint32_t host;
  if (text == nullptr || !ParseAddress(text, &host)) return INADDR_NONE;
  return ToBigEndian32(host);
}

char* WINAPI inet_ntoa(struct in_addr address) {
  thread_local char buffer[16];
  unsigned char b[4];
  std::memcpy(b, &address.s_addr, sizeof b);
  std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return buffer;
}

USHORT WINAPI htons(USHORT value) { return ToBigEndian16(value); }
USHORT WINAPI ntohs(USHORT value) { return ToBigEndian16(value); }
ULONG WINAPI htonl(ULONG value) { return ToBigEndian32(value); }
ULONG WINAPI ntohl(ULONG value) { return ToBigEndian32(value); }
