// The Win32 critical section as an object, and its scope lock.
#pragma once

#include "win/kernel.h"

// Owns a critical section from construction to destruction; the owning thread may
// enter it again. Allocation failure raises std::bad_alloc; the calls report nothing.
class CriticalSection {
 public:
  CriticalSection();
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter();
  void Leave();
  // True when the calling thread now holds the section. TryEnterCriticalSection is
  // looked up once in kernel32.dll; where it is missing this waits with Enter().
  bool TryEnter();

 private:
  CRITICAL_SECTION* m_section;
};

// Holds a section for a scope. Mode 1 only tries (TryEnter) and holds the section
// only when that succeeded; every other mode waits for it.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CriticalSection& section, int mode = 0);
  ~CriticalSectionLock();
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

  // Leaves the section early; does nothing when it is not held.
  void Unlock();
  bool Held() const { return m_held; }

 private:
  CriticalSection* m_section;
  bool m_held;
};
