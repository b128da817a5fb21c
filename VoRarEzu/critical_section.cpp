/*
 * Wraps a heap-allocated Win32 critical section. The lock calls Enter or TryEnter when it is
 * constructed and Leave through Unlock, and the destructor can repeat Unlock harmlessly because
 * m_held guards it.
 */
#include "VoRarEzu/critical_section.h"
#include "win/kernel.h"

namespace {

typedef BOOL(WINAPI* TryEnterFunction)(LPCRITICAL_SECTION);

// Bound by name once per process: older systems lack it.
TryEnterFunction TryEnterEntryPoint() {
  // A function-local static, so the library is loaded and the name looked up on the first call
  // only; later calls reuse the result, null included.
  static const TryEnterFunction function = [] {
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    return kernel ? reinterpret_cast<TryEnterFunction>(GetProcAddress(kernel, "TryEnterCriticalSection")) : nullptr;
  }();
  return function;
}

}  // namespace

CriticalSection::CriticalSection() : m_section(new CRITICAL_SECTION) { InitializeCriticalSection(m_section); }

CriticalSection::~CriticalSection() {
  // The section is deleted before its memory is freed.
  DeleteCriticalSection(m_section);
  delete m_section;
}

void CriticalSection::Enter() { EnterCriticalSection(m_section); }

void CriticalSection::Leave() { LeaveCriticalSection(m_section); }

bool CriticalSection::TryEnter() {
  TryEnterFunction tryEnter = TryEnterEntryPoint();
  if (tryEnter == nullptr) {
    Enter();
    return true;
  }
  return tryEnter(m_section) != FALSE;
}

CriticalSectionLock::CriticalSectionLock(CriticalSection& section, int mode) : m_section(&section), m_held(false) {
  if (mode == 1) {
    m_held = section.TryEnter();
  } else {
    section.Enter();
    m_held = true;
  }
}

CriticalSectionLock::~CriticalSectionLock() { Unlock(); }

void CriticalSectionLock::Unlock() {
  if (!m_held) return;
  m_section->Leave();
  m_held = false;
}
