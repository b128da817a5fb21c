// kernel32: FoldStringW, the compatibility, digit and composition folds.
#pragma once

#include "win/types.h"

#define MAP_FOLDCZONE 0x00000010
#define MAP_PRECOMPOSED 0x00000020
#define MAP_FOLDDIGITS 0x00000080

// Folds `srcLength` units of `src` (-1: up to and including the terminating zero) into
// `dest`: MAP_FOLDCZONE maps the full-width ASCII, signs and half-width katakana forms
// to their ordinary forms, MAP_FOLDDIGITS maps every Unicode decimal digit to '0'..'9',
// MAP_PRECOMPOSED joins a Latin letter and a following combining mark into the
// precomposed letter; any other unit passes unchanged. Returns the units written, or
// with destLength 0 the units needed. Fails (0) with ERROR_INVALID_PARAMETER for other
// flags or bad arguments, ERROR_INSUFFICIENT_BUFFER when `dest` is too small.
int WINAPI FoldStringW(DWORD flags, LPCWSTR src, int srcLength, LPWSTR dest, int destLength);
