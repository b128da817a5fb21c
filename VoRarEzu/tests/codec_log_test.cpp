/*
 * Checks CodecLog's formatting, reset and failure handling. FormatAll groups messages as errors,
 * then warnings, then infos. It keeps insertion order inside each group and puts the separator
 * only between messages of the same group. A failed allocation makes the log ignore further
 * messages and format to an empty string until Reset.
 */
#include "VoRarEzu/codec/codec_log.h"

#include <gtest/gtest.h>

#include <string>

#include "VoRarEzu/containers/nocrt_alloc.h"

namespace codec_log_test {

namespace {

std::string Text(const NoCrtString& s) { return s.af_ ? "<failed>" : std::string(s.c_str(), s.size()); }

class CodecLogTest : public ::testing::Test {
 protected:
  // Switches injected allocation failures off again, so a test that stops early never leaves them
  // on for the next one.
  void TearDown() override { NoCrtFailAllocations(0); }
  CodecLog log;
};

TEST_F(CodecLogTest, FormatAllGroupsErrorsWarningsInfos) {
  const struct {
    const char* name;
    const char* separator;
    std::string expected;
    void (*fill)(CodecLog&);
  } cases[] = {
      {"empty", ", ", "", [](CodecLog&) {}},
      {"errors then a warning", ", ", "[Error] a, [Error] b[Warning] c",
       [](CodecLog& l) {
         // The warning added between the two errors still comes after both of them, and no
         // separator joins the groups.
         l.AddError("a");
         l.AddWarning("c");
         l.AddError("b");
       }},
      {"all three, info added first", "\n", "[Error] e[Warning] w1\n[Warning] w2[Info] i",
       [](CodecLog& l) {
         l.AddInfo("i");
         l.AddWarning("w1");
         l.Add(NoCrtString("e"), CodecLog::kError);
         l.Add("w2", CodecLog::kWarning);
       }},
      {"empty message still gets its prefix", "|", "[Error] |[Error] x",
       [](CodecLog& l) {
         // An empty message gets its prefix and a separator like any other.
         l.AddError("");
         l.AddError("x");
       }},
  };
  for (const auto& c : cases) {
    CodecLog l;
    c.fill(l);
    EXPECT_EQ(Text(l.FormatAll(c.separator)), c.expected) << c.name;
    EXPECT_EQ(l.FailureValue(), 0u) << c.name;
  }
}

TEST_F(CodecLogTest, ResetEmptiesAndAcceptsAgain) {
  log.AddError("a");
  log.AddInfo("b");
  log.Reset();
  EXPECT_TRUE(log.Empty());
  EXPECT_EQ(Text(log.FormatAll(", ")), "");
  log.AddWarning("again");
  EXPECT_EQ(Text(log.FormatAll(", ")), "[Warning] again");
}

TEST_F(CodecLogTest, FailedMessageAllocationSilencesTheLog) {
  log.AddError("before");
  NoCrtFailAllocations(1);
  log.AddError("lost");
  NoCrtFailAllocations(0);
  EXPECT_NE(log.FailureValue(), 0u);
  log.AddError("ignored");
  // The message stored before the failure stays counted, yet formatting a failed log yields empty
  // text.
  EXPECT_EQ(log.Messages(CodecLog::kError).Count(), 1u);
  EXPECT_EQ(Text(log.FormatAll(", ")), "");
  // Reset clears the failure.
  log.Reset();
  log.AddError("after");
  EXPECT_EQ(Text(log.FormatAll(", ")), "[Error] after");
}

TEST_F(CodecLogTest, FailedListGrowthAndFailedFormattingAreKept) {
  log.AddError("first");
  // The message and its heap copy are made, growing the pointer array fails.
  NoCrtFailAllocations(1, 2);
  log.AddError("second");
  NoCrtFailAllocations(0);
  EXPECT_NE(log.FailureValue(), 0u);
  EXPECT_EQ(log.Messages(CodecLog::kError).Count(), 1u);
  // The error list records its own failed growth in af_.
  EXPECT_NE(log.Messages(CodecLog::kError).af_, 0u);
  log.Reset();
  log.AddError("third");
  EXPECT_EQ(Text(log.FormatAll(", ")), "[Error] third");

  CodecLog other;
  other.AddError("x");
  NoCrtFailAllocations(1, 1);
  // A failure while formatting also gives empty text and marks the log failed.
  EXPECT_EQ(Text(other.FormatAll(", ")), "");
  NoCrtFailAllocations(0);
  EXPECT_NE(other.FailureValue(), 0u);
}

}  // namespace

}  // namespace codec_log_test
