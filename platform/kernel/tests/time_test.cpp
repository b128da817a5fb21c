/*
 * Checks the kernel time calls against the layer's settable clock. Local time under several zone
 * biases is compared with fields that python3 prints for the same instants. The UTC file time must
 * read back unchanged, local fields must round-trip through SystemTimeToFileTime, and out-of-range
 * fields must be refused without touching the output. The C run time's time() must track the same
 * clock. Each test starts a FreshMachine, then sets the profile's bias or the clock before
 * reading.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/testing.h"

namespace time_test {

namespace {

using winplat::Clock;
using winplat::testing::FreshMachine;

// The script is wrapped in single quotes for the shell, so it must contain no single quote itself.
std::string RunPython(const std::string& script) {
  return winplat::testing::RunCommand("/usr/bin/python3 -c '" + script + "'");
}

// Joins the two 32-bit halves; e.g. high 0x01D0ABCD and low 0x12345678 give 0x01D0ABCD12345678.
uint64_t ToUint(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// Space-separated fields in the same order the python script prints them, with day of week last,
// so the two texts compare line by line.
std::string Fields(const SYSTEMTIME& t) {
  std::ostringstream out;
  out << t.wYear << ' ' << t.wMonth << ' ' << t.wDay << ' ' << t.wHour << ' ' << t.wMinute << ' ' << t.wSecond << ' '
      << t.wMilliseconds << ' ' << t.wDayOfWeek;
  return out.str();
}

// Local instants (Unix milliseconds) spread over the file-time range; python gives the fields.
const int64_t kInstantsMs[] = {-11644387200000LL, -2208988800000LL, 0, 951782400123LL, 1000000000999LL,
                               4102444799999LL,   253402300799000LL};

TEST(KernelTime, LocalTimeAgreesWithPythonForEveryBias) {
  // Biases are in minutes, covering zero, east of UTC and west of UTC.
  for (int bias : {0, -60, 300}) {
    FreshMachine machine;
    machine.SetProfileValue("time", "bias", std::to_string(bias));
    std::string expected, actual;
    std::string script = "import datetime as d\nfor ms in [";
    for (int64_t ms : kInstantsMs) {
      script += std::to_string(ms) + ",";
      // UTC = local + bias.
      Clock().SetFileTime(winplat::kUnixEpochFileTime + static_cast<uint64_t>((ms + bias * 60000LL) * 10000));
      SYSTEMTIME local;
      GetLocalTime(&local);
      actual += Fields(local) + "\n";
    }
    script +=
        "]:\n t=d.datetime(1970,1,1)+d.timedelta(milliseconds=ms)\n"
        " print(t.year,t.month,t.day,t.hour,t.minute,t.second,t.microsecond//1000,t.isoweekday()%7)";
    expected = RunPython(script);
    EXPECT_EQ(actual, expected) << "bias " << bias;
  }
}

TEST(KernelTime, SystemTimeAsFileTimeIsTheClock) {
  FreshMachine machine;
  machine.SetProfileValue("time", "bias", "-60");  // local time never changes the UTC reading
  Clock().SetFileTime(0x01D0ABCD12345678ull);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  EXPECT_EQ(ToUint(now), 0x01D0ABCD12345678ull);
}

TEST(KernelTime, SystemTimeToFileTimeRoundTripsLocalTime) {
  FreshMachine machine;
  for (int64_t ms : kInstantsMs) {
    // Equality requires GetLocalTime to apply no offset on a fresh machine, since
    // SystemTimeToFileTime converts fields without any bias.
    const uint64_t fileTime = winplat::kUnixEpochFileTime + static_cast<uint64_t>(ms * 10000);
    Clock().SetFileTime(fileTime);
    SYSTEMTIME local;
    GetLocalTime(&local);
    FILETIME back{};
    ASSERT_TRUE(SystemTimeToFileTime(&local, &back)) << ms;
    EXPECT_EQ(ToUint(back), fileTime) << ms;
  }
}

TEST(KernelTime, SystemTimeToFileTimeRefusesFieldsOutOfRange) {
  FreshMachine machine;
  // Each entry breaks one rule: before 1601, after 30827, Feb 29 in 2001 and in 1900 (a century
  // not divisible by 400), month 13 and 0, day 0, hour 24, minute 60, second 60 and millisecond
  // 1000.
  const SYSTEMTIME bad[] = {
      {1600, 12, 0, 31, 23, 59, 59, 999}, {30828, 1, 0, 1, 0, 0, 0, 0},   {2001, 2, 0, 29, 0, 0, 0, 0},
      {1900, 2, 0, 29, 0, 0, 0, 0},       {2000, 13, 0, 1, 0, 0, 0, 0},   {2000, 0, 0, 1, 0, 0, 0, 0},
      {2000, 1, 0, 0, 0, 0, 0, 0},        {2000, 1, 0, 1, 24, 0, 0, 0},   {2000, 1, 0, 1, 0, 60, 0, 0},
      {2000, 1, 0, 1, 0, 0, 60, 0},       {2000, 1, 0, 1, 0, 0, 0, 1000},
  };
  for (const SYSTEMTIME& fields : bad) {
    // Prefilled with 7 so the test can see that a refused call did not write the output.
    FILETIME out{7, 7};
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&fields, &out)) << Fields(fields);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(out.dwLowDateTime, 7u);
  }
  const SYSTEMTIME leap{2000, 2, 3, 29, 0, 0, 0, 0};  // day of week is ignored
  FILETIME out{};
  EXPECT_TRUE(SystemTimeToFileTime(&leap, &out));
  // 1970 to 2000 is 10957 days, plus 31 + 28 days, which makes 11016 × 86400 = 951782400 seconds
  // to 2000-02-29.
  EXPECT_EQ(ToUint(out), winplat::kUnixEpochFileTime + 951782400ull * 10000000ull);
}

}  // namespace

namespace {

// The C run time's time() follows the layer's clock.
TEST(CrtTime, FollowsTheLayerClock) {
  winplat::testing::FreshMachine machine;
  timespec host{};
  clock_gettime(CLOCK_REALTIME, &host);
  // Before any clock is set, time() must lie within two seconds of the host's real time.
  const time_t real = time(nullptr);
  EXPECT_LE(host.tv_sec, real);
  EXPECT_LE(real, host.tv_sec + 2);

  winplat::Clock().SetUnix(1000000000);
  time_t out = 0;
  EXPECT_EQ(time(&out), 1000000000);
  EXPECT_EQ(out, 1000000000);
  // The expectations treat Advance as milliseconds: 30999 ms gives 1000000030.999, which time()
  // truncates to 1000000030, and one more ms reaches 1000000031.
  winplat::Clock().Advance(30999);
  EXPECT_EQ(time(nullptr), 1000000030);
  winplat::Clock().Advance(1);
  // std::time must read the same layer clock as ::time.
  EXPECT_EQ(std::time(nullptr), 1000000031);
}

}  // namespace

}  // namespace time_test
