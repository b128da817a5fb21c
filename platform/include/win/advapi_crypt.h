// advapi32: the cryptographic provider, used only as a source of random bytes.
#pragma once

#include "win/types.h"

typedef ULONG_PTR HCRYPTPROV;

#define PROV_RSA_FULL 1
#define CRYPT_VERIFYCONTEXT 0xF0000000u

// Only an ephemeral context (no container, CRYPT_VERIFYCONTEXT) of PROV_RSA_FULL is
// offered; anything else fails with ERROR_INVALID_PARAMETER. FALSE and the last error
// on failure, *provider untouched.
BOOL WINAPI CryptAcquireContextA(HCRYPTPROV* provider, LPCSTR container, LPCSTR providerName, DWORD providerType,
                                 DWORD flags);
// Fills `length` bytes from the system's random source; FALSE and the last error on
// failure (ERROR_INVALID_HANDLE for a provider that is not open).
BOOL WINAPI CryptGenRandom(HCRYPTPROV provider, DWORD length, BYTE* buffer);
// Closes a provider; FALSE and the last error for an unknown handle or non-zero flags.
BOOL WINAPI CryptReleaseContext(HCRYPTPROV provider, DWORD flags);
