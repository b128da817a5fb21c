// C run-time extras of the Windows run-time library.
#pragma once

#include "win/types.h"

// Per-thread translator of structured exceptions into C++ exceptions.
typedef void (*_se_translator_function)(unsigned int code, EXCEPTION_POINTERS* info);
_se_translator_function _set_se_translator(_se_translator_function translator);

// Compares without regard to case in the ANSI code page, double-byte characters
// as units; negative, 0 or positive.
int _mbsicmp(const unsigned char* a, const unsigned char* b);

// As _mbsicmp over at most `count` characters (a double-byte character counts once).
int _mbsnicmp(const unsigned char* a, const unsigned char* b, size_t count);

// Non-zero when the byte `c` is a lead byte of a double-byte character in the ANSI
// code page (GetCPInfo's lead ranges); 0 for every other value.
int isleadbyte(int c);
