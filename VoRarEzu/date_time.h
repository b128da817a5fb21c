// DateTime: a point in time as microseconds since 0001-01-01T00:00:00 (proleptic
// Gregorian); DateTimeInfo: the same point as calendar fields with a precision, and
// its fixed text form "YYYY-MM-DDTHH:MM:SS[.mmm[uuu]]Z". Whether a value is UTC or
// local time is the caller's knowledge.
//
// Every failure throws one of the classes below; results are built in locals, so
// nothing is partly changed on the caller's side.
#pragma once

#include <cstdint>
#include <exception>
#include <istream>
#include <string>

class DateTimeErr : public std::exception {
 public:
  explicit DateTimeErr(std::string message) : m_message(std::move(message)) {}
  const char* what() const noexcept override { return m_message.c_str(); }

 private:
  std::string m_message;
};

// A precision other than 0 (seconds), 1 (milliseconds) or 2 (microseconds).
class InvalidPrecisionErr : public DateTimeErr {
 public:
  using DateTimeErr::DateTimeErr;
};

class DateTimeInfo {
 public:
  class Err : public DateTimeErr {
   public:
    using DateTimeErr::DateTimeErr;
  };
  class DecodeErr : public Err {
   public:
    using Err::Err;
  };
  class OutOfRangeErr : public Err {
   public:
    using Err::Err;
  };

  // Precision 2, every field 0.
  DateTimeInfo() = default;
  // Day of year and day of week are 0 (set only by unpacking).
  DateTimeInfo(int precision, int year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, uint32_t second,
               uint32_t millisecond, uint32_t microsecond);
  // Parses the text form; the length (20, 24 or 27) selects the precision.
  // Throws DecodeErr for another length or a character out of place.
  DateTimeInfo(const char* text, int length);

  // Throws OutOfRangeErr when a field is out of range (the day only against 31).
  void Validate() const;
  // Writes the text form into `buffer` (room for 27 bytes, no terminator) and returns
  // its length. Throws InvalidPrecisionErr, OutOfRangeErr.
  int Encode(char* buffer) const;
  std::string Encode() const;

  int m_precision = 2;
  int m_year = 0;
  uint32_t m_month = 0;
  uint32_t m_day = 0;
  uint32_t m_hour = 0;
  uint32_t m_minute = 0;
  uint32_t m_second = 0;
  uint32_t m_millisecond = 0;
  uint32_t m_microsecond = 0;
  uint32_t m_dayOfYear = 0;  // 1-based
  uint32_t m_dayOfWeek = 0;  // 0 = Sunday
};

// Skips leading tabs, line feeds, carriage returns and blanks, reads at most 99
// characters up to and including the next "Z" and parses them (DecodeErr when the
// text does not parse; the stream then stays where reading stopped).
std::istream& operator>>(std::istream& in, DateTimeInfo& info);

class DateTime {
 public:
  class Err : public DateTimeErr {
   public:
    using DateTimeErr::DateTimeErr;
  };
  class UnpackErr : public Err {
   public:
    using Err::Err;
  };

  DateTime() = default;
  explicit DateTime(int64_t value) : m_value(value) {}
  // Packs the fields; throws DateTimeInfo::OutOfRangeErr for a field out of range or
  // a day that the month does not have. Fields finer than the precision are ignored.
  explicit DateTime(const DateTimeInfo& info);

  // The fields, rounded half up to the precision. Throws UnpackErr for a negative
  // value or one after year 9999, InvalidPrecisionErr for a precision not 0, 1, 2.
  DateTimeInfo Unpack(int precision) const;

  // The current time: UTC when `utc` is 1, local time otherwise. Cannot fail.
  static DateTime Now(int utc);
  // 1970-01-01T00:00:00Z.
  static const DateTime& UnixEpoch();

  int64_t Value() const { return m_value; }
  // A sum beyond the 64-bit range wraps around.
  DateTime operator+(int64_t microseconds) const {
    return DateTime(static_cast<int64_t>(static_cast<uint64_t>(m_value) + static_cast<uint64_t>(microseconds)));
  }
  bool operator==(const DateTime& other) const { return m_value == other.m_value; }
  bool operator<(const DateTime& other) const { return m_value < other.m_value; }

 private:
  int64_t m_value = 0;
};

// The time unpacked with `precision` in its text form, into `out`; the errors of
// Unpack and Encode pass through, and `out` is then unchanged.
void DateTimeToText(const DateTime& time, std::string& out, int precision);
