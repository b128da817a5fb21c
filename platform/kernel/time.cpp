// kernel32 time calls over the layer's clock and the profile's time zone.
#include "win/kernel.h"
#include "win/kernel_time.h"
#include "winplat/clock.h"
#include "winplat/machine.h"

namespace {

// File-time ticks are 100 ns, so 10000 make a millisecond.
constexpr uint64_t kPerMillisecond = 10000;
constexpr uint64_t kPerDay = 86400ull * winplat::kFileTimePerSecond;
// Days from 0000-03-01 (proleptic Gregorian) to 1601-01-01.
constexpr int64_t kDaysTo1601 = 584694;

// Days since 0000-03-01 of a civil date (years counted from March).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  // Years count from March so the leap day falls last; e.g. 2000-02-29 becomes year 1999,
  // dayOfYear (153×11+2)/5 + 28 = 365.
  year -= month <= 2;
  // Eras of 400 years hold 146097 days; callers pass years from 1601 on, so the division never
  // meets a negative year.
  const int64_t era = year / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra;
}

// E.g. 1900 is not a leap year and 2000 is.
bool IsLeap(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysInMonth(unsigned year, unsigned month) {
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1..12; SystemTimeToFileTime checks it earlier in the same || chain, so the table
  // is never indexed out of range.
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Splits the ticks into whole days since 1601-01-01 and the time of day, then inverts
// DaysFromCivil to get the civil date.
SYSTEMTIME FileTimeToFields(uint64_t fileTime) {
  SYSTEMTIME out{};
  const uint64_t days = fileTime / kPerDay;
  uint64_t rest = fileTime % kPerDay;
  out.wMilliseconds = static_cast<WORD>(rest / kPerMillisecond % 1000);
  rest /= winplat::kFileTimePerSecond;
  out.wSecond = static_cast<WORD>(rest % 60);
  out.wMinute = static_cast<WORD>(rest / 60 % 60);
  out.wHour = static_cast<WORD>(rest / 3600);
  // Day 0 gives (0 + 1) % 7 = 1, Monday in SYSTEMTIME numbering.
  out.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  // Civil date from days since 0000-03-01.
  const int64_t z = static_cast<int64_t>(days) + kDaysTo1601;
  const int64_t era = z / 146097;
  const int64_t dayOfEra = z - era * 146097;
  // Takes out the era's leap days to get the year of the era: dayOfEra 1460 gives 1459 / 365 = 3,
  // the last day of year 3, since years 0..3 span 1461 days.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // mp runs from 0 for March to 11 for February.
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the next calendar year of the March-based count.
  out.wYear = static_cast<WORD>(yearOfEra + era * 400 + (month <= 2));
  out.wMonth = static_cast<WORD>(month);
  out.wDay = static_cast<WORD>(day);
  return out;
}

}  // namespace

void WINAPI GetSystemTimeAsFileTime(LPFILETIME time) {
  const uint64_t now = winplat::Clock().NowFileTime();
  time->dwLowDateTime = static_cast<DWORD>(now);
  time->dwHighDateTime = static_cast<DWORD>(now >> 32);
}

void WINAPI GetLocalTime(LPSYSTEMTIME time) {
  // TimeZoneBias is in minutes; e.g. 300 becomes 300 × 60 × 10^7 ticks, five hours taken off UTC.
  const int64_t bias =
      static_cast<int64_t>(winplat::TimeZoneBias()) * 60 * static_cast<int64_t>(winplat::kFileTimePerSecond);
  // A result before 1601 is clamped to the first instant instead of wrapping as unsigned.
  const int64_t local = static_cast<int64_t>(winplat::Clock().NowFileTime()) - bias;
  *time = FileTimeToFields(local < 0 ? 0 : static_cast<uint64_t>(local));
}

// Every field is checked before any arithmetic, so a refusal leaves fileTime untouched; wDayOfWeek
// is never read.
BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* in, LPFILETIME fileTime) {
  if (!in || !fileTime || in->wYear < 1601 || in->wYear > 30827 || in->wMonth < 1 || in->wMonth > 12 || in->wDay < 1 ||
      in->wDay > DaysInMonth(in->wYear, in->wMonth) || in->wHour > 23 || in->wMinute > 59 || in->wSecond > 59 ||
      in->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t days = DaysFromCivil(in->wYear, in->wMonth, in->wDay) - kDaysTo1601;
  // Day term plus time of day plus milliseconds, all in 100 ns ticks.
  const uint64_t value = static_cast<uint64_t>(days) * kPerDay +
                         ((in->wHour * 60ull + in->wMinute) * 60 + in->wSecond) * winplat::kFileTimePerSecond +
                         in->wMilliseconds * kPerMillisecond;
  fileTime->dwLowDateTime = static_cast<DWORD>(value);
  fileTime->dwHighDateTime = static_cast<DWORD>(value >> 32);
  return TRUE;
}
