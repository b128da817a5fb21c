// _mbschr: the first occurrence of a character in an ANSI text.
#include "win/crt.h"

unsigned char* _mbschr(const unsigned char* text, unsigned int c) {
  for (const unsigned char* p = text;; ++p) {
    unsigned int ch = *p;
    const bool pair = ch != 0 && isleadbyte(static_cast<int>(ch)) && p[1] != 0;
    if (pair) ch = (ch << 8) | p[1];
    if (ch == c) return const_cast<unsigned char*>(p);
    if (*p == 0) return nullptr;
    if (pair) ++p;
  }
}
