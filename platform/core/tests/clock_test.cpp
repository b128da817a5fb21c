/*
 * Tests the layer's clock through the shared Clock() object. It follows the host until SetUnix,
 * Set or Advance freeze it; NowFileTime then stays put except for Advance steps, and UseReal or a
 * new FreshMachine make it real again. Times are FILETIME ticks of 100 ns, 10000000 a second.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "winplat/testing.h"

namespace clock_test {

namespace {

using winplat::Clock;
using winplat::testing::FreshMachine;

TEST(LayerClock, RealByDefaultAndFollowsTheHost) {
  FreshMachine machine;
  EXPECT_FALSE(Clock().IsVirtual());
  // std::time gives whole seconds, so this host value may lag the clock by up to a second. The
  // checks below allow 1 s one way and 2 s the other.
  const uint64_t host = winplat::kUnixEpochFileTime + static_cast<uint64_t>(std::time(nullptr)) * 10000000ull;
  const uint64_t now = Clock().NowFileTime();
  EXPECT_LE(host, now + 10000000ull);
  EXPECT_LE(now, host + 20000000ull);
}

TEST(LayerClock, SetFreezesAndAdvanceSteps) {
  FreshMachine machine;
  Clock().SetUnix(1000000000);  // 2001-09-09T01:46:40Z
  // The Unix epoch in ticks, 116444736000000000, plus 1000000000 s × 10000000 ticks.
  const uint64_t frozen = 126444736000000000ull;
  EXPECT_EQ(Clock().NowFileTime(), frozen);
  EXPECT_EQ(Clock().NowFileTime(), frozen);
  // Advance counts milliseconds: 1500 ms × 10000 ticks = 15000000 ticks.
  Clock().Advance(1500);
  EXPECT_EQ(Clock().NowFileTime(), frozen + 15000000ull);
  // FILETIME is {low, high}, so {1, 2} reads as (2 << 32) | 1.
  Clock().Set(FILETIME{1, 2});
  EXPECT_EQ(Clock().NowFileTime(), (2ull << 32) | 1);
}

TEST(LayerClock, AdvanceOnARealClockFreezesItFirst) {
  FreshMachine machine;
  const uint64_t before = Clock().NowFileTime();
  Clock().Advance(60000);
  EXPECT_TRUE(Clock().IsVirtual());
  const uint64_t after = Clock().NowFileTime();
  EXPECT_GE(after, before + 600000000ull);
  EXPECT_EQ(Clock().NowFileTime(), after);
  Clock().UseReal();
  EXPECT_FALSE(Clock().IsVirtual());
}

TEST(LayerClock, SwitchingMachinesMakesItRealAgain) {
  {
    FreshMachine first;
    Clock().SetUnix(0);
  }
  FreshMachine second;
  EXPECT_FALSE(Clock().IsVirtual());
}

TEST(LayerClock, TimeZoneBiasFromTheProfile) {
  FreshMachine machine;
  EXPECT_EQ(winplat::TimeZoneBias(), 0);
  machine.SetProfileValue("time", "bias", "-120");
  EXPECT_EQ(winplat::TimeZoneBias(), -120);
}

}  // namespace

}  // namespace clock_test
