/*
 * Both calls read or write the slot winplat::LastError gives.
 */
#include "win/kernel.h"
#include "winplat/machine.h"

DWORD WINAPI GetLastError() { return winplat::LastError(); }

void WINAPI SetLastError(DWORD code) { winplat::LastError() = code; }
