// kernel32: local memory.
#pragma once

#include "win/types.h"

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

#define GMEM_FIXED 0x0000
#define GMEM_ZEROINIT 0x0040
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// Fixed memory only (LMEM_FIXED, LMEM_ZEROINIT): the handle is the block's address.
// Fails (NULL) with 87 for other flags, 8 when memory runs out.
HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
// NULL on success (and for NULL); a block LocalAlloc did not give, or gave and
// took back, is left alone: the call returns it and fails with 6.
HLOCAL WINAPI LocalFree(HLOCAL memory);

// Global memory is local memory here: the same blocks, the same rules, its own fault
// names ("GlobalAlloc", "GlobalFree").
HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL WINAPI GlobalFree(HGLOBAL memory);
// A lock count per block: GlobalLock gives the block's address and counts up;
// GlobalUnlock counts down, TRUE while still locked, FALSE with NO_ERROR at 0 and with
// ERROR_NOT_LOCKED when it was not locked. Both fail with 6 for what is no block.
LPVOID WINAPI GlobalLock(HGLOBAL memory);
BOOL WINAPI GlobalUnlock(HGLOBAL memory);
