// _mbsrchr: the last occurrence of a character in an ANSI text.
#include "win/crt.h"
#include "win/kernel.h"

unsigned char* _mbsrchr(const unsigned char* text, unsigned int c) {
  CPINFO info{};
  if (!GetCPInfo(CP_ACP, &info)) info = CPINFO{};
  auto isLead = [&info](unsigned char byte) {
    for (int i = 0; i + 1 < MAX_LEADBYTES && (info.LeadByte[i] || info.LeadByte[i + 1]); i += 2)
      if (byte >= info.LeadByte[i] && byte <= info.LeadByte[i + 1]) return true;
    return false;
  };
  const unsigned char* found = nullptr;
  const unsigned char* p = text;
  for (;;) {
    unsigned int ch = *p;
    size_t width = 1;
    if (ch != 0 && isLead(static_cast<unsigned char>(ch)) && p[1] != 0) {
      ch = (ch << 8) | p[1];
      width = 2;
    }
    if (ch == c) found = p;
    if (*p == 0) break;
    p += width;
  }
  return const_cast<unsigned char*>(found);
}
