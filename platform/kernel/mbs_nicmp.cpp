// _mbsnicmp: case-insensitive compare of the first characters of two ANSI texts.
#include "win/crt.h"
#include "win/kernel.h"

namespace {

bool IsLead(const CPINFO& info, unsigned char byte) {
  for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2)
    if (byte >= info.LeadByte[i] && byte <= info.LeadByte[i + 1]) return true;
  return false;
}

// One character as a number: a double-byte pair as (lead << 8) | trail, a letter
// A-Z folded to lower case. A lead byte at the end stands alone.
unsigned NextChar(const CPINFO& info, const unsigned char*& p) {
  unsigned c = *p++;
  if (IsLead(info, static_cast<unsigned char>(c)) && *p != 0) return (c << 8) | *p++;
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  return c;
}

}  // namespace

int _mbsnicmp(const unsigned char* a, const unsigned char* b, size_t count) {
  CPINFO info{};
  if (!GetCPInfo(CP_ACP, &info)) info = CPINFO{};
  for (size_t i = 0; i < count; ++i) {
    unsigned ca = NextChar(info, a);
    unsigned cb = NextChar(info, b);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}
