/*
 * Checks that DateTime, a microsecond count from the start of year 1, and DateTimeInfo, its
 * broken-down fields with a precision, convert both ways. The tests cover leap years, rounding at
 * each precision, the year 1 to 9999 bounds and the order in which errors are reported. They also
 * check the fixed-length text form through Encode, the decoding constructor and stream extraction,
 * compare with a Python datetime script over many values, and read the clock of a FreshMachine.
 * Expected failures are caught with qtest::Thrown and compared by message text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "VoRarEzu/date_time.h"
#include "testing/judges.h"
#include "testing/thrown.h"
#include "winplat/testing.h"

namespace date_time_test {

namespace {

using winplat::testing::FreshMachine;

// Space-separated fields with day of week and day of year last, so one string compares a whole
// unpacked value.
std::string Fields(const DateTimeInfo& i) {
  std::ostringstream out;
  out << i.m_year << ' ' << i.m_month << ' ' << i.m_day << ' ' << i.m_hour << ' ' << i.m_minute << ' ' << i.m_second
      << ' ' << i.m_millisecond << ' ' << i.m_microsecond << ' ' << i.m_dayOfWeek << ' ' << i.m_dayOfYear;
  return out.str();
}

TEST(DateTime, EdgeCases) {
  const DateTimeInfo first(0, 1, 1, 1, 0, 0, 0, 0, 0);
  // Precision comes first in the constructor. Year 1, January 1 at midnight packs to 0.
  EXPECT_EQ(DateTime(first).Value(), 0);
  DateTimeInfo back = DateTime(0).Unpack(0);
  EXPECT_EQ(Fields(back), "1 1 1 0 0 0 0 0 1 1");
  // Midnight, 1 January 1970, is 62135596800000000 microseconds after year 1, and UnixEpoch must
  // give the same value.
  EXPECT_EQ(DateTime(DateTimeInfo(0, 1970, 1, 1, 0, 0, 0, 0, 0)).Value(), 62135596800000000LL);
  EXPECT_EQ(DateTime::UnixEpoch().Value(), 62135596800000000LL);
  EXPECT_NO_THROW(DateTime(DateTimeInfo(0, 2000, 2, 29, 0, 0, 0, 0, 0)));
  // February 29 exists in 2000 but not in 1900 or 2001, which follows the century rule.
  for (int year : {1900, 2001}) {
    EXPECT_EQ(
        qtest::Thrown<DateTimeInfo::OutOfRangeErr>([&] { DateTime(DateTimeInfo(0, year, 2, 29, 0, 0, 0, 0, 0)); }),
        "DateTimeInfo out of range (year " + std::to_string(year) +
            ", month 2, day 29, hour 0, minute 0, second 0, millisecond 0, microsecond 0)");
  }

  // Precision 0 rounds to whole seconds and precision 1 to milliseconds, with halves rounding up:
  // 1499999 microseconds gives second 1, 1500000 gives second 2, and 1499 and 1500 give 1 and 2
  // milliseconds.
  struct Rounding {
    int64_t value;
    int precision;
    uint32_t second, millisecond;
  } rounding[] = {{1499999, 0, 1, 0}, {1500000, 0, 2, 0}, {1499, 1, 0, 1}, {1500, 1, 0, 2}};
  for (const auto& r : rounding) {
    DateTimeInfo i = DateTime(r.value).Unpack(r.precision);
    EXPECT_EQ(i.m_second, r.second) << r.value;
    EXPECT_EQ(i.m_millisecond, r.millisecond) << r.value;
    EXPECT_EQ(i.m_microsecond, 0u) << r.value;
    EXPECT_EQ(i.m_precision, r.precision);
  }

  // One microsecond past the last value of year 9999.
  const int64_t year10000 = DateTime(DateTimeInfo(2, 9999, 12, 31, 23, 59, 59, 999, 999)).Value() + 1;
  struct Failure {
    std::function<void()> action;
    std::string message;
  } unpackFailures[] = {
      {[] { DateTime(-1).Unpack(2); }, "DateTime: datetime to unpack is negative"},
      {[&] { DateTime(year10000).Unpack(2); }, "DateTime: datetime to unpack is too large"},
      {[&] { DateTime(year10000 - 1).Unpack(0); }, "DateTime: datetime to unpack is too large"},
      {[] { DateTime(INT64_MAX).Unpack(0); }, "DateTime: datetime to unpack is too large"},
  };
  // At precision 0 the last microsecond of 9999 rounds up into year 10000, so it is too large
  // there but not at precision 2.
  for (const auto& f : unpackFailures) EXPECT_EQ(qtest::Thrown<DateTime::UnpackErr>(f.action), f.message);

  EXPECT_EQ(qtest::Thrown<InvalidPrecisionErr>([] { DateTime(0).Unpack(3); }),
            "The specified time precision is invalid");
  EXPECT_EQ(qtest::Thrown<InvalidPrecisionErr>([] {
              char buf[27];
              DateTimeInfo(3, 2000, 1, 1, 0, 0, 0, 0, 0).Encode(buf);
            }),
            "The specified time precision is invalid");
  // Fields are checked before the precision, and the precision before the size.
  struct Order {
    std::function<void()> action;
    std::string message;
  } orders[] = {
      {[] {
         char buf[27];
         DateTimeInfo(3, 2000, 13, 1, 0, 0, 0, 0, 0).Encode(buf);
       },
       "DateTimeInfo out of range (year 2000, month 13, day 1, hour 0, minute 0, second 0, millisecond 0, "
       "microsecond 0)"},
      {[] { DateTime(INT64_MAX).Unpack(3); }, "The specified time precision is invalid"},
      {[] { DateTime(-1).Unpack(3); }, "DateTime: datetime to unpack is negative"},
  };
  // Invalid fields come before the precision in Encode. In Unpack a negative value is reported
  // before a bad precision, and a bad precision before a value that is too large.
  for (const auto& o : orders) EXPECT_EQ(qtest::Thrown<DateTimeErr>(o.action), o.message);
  // Every class is a DateTimeErr.
  EXPECT_EQ(qtest::Thrown<DateTimeErr>([] { DateTime(0).Unpack(-1); }), "The specified time precision is invalid");
  EXPECT_EQ(qtest::Thrown<DateTimeErr>([] { DateTime(-5).Unpack(2); }), "DateTime: datetime to unpack is negative");
}

TEST(DateTimeInfo, TextFormRoundTrips) {
  struct Case {
    DateTimeInfo info;
    std::string text;
  } cases[] = {
      {{0, 2007, 6, 5, 4, 3, 2, 999, 999}, "2007-06-05T04:03:02Z"},
      {{1, 1, 1, 1, 0, 0, 0, 7, 999}, "0001-01-01T00:00:00.007Z"},
      {{2, 9999, 12, 31, 23, 59, 59, 999, 998}, "9999-12-31T23:59:59.999998Z"},
  };
  // The 27-byte buffer fits the longest form exactly: 20 characters, then a dot and six digits.
  // Encode returns the length written.
  for (const Case& c : cases) {
    char buf[27];
    const int length = c.info.Encode(buf);
    EXPECT_EQ(std::string(buf, length), c.text);
    // Decoding takes its precision from the fraction: none gives 0, three digits give 1 and six
    // digits give 2.
    DateTimeInfo parsed(c.text.data(), static_cast<int>(c.text.size()));
    EXPECT_EQ(parsed.Encode(), c.text);
    EXPECT_EQ(parsed.m_precision, c.info.m_precision);
  }
  // Decoding checks characters only: the day 31 February passes, packing refuses it.
  DateTimeInfo feb("2007-02-31T00:00:00Z", 20);
  // Decoding checks each field only against its widest range, so day 31 of February passes here
  // and is refused only when packed.
  EXPECT_THROW(DateTime{feb}, DateTimeInfo::OutOfRangeErr);
  // Month and day 0 also get through decoding; Validate and Encode both reject them.
  DateTimeInfo zero("2007-00-00T00:00:00Z", 20);
  EXPECT_THROW(zero.Validate(), DateTimeInfo::OutOfRangeErr);
  EXPECT_THROW(zero.Encode(), DateTimeInfo::OutOfRangeErr);
}

TEST(DateTimeInfo, DecodingRefusesBadText) {
  const std::string length = "DateTimeInfo: decoding failed - invalid input length";
  const std::string chars = "DateTimeInfo: decoding failed - invalid characters encountered";
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"2007-06-05T04:03:02ZZ", length},   {"", length},
      {"2007-13-01T00:00:00Z", chars},     {"2007-06-32T00:00:00Z", chars},
      {"2007-06-05T24:00:00Z", chars},     {"2007-06-05T04:60:00Z", chars},
      {"2007-06-05T04:03:60Z", chars},     {"2007-06-05 04:03:02Z", chars},
      {"2007-06-05T04:03:02.12xZ", chars}, {"2007-06-05T04:03:02.123456 ", chars},
      {"2007/06/05T04:03:02Z", chars},     {"2007-06-05T04:03:02z", chars},
  };
  // The two messages separate a wrong total length, here 21 characters or empty, from a wrong
  // character or field value.
  for (const Case& c : cases) {
    EXPECT_EQ(
        qtest::Thrown<DateTimeInfo::DecodeErr>([&] { DateTimeInfo(c.text.data(), static_cast<int>(c.text.size())); }),
        c.message)
        << c.text;
  }
}

TEST(DateTimeInfo, StreamExtraction) {
  std::istringstream in("  2007-06-05T04:03:02Z rest");
  DateTimeInfo info;
  in >> info;
  // Extraction skips leading whitespace and stops right after the Z, leaving " rest" in the
  // stream.
  EXPECT_EQ(info.Encode(), "2007-06-05T04:03:02Z");
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, " rest");

  std::istringstream tabs("\t\r\n 2007-06-05T04:03:02.123456Z");
  tabs >> info;
  EXPECT_EQ(info.Encode(), "2007-06-05T04:03:02.123456Z");

  // No "Z" within 99 characters: what was read fails with the length error.
  const DateTimeInfo before = info;
  // The extractor reads 99 characters, finds no Z and throws. info keeps its old fields, and 150 -
  // 99 = 51 characters stay in the stream.
  std::istringstream noZ(std::string(150, '1'));
  EXPECT_THROW(noZ >> info, DateTimeInfo::DecodeErr);
  EXPECT_EQ(Fields(info), Fields(before));
  std::string left;
  noZ >> left;
  EXPECT_EQ(left.size(), 51u);
}

// Packing and unpacking agree with python3's datetime over years 1 to 9999.
TEST(DateTime, AgreesWithPythonDatetime) {
  // The largest value inside year 9999, used as the upper bound for the random values.
  const int64_t last = DateTime(DateTimeInfo(2, 9999, 12, 31, 23, 59, 59, 999, 999)).Value();
  std::vector<int64_t> values = {0, last, 62135596800000000LL, 951782400123456LL + 62135596800000000LL};
  // A fixed seed, so the same 300 values are checked on every run.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 300; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The shift clears the top bit so the cast gives a non-negative value, and the modulus keeps
    // it below last.
    values.push_back(static_cast<int64_t>((state >> 1) % static_cast<uint64_t>(last)));
  }
  std::vector<std::string> requests;
  for (int64_t v : values) requests.push_back(std::to_string(v));
  int status = -1;
  // Sends one decimal value per request to the script; each answer line is compared with Fields of
  // the same value.
  const std::vector<std::string> expected = qtest::Python("datetime_oracle.py", requests, &status);
  ASSERT_EQ(status, 0);
  for (size_t i = 0; i < values.size(); ++i) {
    ASSERT_FALSE(expected[i].empty());
    const DateTimeInfo info = DateTime(values[i]).Unpack(2);
    EXPECT_EQ(Fields(info), expected[i]) << values[i];
    // Packing the unpacked fields again must give back the exact value.
    EXPECT_EQ(DateTime(info).Value(), values[i]);
  }
}

TEST(DateTime, NowReadsTheLayerClock) {
  FreshMachine machine;
  // A bias of -90 puts local time 90 minutes ahead of UTC.
  machine.SetProfileValue("time", "bias", "-90");
  // 2026-12-12T18:50:32.1234565Z as a file time.
  const uint64_t fileTime = 134415750321234565ull;
  winplat::Clock().SetFileTime(fileTime);
  const int64_t utc = DateTime::Now(1).Value();
  // The file time's last digit is 5 hundred-nanosecond units. fileTime / 10 drops that half
  // microsecond, and the + 1 rounds it back up, so the UTC value ends in 123457.
  EXPECT_EQ(utc, 584388LL * 86400000000LL + static_cast<int64_t>(fileTime / 10) + 1);
  EXPECT_EQ(DateTime(utc).Unpack(2).Encode(), "2026-12-12T18:50:32.123457Z");
  // Local time: 90 minutes ahead, to the millisecond.
  EXPECT_EQ(DateTime::Now(0).Unpack(2).Encode(), "2026-12-12T20:20:32.123000Z");
  std::string text;
  // At precision 0 the text has no fractional part.
  DateTimeToText(DateTime::Now(1), text, 0);
  EXPECT_EQ(text, "2026-12-12T18:50:32Z");
  text = "kept";
  // When unpacking throws, the target string is left as it was.
  EXPECT_THROW(DateTimeToText(DateTime(-1), text, 0), DateTime::UnpackErr);
  EXPECT_EQ(text, "kept");
}

}  // namespace

}  // namespace date_time_test
