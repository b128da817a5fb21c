/*
 * Checks that isleadbyte follows the ANSI code page: no byte leads on a fresh machine, while under
 * 932 exactly 0x81–0x9F and 0xE0–0xFC do.
 */
#include <gtest/gtest.h>

#include "win/win.h"
#include "winplat/testing.h"

namespace crt_lead_test {

namespace {

using winplat::testing::FreshMachine;

TEST(IsLeadByte, FollowsTheAnsiCodePage) {
  FreshMachine machine;
  for (int c = 0; c <= 0xFF; ++c) EXPECT_EQ(isleadbyte(c), 0) << c;
  machine.SetCodePages(932);
  for (int c = 0; c <= 0xFF; ++c) {
    const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    EXPECT_EQ(isleadbyte(c) != 0, lead) << c;
  }
  // 0x181 answers zero although its low byte 0x81 leads under 932, so the argument is not cut to a
  // byte.
  EXPECT_EQ(isleadbyte(0x181), 0);
  EXPECT_EQ(isleadbyte(-1), 0);
}

}  // namespace

}  // namespace crt_lead_test
