/*
 * Tests NoCrtString, a byte string whose Size counts the terminating zero while size does not. It
 * reports a failed allocation through a returned size and the af_ field instead of throwing.
 * NoCrtFailAllocations makes the next allocations fail, and the fixture resets it in TearDown so
 * no failure stays armed for the next test. The cases cover empty forms, substrings, comparison,
 * appending and inserting (including from the string itself), concatenation and how failure
 * spreads from source to target.
 */
#include "VoRarEzu/containers/nocrt_string.h"

#include <gtest/gtest.h>

#include <string>

namespace nocrt_string_test {

namespace {

class NoCrtStringTest : public ::testing::Test {
 protected:
  void TearDown() override { NoCrtFailAllocations(0); }
};

std::string Text(const NoCrtString& s) { return std::string(s.c_str(), s.size()); }

TEST_F(NoCrtStringTest, EmptyStringsHaveNoSizeAndAnEmptyCString) {
  // Null with any length, a zero count and the default all give a string without storage, whose
  // data is null; c_str still yields a valid empty C string.
  const NoCrtString cases[] = {NoCrtString(), NoCrtString(""), NoCrtString(nullptr, -1), NoCrtString(nullptr, 5),
                               NoCrtString("abc", 0)};
  for (const NoCrtString& s : cases) {
    EXPECT_EQ(s.Size(), 0u);  // s_ counts the terminating zero: 0 when empty
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.data(), nullptr);
    ASSERT_NE(s.c_str(), nullptr);
    EXPECT_STREQ(s.c_str(), "");
  }
}

TEST_F(NoCrtStringTest, ConstructionCountsTheTerminatingZero) {
  NoCrtString whole("hello");
  EXPECT_EQ(whole.Size(), 6u);
  EXPECT_EQ(whole.size(), 5u);
  EXPECT_EQ(whole.Capacity(), 6u);  // exact, no slack
  EXPECT_EQ(whole.data()[5], '\0');

  NoCrtString part("hello", 3);
  EXPECT_EQ(Text(part), "hel");

  struct Case {
    uint32_t offset, count;
    std::string expected;
  };
  // npos as the count takes the rest, and offset 5, the length of "hello", yields an empty string.
  const Case subs[] = {{0, NoCrtString::npos, "hello"}, {1, 3, "ell"}, {5, NoCrtString::npos, ""}, {2, 0, ""}};
  for (const Case& c : subs) EXPECT_EQ(Text(NoCrtString(whole, c.offset, c.count)), c.expected) << c.offset;
}

// A differing byte gives -1 or 1 and is compared unsigned, so 0x80 sorts above 'a'. When one
// string is a prefix of the other, the result is the length difference: 4 - 1 = 3 and 0 - 2 = -2.
TEST_F(NoCrtStringTest, CompareIsUnsignedBytesThenLength) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"abc", "abd", -1}, {"ab", "abc", -1}, {"abc", "abc", 0}, {"abd", "abc", 1},
      {"", "", 0},        {"abcd", "a", 3},  {"\x80", "a", 1},  {"", "xy", -2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NoCrtString(c.a).Compare(NoCrtString(c.b)), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(NoCrtString(c.a).Compare(c.b), c.expected) << c.a << " vs " << c.b;
  }
}

TEST_F(NoCrtStringTest, AppendInsertAndAssign) {
  NoCrtString s("cd");
  const NoCrtString source("0123456789");
  ASSERT_EQ(s.Append(source, 2, 3), 0u);
  EXPECT_EQ(Text(s), "cd234");
  ASSERT_EQ(s.Append(source, 10, 0), 0u);  // offset at the end, nothing taken
  ASSERT_EQ(s.Append(source, 10), 0u);
  EXPECT_EQ(Text(s), "cd234");
  ASSERT_EQ(s.Insert(0, "ab"), 0u);
  EXPECT_EQ(Text(s), "abcd234");
  // Offset 8 takes source's tail "89"; npos as the position appends, and count 1 takes only '!'. A
  // null pointer inserts nothing.
  ASSERT_EQ(s.Insert(4, source, 8), 0u);
  EXPECT_EQ(Text(s), "abcd89234");
  ASSERT_EQ(s.Insert(NoCrtString::npos, "!?", 1), 0u);
  EXPECT_EQ(Text(s), "abcd89234!");
  ASSERT_EQ(s.Insert(2, nullptr, -1), 0u);
  EXPECT_EQ(Text(s), "abcd89234!");
  // Every growth is exact: length + 1.
  EXPECT_EQ(s.Capacity(), 11u);

  ASSERT_EQ(s.Assign("xy"), 0u);
  EXPECT_EQ(Text(s), "xy");
  ASSERT_EQ(s.Assign(source), 0u);
  EXPECT_EQ(Text(s), "0123456789");
  ASSERT_EQ(s.Assign(""), 0u);
  EXPECT_EQ(s.size(), 0u);
  EXPECT_STREQ(s.c_str(), "");

  NoCrtString copy(source);
  EXPECT_EQ(Text(copy), "0123456789");
  NoCrtString assigned;
  assigned = source;
  EXPECT_EQ(Text(assigned), "0123456789");
  EXPECT_EQ(assigned[3], '3');
}

// Each call reads from the string it is about to reallocate, and the expected text shows the
// source as it was before the change: Insert(1, t) puts "abc" after the first 'a'.
TEST_F(NoCrtStringTest, ItsOwnTextCanBeAddedToIt) {
  NoCrtString s("abc");
  s.Append(s);
  EXPECT_EQ(Text(s), "abcabc");
  NoCrtString t("abc");
  t.Insert(1, t);
  EXPECT_EQ(Text(t), "aabcbc");
  NoCrtString u("abc");
  u.Insert(0, u.c_str() + 1);
  EXPECT_EQ(Text(u), "bcabc");
  NoCrtString w("abc");
  w.Assign(w);
  EXPECT_EQ(Text(w), "abc");
}

TEST_F(NoCrtStringTest, ConcatenationWithACString) {
  NoCrtString tail("world");
  NoCrtString joined = "hello, " + tail;
  EXPECT_EQ(Text(joined), "hello, world");
  EXPECT_EQ(Text("" + NoCrtString()), "");

  NoCrtFailAllocations(1);
  NoCrtString starved = "hello, " + tail;
  // The recorded 8 matches the seven bytes of "hello, " plus a zero, and the result carries it in
  // af_.
  EXPECT_EQ(starved.af_, 8u);

  NoCrtString failed("x");
  NoCrtFailAllocations(1);
  failed.Append(tail);
  ASSERT_NE(failed.af_, 0u);
  // Concatenating a failed string gives a result that is failed with the same size.
  NoCrtString carried = "hello, " + failed;
  EXPECT_EQ(carried.af_, failed.af_);
}

TEST_F(NoCrtStringTest, FailedGrowthKeepsTheOldText) {
  NoCrtString s("abc");
  NoCrtString more("defg");
  NoCrtFailAllocations(1);
  EXPECT_EQ(s.Append(more), 8u);  // 3 + 4 + 1
  EXPECT_EQ(s.af_, 8u);
  EXPECT_STREQ(s.c_str(), "abc");
  EXPECT_EQ(s.size(), 3u);

  // A failed source makes the target failed with the same size, by assignment or copy.
  NoCrtString target("sound");
  EXPECT_EQ(target.Assign(s), 8u);
  EXPECT_EQ(target.af_, 8u);
  NoCrtString assigned("sound");
  assigned = s;
  EXPECT_EQ(assigned.af_, 8u);
  NoCrtString copy(s);
  EXPECT_EQ(copy.af_, 8u);
  // A failed target ignores the call.
  EXPECT_EQ(s.Assign(more), 8u);
  EXPECT_STREQ(s.c_str(), "abc");

  NoCrtFailAllocations(1);
  // A failed construction leaves an empty string and records 4, the length of "abc" plus its zero.
  NoCrtString constructed("abc");
  EXPECT_EQ(constructed.af_, 4u);
  EXPECT_EQ(constructed.size(), 0u);
}

}  // namespace

}  // namespace nocrt_string_test
