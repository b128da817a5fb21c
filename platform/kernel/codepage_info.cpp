#include <atomic>

#include "win/kernel.h"
#include "winplat/machine.h"

namespace {

// The code page the profile names, looked up again only when the profile may have
// changed: every ANSI call asks for it.
class CachedCodePage {
 public:
  CachedCodePage(const char* key, UINT fallback) : m_key(key), m_fallback(fallback) {}

  UINT Get() {
    const unsigned long long cached = m_cached.load(std::memory_order_acquire);
    const unsigned generation = winplat::ProfileGeneration();
    if ((cached >> 32) == generation) return static_cast<UINT>(cached);
    // A change while the number is read leaves an older generation beside it: asked again.
    const UINT page = static_cast<UINT>(winplat::ProfileNumber("codepages", m_key, m_fallback));
    m_cached.store(static_cast<unsigned long long>(generation) << 32 | page, std::memory_order_release);
    return page;
  }

 private:
  const char* const m_key;
  const UINT m_fallback;
  std::atomic<unsigned long long> m_cached{0};  // the generation in the high half, 0: none
};

}  // namespace

UINT WINAPI GetACP() {
  static CachedCodePage ansi("ansi", 1252);
  return ansi.Get();
}

UINT WINAPI GetOEMCP() { return static_cast<UINT>(winplat::ProfileNumber("codepages", "oem", 437)); }

UINT WINAPI GetConsoleCP() { return static_cast<UINT>(winplat::ProfileNumber("codepages", "console", 65001)); }

UINT WINAPI GetConsoleOutputCP() { return GetConsoleCP(); }
