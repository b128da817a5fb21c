// kernel32: critical sections and interlocked counters.
#pragma once

#include "win/types.h"

// A recursive lock, embeddable in product structures. The fields belong to the
// layer: initialise with InitializeCriticalSection before any other use.
typedef struct _CRITICAL_SECTION {
  void* lock;
} CRITICAL_SECTION, *LPCRITICAL_SECTION, *PCRITICAL_SECTION;

// Raises std::bad_alloc when memory runs out.
void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section);
// Frees what InitializeCriticalSection made; the section must not be held.
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section);
// Waits for the section; the owning thread may enter again (each Enter needs a Leave).
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section);
// Leaving a section the calling thread does not hold does nothing.
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section);
// TRUE when the calling thread now holds the section (also when it already did).
BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section);

// Atomic on a 32-bit LONG; each returns the new value.
LONG WINAPI InterlockedIncrement(LONG volatile* addend);
LONG WINAPI InterlockedDecrement(LONG volatile* addend);
