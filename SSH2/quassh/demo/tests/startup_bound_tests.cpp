// --max-startups: its text, and the share of new connections it drops.
#include "SSH2/quassh/demo/demo_options.h"
#include "SSH2/quassh/demo/startup_bound.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace demotest {
namespace startup_bound_tests {
namespace {

TEST(StartupBound, DropsMoreAndMoreFromStartToFull) {
  const struct {
    const char* text;
    std::vector<std::pair<std::size_t, std::uint32_t>> drops;  // waiting, percent
  } cases[] = {
      {"10:30:100", {{0, 0}, {9, 0}, {10, 30}, {11, 30}, {55, 65}, {99, 99}, {100, 100}, {500, 100}}},
      {"5", {{4, 0}, {5, 100}, {6, 100}}},
      {"1:100:1", {{0, 0}, {1, 100}}},
      {"2:50:4", {{1, 0}, {2, 50}, {3, 75}, {4, 100}}},
  };
  for (const auto& c : cases) {
    const demo::StartupBound bound = demo::StartupBound::Parse(c.text);
    for (const auto& [waiting, percent] : c.drops)
      EXPECT_EQ(bound.DropPercent(waiting), percent) << c.text << " " << waiting;
  }
  // The default is the one written out.
  const demo::StartupBound standard;
  for (std::size_t waiting : {0, 10, 40, 100})
    EXPECT_EQ(standard.DropPercent(waiting), demo::StartupBound::Parse("10:30:100").DropPercent(waiting));
}

TEST(StartupBound, WrongTextsAreUsageErrors) {
  for (const char* text : {"", "0", "10:30", "10:30:100:5", "10:0:100", "10:101:100", "20:30:10", "a:30:100",
                           "10:30:-1", "1234567890", " 10"})
    EXPECT_THROW(demo::StartupBound::Parse(text), demo::UsageError) << "'" << text << "'";
}

}  // namespace
}  // namespace startup_bound_tests
}  // namespace demotest
