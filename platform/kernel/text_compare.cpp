// Comparison in the ANSI code page: lstrcmpiA and _mbsicmp without regard to case,
// _mbscmp with it.
#include "win/win.h"

namespace {

// Upper case of a single byte: ASCII letters, and the Latin-1 letters under 1252.
unsigned char Upper(unsigned char c, bool latin1) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (latin1) {
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
    if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<unsigned char>(c - 16);
    if (c == 0xFF) return 0x9F;
  }
  return c;
}

struct AnsiPage {
  bool latin1 = false;
  CPINFO info = {};
  bool IsLead(unsigned char c) const {
    for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i]; i += 2)
      if (c >= info.LeadByte[i] && c <= info.LeadByte[i + 1]) return true;
    return false;
  }
};

AnsiPage CurrentPage() {
  AnsiPage page;
  page.latin1 = GetACP() == 1252;
  if (!GetCPInfo(CP_ACP, &page.info)) page.info = CPINFO();
  return page;
}

// Character by character; the two bytes of a double-byte character compare as one unit,
// single bytes folded to upper case when `fold`.
int Compare(const unsigned char* a, const unsigned char* b, bool fold = true) {
  AnsiPage page = CurrentPage();
  for (;;) {
    unsigned ca = *a, cb = *b;
    bool leadA = ca && page.IsLead(static_cast<unsigned char>(ca)) && a[1];
    bool leadB = cb && page.IsLead(static_cast<unsigned char>(cb)) && b[1];
    if (leadA)
      ca = (ca << 8) | a[1];
    else if (fold)
      ca = Upper(static_cast<unsigned char>(ca), page.latin1);
    if (leadB)
      cb = (cb << 8) | b[1];
    else if (fold)
      cb = Upper(static_cast<unsigned char>(cb), page.latin1);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
    a += leadA ? 2 : 1;
    b += leadB ? 2 : 1;
  }
}

}  // namespace

int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
  if (a == nullptr || b == nullptr) return (a == nullptr ? 0 : 1) - (b == nullptr ? 0 : 1);
  return Compare(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b));
}

int _mbsicmp(const unsigned char* a, const unsigned char* b) { return Compare(a, b); }

int _mbscmp(const unsigned char* a, const unsigned char* b) { return Compare(a, b, false); }
