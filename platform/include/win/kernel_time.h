// kernel32: the system time, on the layer's clock.
#pragma once

#include "win/types.h"

// Current UTC time as a file time (100 ns units since 1601-01-01). Cannot fail.
void WINAPI GetSystemTimeAsFileTime(LPFILETIME time);
// Current local time (the machine's time zone) with its day of week. Cannot fail.
void WINAPI GetLocalTime(LPSYSTEMTIME time);
// Calendar fields to a file time, without any time-zone change; wDayOfWeek is ignored.
// Fails with ERROR_INVALID_PARAMETER for a field out of range or a date before 1601
// or after 30827; `fileTime` is then untouched.
BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
