// C run-time extras of the Windows run-time library.
#pragma once

#include <ctime>

#include "win/types.h"

// time(): the calendar time in whole seconds since 1970, read from the layer's clock
// (the layer stands in for the C library's function, so a test that sets or steps
// the clock moves it too).

// Per-thread translator of structured exceptions into C++ exceptions.
typedef void (*_se_translator_function)(unsigned int code, EXCEPTION_POINTERS* info);
_se_translator_function _set_se_translator(_se_translator_function translator);

// Compares byte by byte, the letters A-Z as a-z (no code page); the difference of the
// first bytes that differ, or 0.
int _strcmpi(const char* a, const char* b);

// Compares without regard to case in the ANSI code page, double-byte characters
// as units; negative, 0 or positive.
int _mbsicmp(const unsigned char* a, const unsigned char* b);

// Compares in the ANSI code page, double-byte characters as units (a lead byte and its
// trail as one value above every single byte); -1, 0 or 1.
int _mbscmp(const unsigned char* a, const unsigned char* b);

// As _mbsicmp over at most `count` characters (a double-byte character counts once).
int _mbsnicmp(const unsigned char* a, const unsigned char* b, size_t count);

// The last occurrence of the character `c` (a single byte, or a double-byte character as
// (lead << 8) | trail) in an ANSI text, double-byte characters taken as units; null
// when there is none. `c` 0 finds the terminating zero.
unsigned char* _mbsrchr(const unsigned char* text, unsigned int c);
// The first occurrence, found the same way.
unsigned char* _mbschr(const unsigned char* text, unsigned int c);

// Non-zero when the byte `c` is a lead byte of a double-byte character in the ANSI
// code page (GetCPInfo's lead ranges); 0 for every other value.
int isleadbyte(int c);

// The 32-bit run time's wide unsigned conversion: white space skipped, an optional
// sign ('-' negates modulo 2^32), then digits of `base` (2..36; 0 picks 16 for a
// "0x" prefix, 8 for a leading "0", else 10; 16 also takes the prefix). Overflow
// gives 4294967295. `end` (when not null) points after the last digit, or at `text`
// when there was none (the value is then 0).
ULONG wcstoul(const WCHAR* text, WCHAR** end, int base);

// The run time's wide decimal conversion: white space skipped, an optional sign, then
// decimal digits up to the first other unit; 0 when there is no digit. A value beyond
// the 32-bit range gives 2147483647 or -2147483648.
LONG _wtol(const WCHAR* text);

// The run time's wide scanner, for the directives "%u" (white space skipped, a sign
// taken, decimal digits; overflow gives 4294967295; argument unsigned int*), "%c"
// (one unit; argument WCHAR*) and "%%"; a white-space unit of the format matches any
// run of white space, any other unit itself. Returns the number of fields stored, or
// -1 when the input ended before the first field.
int swscanf(const WCHAR* text, const WCHAR* format, ...);
