// MulDiv: rounding half away from zero, signs, the 64-bit product, the failures.
#include <gtest/gtest.h>

#include <climits>

#include "win/kernel.h"

namespace mul_div_test {

namespace {

TEST(MulDiv, RoundsAndFails) {
  const struct {
    int number, numerator, denominator, result;
  } cases[] = {
      {8, 96, 72, 11},                       // 10.67
      {8, 120, 72, 13},                      // 13.33
      {3, 1, 2, 2},                          // 1.5 rounds up
      {-3, 1, 2, -2},                        // -1.5 rounds away from zero
      {3, -1, -2, 2},                        // two negative signs
      {-7, 1, 3, -2},                        // -2.33
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // the product needs 64 bits
      {INT_MAX, 2, 1, -1},                   // too large
      {5, 5, 0, -1},                         // no denominator
      {0, 5, 7, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
        << c.number << " x " << c.numerator << " / " << c.denominator;
}

}  // namespace

}  // namespace mul_div_test
