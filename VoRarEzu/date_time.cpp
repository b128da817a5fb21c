// DateTime packing and unpacking over a table of month starts; the text form.
#include "VoRarEzu/date_time.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "win/kernel.h"
#include "win/types.h"

namespace {

// 24 × 3600 × 1,000,000 microseconds.
constexpr int64_t kMicrosPerDay = 86400000000LL;
// Days from 0001-01-01 to 1601-01-01, where the Windows file time starts.
constexpr int64_t kDaysTo1601 = 584388;
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Day number of the first day of every month from January of year 1 to December of
// year 9999, then 1 January 10000. Entry (year * 12 + month - 13) is that month's start.
const std::vector<uint32_t>& MonthTable() {
  // Built on first use and never freed. It has 9999 × 12 + 1 = 119,989 entries, and the last one,
  // 1 January 10000, bounds every month's end.
  static const std::vector<uint32_t>* const table = [] {
    static const uint32_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    auto* t = new std::vector<uint32_t>;
    t->reserve((kLastYear - kFirstYear + 1) * 12 + 1);
    uint32_t day = 0;
    t->push_back(day);
    for (int year = kFirstYear; year <= kLastYear; ++year) {
      for (int month = 0; month < 12; ++month) {
        // Each push is the start of the next month. For example, entry 1 is 31 (1 February of year
        // 1).
        day += kLengths[month] + (month == 1 && IsLeapYear(year) ? 1 : 0);
        t->push_back(day);
      }
    }
    return t;
  }();
  return *table;
}

// Puts every field into the message, to show which one failed.
[[noreturn]] void ThrowOutOfRange(const DateTimeInfo& i) {
  throw DateTimeInfo::OutOfRangeErr("DateTimeInfo out of range (year " + std::to_string(i.m_year) + ", month " +
                                    std::to_string(i.m_month) + ", day " + std::to_string(i.m_day) + ", hour " +
                                    std::to_string(i.m_hour) + ", minute " + std::to_string(i.m_minute) + ", second " +
                                    std::to_string(i.m_second) + ", millisecond " + std::to_string(i.m_millisecond) +
                                    ", microsecond " + std::to_string(i.m_microsecond) + ")");
}

[[noreturn]] void ThrowInvalidPrecision() { throw InvalidPrecisionErr("The specified time precision is invalid"); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool InRange(char c, char low, char high) { return c >= low && c <= high; }

uint32_t Digits(const char* text, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value * 10 + static_cast<uint32_t>(text[i] - '0');
  return value;
}

void PutDigits(char* out, uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// Every position of the text form holds what it should.
bool CharactersFit(const char* t, int precision) {
  // Checks each position of the text: separators, digit ranges, month at most 12, day at most 31,
  // hour at most 23. Month or day "00" still passes; Validate rejects those, and the parsing
  // constructor does not call it.
  bool ok = IsDigit(t[0]) && IsDigit(t[1]) && IsDigit(t[2]) && IsDigit(t[3]) && t[4] == '-' &&
            InRange(t[5], '0', '1') && IsDigit(t[6]) && !(t[5] == '1' && t[6] > '2') && t[7] == '-' &&
            InRange(t[8], '0', '3') && IsDigit(t[9]) && !(t[8] == '3' && t[9] >= '2') && t[10] == 'T' &&
            InRange(t[11], '0', '2') && IsDigit(t[12]) && !(t[11] == '2' && t[12] > '3') && t[13] == ':' &&
            InRange(t[14], '0', '5') && IsDigit(t[15]) && t[16] == ':' && InRange(t[17], '0', '5') && IsDigit(t[18]);
  if (!ok) return false;
  if (precision == 0) return t[19] == 'Z';
  // Precision 1 puts '.' at 19, digits at 20–22 and 'Z' at 23 (length 24). Precision 2 adds digits
  // at 23–25 and 'Z' at 26 (length 27).
  const int fraction = precision == 1 ? 3 : 6;
  if (t[19] != '.') return false;
  for (int i = 0; i < fraction; ++i)
    if (!IsDigit(t[20 + i])) return false;
  return t[20 + fraction] == 'Z';
}

}  // namespace

DateTimeInfo::DateTimeInfo(int precision, int year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                           uint32_t second, uint32_t millisecond, uint32_t microsecond)
    : m_precision(precision),
      m_year(year),
      m_month(month),
      m_day(day),
      m_hour(hour),
      m_minute(minute),
      m_second(second),
      m_millisecond(millisecond),
      m_microsecond(microsecond) {}

DateTimeInfo::DateTimeInfo(const char* text, int length) {
  int precision;
  switch (length) {
    case 20:
      precision = 0;
      break;
    case 24:
      precision = 1;
      break;
    case 27:
      precision = 2;
      break;
    default:
      throw DecodeErr("DateTimeInfo: decoding failed - invalid input length");
  }
  // The length is checked first, so CharactersFit never reads past the given text.
  if (!text || !CharactersFit(text, precision))
    throw DecodeErr("DateTimeInfo: decoding failed - invalid characters encountered");
  m_precision = precision;
  m_year = static_cast<int>(Digits(text, 4));
  m_month = Digits(text + 5, 2);
  m_day = Digits(text + 8, 2);
  m_hour = Digits(text + 11, 2);
  m_minute = Digits(text + 14, 2);
  m_second = Digits(text + 17, 2);
  if (precision >= 1) m_millisecond = Digits(text + 20, 3);
  if (precision == 2) m_microsecond = Digits(text + 23, 3);
}

// Checks the day only against 31; DateTime's packing rejects a day the month lacks.
void DateTimeInfo::Validate() const {
  if (m_year < kFirstYear || m_year > kLastYear || m_month < 1 || m_month > 12 || m_day < 1 || m_day > 31 ||
      m_hour > 23 || m_minute > 59 || m_second > 59 || m_millisecond > 999 || m_microsecond > 999)
    ThrowOutOfRange(*this);
}

// Builds the text in a local array, so nothing is written to the buffer when a check throws.
int DateTimeInfo::Encode(char* buffer) const {
  Validate();
  if (m_precision < 0 || m_precision > 2) ThrowInvalidPrecision();
  char out[27];
  PutDigits(out, static_cast<uint32_t>(m_year), 4);
  out[4] = '-';
  PutDigits(out + 5, m_month, 2);
  out[7] = '-';
  PutDigits(out + 8, m_day, 2);
  out[10] = 'T';
  PutDigits(out + 11, m_hour, 2);
  out[13] = ':';
  PutDigits(out + 14, m_minute, 2);
  out[16] = ':';
  PutDigits(out + 17, m_second, 2);
  int length = 20;
  if (m_precision == 0) {
    out[19] = 'Z';
  } else {
    out[19] = '.';
    PutDigits(out + 20, m_millisecond, 3);
    length = 24;
    if (m_precision == 2) {
      PutDigits(out + 23, m_microsecond, 3);
      length = 27;
    }
    // Places 'Z' last: position 23 for precision 1, 26 for precision 2.
    out[length - 1] = 'Z';
  }
  std::copy(out, out + length, buffer);
  return length;
}

std::string DateTimeInfo::Encode() const {
  char buffer[27];
  return std::string(buffer, static_cast<size_t>(Encode(buffer)));
}

std::istream& operator>>(std::istream& in, DateTimeInfo& info) {
  // Skips only tab, LF, CR and blank before the text.
  while (true) {
    const int c = in.peek();
    if (c != '\t' && c != '\n' && c != '\r' && c != ' ') break;
    in.get();
  }
  std::string text;
  // A text without 'Z' is read up to 99 characters or end of stream, and then fails the length
  // check.
  while (text.size() < 99) {
    const int c = in.get();
    if (c == std::char_traits<char>::eof()) break;
    text.push_back(static_cast<char>(c));
    if (c == 'Z') break;
  }
  // Assigned only after the parse succeeds, so info is unchanged on DecodeErr.
  info = DateTimeInfo(text.data(), static_cast<int>(text.size()));
  return in;
}

DateTime::DateTime(const DateTimeInfo& info) {
  info.Validate();
  const std::vector<uint32_t>& table = MonthTable();
  // (year - 1) × 12 + (month - 1). For example, March 2024 gives 2023 × 12 + 2 = 24278.
  const size_t index = static_cast<size_t>(info.m_year) * 12 + info.m_month - 13;
  const int64_t days = static_cast<int64_t>(table[index]) + info.m_day - 1;
  // Rejects days the month lacks. For 2023-02-29, February has 28 days, so start + 28 equals the
  // start of March and the call throws.
  if (days >= static_cast<int64_t>(table[index + 1])) ThrowOutOfRange(info);
  int64_t value =
      days * kMicrosPerDay + info.m_hour * 3600000000LL + info.m_minute * 60000000LL + info.m_second * 1000000LL;
  // Fields finer than the precision are left out of the sum.
  if (info.m_precision >= 1) value += info.m_millisecond * 1000LL;
  if (info.m_precision == 2) value += info.m_microsecond;
  m_value = value;
}

DateTimeInfo DateTime::Unpack(int precision) const {
  if (m_value < 0) throw UnpackErr("DateTime: datetime to unpack is negative");
  if (precision < 0 || precision > 2) ThrowInvalidPrecision();
  // Far beyond year 9999; rounding such a value up could leave the 64-bit range.
  if (m_value > INT64_MAX / 2) throw UnpackErr("DateTime: datetime to unpack is too large");
  int64_t value = m_value;
  // Rounds half up to the unit. For precision 0, 1,499,999 µs becomes 1 s, while 1,500,000 has
  // rest 500,000, which exceeds 499,999, so it becomes 2 s.
  if (precision != 2) {
    const int64_t unit = precision == 0 ? 1000000 : 1000;
    const int64_t rest = value % unit;
    value -= rest;
    if (rest > unit / 2 - 1) value += unit;
  }
  DateTimeInfo info;
  info.m_precision = precision;
  // Peels off microseconds, milliseconds, seconds, minutes and hours; what remains is whole days
  // since 0001-01-01.
  info.m_microsecond = static_cast<uint32_t>(value % 1000);
  value /= 1000;
  info.m_millisecond = static_cast<uint32_t>(value % 1000);
  value /= 1000;
  info.m_second = static_cast<uint32_t>(value % 60);
  value /= 60;
  info.m_minute = static_cast<uint32_t>(value % 60);
  value /= 60;
  info.m_hour = static_cast<uint32_t>(value % 24);
  const int64_t days = value / 24;

  const std::vector<uint32_t>& table = MonthTable();
  // The search starts at days / 31. No month exceeds 31 days, so table[k] ≤ 31k and that start is
  // never past the target month; the scan then advances to the first month starting after the day.
  size_t index = static_cast<size_t>(days / 31);
  while (index < table.size() && table[index] <= days) ++index;
  // Days on or after 1 January 10000 run off the table.
  if (index >= table.size()) throw UnpackErr("DateTime: datetime to unpack is too large");
  // Steps back to the last month starting on or before the day; index / 12 and index % 12 then
  // give year and month.
  --index;
  info.m_year = static_cast<int>(index / 12 + 1);
  info.m_month = static_cast<uint32_t>(index % 12 + 1);
  info.m_day = static_cast<uint32_t>(days - table[index] + 1);
  // 0001-01-01 is a Monday in the proleptic Gregorian calendar, so day 0 gives (0 + 1) % 7 = 1.
  info.m_dayOfWeek = static_cast<uint32_t>((days + 1) % 7);
  // Counts from the year's January entry, index - index % 12.
  info.m_dayOfYear = static_cast<uint32_t>(days - table[index - index % 12] + 1);
  return info;
}

DateTime DateTime::Now(int utc) {
  FILETIME fileTime{};
  if (utc == 1) {
    GetSystemTimeAsFileTime(&fileTime);
  } else {
    SYSTEMTIME local;
    GetLocalTime(&local);
    SystemTimeToFileTime(&local, &fileTime);
  }
  const uint64_t units = (static_cast<uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
  // FILETIME counts 100 ns units since 1601. Dividing by 10 gives microseconds, and a remainder of
  // 5 or more rounds up.
  return DateTime(kDaysTo1601 * kMicrosPerDay + static_cast<int64_t>(units / 10) + (units % 10 >= 5 ? 1 : 0));
}

const DateTime& DateTime::UnixEpoch() {
  static const DateTime epoch(DateTimeInfo(0, 1970, 1, 1, 0, 0, 0, 0, 0));
  return epoch;
}

void DateTimeToText(const DateTime& time, std::string& out, int precision) { out = time.Unpack(precision).Encode(); }
