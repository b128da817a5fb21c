/*
 * Tests RuleList's binary encoding and decoding of Rule entries, along with its validation and its
 * copies. VectorSink collects encoded bytes up to a limit, so out-of-space failures can be
 * reached, and MemoryDecodeContext feeds byte tables back in. Add commits one entry and Show
 * prints ids and ranges in list order. Messages turns a CodecLog list into strings, so the
 * expected error and warning chains can be compared directly.
 */
#include "evaluators/rule_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list_elements.h"
#include "winplat/testing.h"

namespace rule_list_test {

namespace {

using listtest::Rule;
using Bytes = std::vector<uint8_t>;

// A sink over a vector that holds at most `limit` bytes.
class VectorSink : public EncoderSinkBase {
 public:
  explicit VectorSink(size_t limit = 4096) : m_limit(limit) {}
  // A reservation that would take the output past m_limit is refused. With a limit of 10, the
  // 4-byte count and the record's first 4-byte word fit (8 bytes), and the next word fails.
  uint8_t* Reserve(uint32_t n) override {
    if (m_out.size() + n > m_limit) return nullptr;
    m_room.resize(n + 1);
    return m_room.data();
  }
  // Commit copies the first n bytes from the scratch buffer; bytes written after Reserve reach
  // m_out only when they are committed.
  void Commit(uint32_t n) override { m_out.insert(m_out.end(), m_room.begin(), m_room.begin() + n); }
  Bytes m_out;

 private:
  size_t m_limit;
  Bytes m_room;
};

class RuleListCodec : public ::testing::Test {
 protected:
  winplat::testing::FreshMachine machine;
};

std::vector<std::string> Messages(const CodecLog& log, CodecLog::List which) {
  std::vector<std::string> out;
  const MessageList& list = log.Messages(which);
  for (uint32_t i = 0; i < list.Count(); ++i) out.emplace_back(list.At(i).c_str());
  return out;
}

// "id:from-to" of every entry in list order.
std::string Show(RuleList<Rule>& list) {
  std::string out;
  for (uint32_t i = 0; i < list.Count(); ++i) {
    if (!out.empty()) out += ' ';
    out += std::to_string(list.GetIdAt(i)) + ':' + std::to_string(list.GetAt(i).from) + '-' +
           std::to_string(list.GetAt(i).to);
  }
  return out;
}

void Add(RuleList<Rule>& list, uint32_t from, uint32_t to, const char* label = "") {
  // GetNew gives the pending entry, and NewCommit adds it to the list, answering 0 on success.
  Rule* rule = list.GetNew();
  rule->from = from;
  rule->to = to;
  rule->label.Assign(label);
  ASSERT_EQ(list.NewCommit(), 0);
}

// Each word is a big-endian 32-bit value: first the count, then for each record its from, its to,
// its label length and the label bytes.
const Bytes kTwoRecords = {0, 0, 0, 2,                                // count
                           0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0,        // 1-2 ""
                           0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 1, 'a'};  // 5-6 "a"

TEST_F(RuleListCodec, EncodesCountThenRecordsInListOrder) {
  const struct {
    const char* name;
    bool fill;
    Bytes bytes;
  } cases[] = {{"empty", false, {0, 0, 0, 0}}, {"two records", true, kTwoRecords}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RuleList<Rule> list;
    if (c.fill) {
      // This entry is committed first but encodes second, because the list is kept in range order.
      Add(list, 5, 6, "a");  // committed first, sorts last
      Add(list, 1, 2);
    }
    VectorSink sink;
    EXPECT_EQ(list.Encode(sink), c.bytes.size());
    EXPECT_EQ(sink.m_out, c.bytes);
    EXPECT_TRUE(sink.m_log.Empty());

    // The target list starts with one committed entry and one pending entry; Decode replaces both.
    RuleList<Rule> decoded;
    Add(decoded, 7, 8);
    decoded.GetNew();
    MemoryDecodeContext context(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    // Decode stores the version it is given on each decoded entry as lastVersion, which is checked
    // below.
    EXPECT_EQ(decoded.Decode(context, 3u), c.bytes.size());
    EXPECT_EQ(Show(decoded), c.fill ? "1:1-2 2:5-6" : "");
    // Ids restart after the clear: two decoded records leave 3 as the next id, and none leaves 1.
    EXPECT_EQ(decoded.GetNewId(), c.fill ? 3u : 1u);  // the pending entry went with the clear
    if (c.fill) {
      EXPECT_STREQ(decoded.GetAt(1).label.c_str(), "a");
      EXPECT_EQ(decoded.GetAt(0).lastVersion, 3u);
    }
  }
}

TEST_F(RuleListCodec, EncodeFailures) {
  const struct {
    const char* name;
    size_t room;
    std::vector<std::string> errors;
  } cases[] = {
      {"no room for the count", 2, {"EncodeWord32(): out of space", "called from RuleList::Encode()"}},
      {"no room for a record",
       10,
       {"EncodeWord32(): out of space", "called from Rule::Encode()", "called from RuleList::Encode()"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RuleList<Rule> list;
    Add(list, 1, 2);
    VectorSink sink(c.room);
    // Encode answers 0 on failure, and the log holds the failing call followed by each caller in
    // turn.
    EXPECT_EQ(list.Encode(sink), 0u);
    EXPECT_EQ(Messages(sink.m_log, CodecLog::kError), c.errors);
  }
}

TEST_F(RuleListCodec, DecodeDropsRecordsEqualInOrder) {
  const Bytes bytes = {0, 0, 0, 3,                               // count
                       0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0,       // 3-4
                       0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 1, 'x',  // 3-4 again: dropped
                       0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 0};      // 1-9
  RuleList<Rule> list;
  MemoryDecodeContext context(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(list.Decode(context, 1u), bytes.size());
  // Ids follow decode order while the list is sorted by range; the dropped duplicate leaves id 2
  // unused.
  EXPECT_EQ(Show(list), "3:1-9 1:3-4");
  EXPECT_EQ(Messages(context.m_log, CodecLog::kWarning),
            std::vector<std::string>{
                "RuleList::Decode() - dropping decoded record - is equal in order to a previously decoded record"});
  EXPECT_TRUE(context.m_log.Messages(CodecLog::kError).Count() == 0);
}

TEST_F(RuleListCodec, DecodeFailures) {
  const struct {
    const char* name;
    Bytes bytes;
    uint32_t version;
    const char* kept;
    std::vector<std::string> errors;
  } cases[] = {
      {"no count",
       {0, 0, 1},
       1,
       "9:7-8",
       {"DecodeWord32(): premature end of input data", "called from RuleList::Decode()"}},
      {"count beyond the records",
       {0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 0},
       1,
       "1:1-2 2:5-6",
       {"DecodeWord32(): premature end of input data", "called from Rule::Decode()", "called from RuleList::Decode()"}},
      {"the element refuses the value passed through",
       {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0},
       0,
       "",
       {"Rule::Decode() - unsupported version", "called from RuleList::Decode()"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RuleList<Rule> list;
    ASSERT_EQ(list.CreateNewWithId(9), 0);
    ASSERT_EQ(list.NewCommit(), 0);
    list.GetAt(0).from = 7;
    list.GetAt(0).to = 8;
    MemoryDecodeContext context(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    // With no count, the earlier 9:7-8 entry survives. Once the count is read the list is
    // replaced, so a truncated record keeps the two records read before it, and a refused version
    // leaves the list empty.
    EXPECT_EQ(list.Decode(context, c.version), 0u);
    EXPECT_EQ(Show(list), c.kept);
    EXPECT_EQ(Messages(context.m_log, CodecLog::kError), c.errors);
  }
}

// A factory that never makes an element, so every allocation fails.
Rule* NoRule(const Rule*) { return nullptr; }

TEST_F(RuleListCodec, DecodeWithoutElementRecordsTheElementSize) {
  RuleList<Rule> list;
  list.SetFactory(NoRule);
  MemoryDecodeContext context(kTwoRecords.data(), static_cast<uint32_t>(kTwoRecords.size()));
  // Decode fails without logging anything, and AllocFailure reports the element size that could
  // not be obtained.
  EXPECT_EQ(list.Decode(context, 1u), 0u);
  EXPECT_EQ(list.AllocFailure(), sizeof(Rule));
  EXPECT_TRUE(context.m_log.Empty());
}

TEST_F(RuleListCodec, IsValidStopsAtTheFirstInvalidEntry) {
  RuleList<Rule> list;
  CodecLog log;
  EXPECT_TRUE(list.IsValid(log));
  Add(list, 1, 2);
  Add(list, 9, 3);
  Add(list, 10, 4);
  // The check stops at 9-3; 10-4 is also reversed but adds no second message.
  EXPECT_FALSE(list.IsValid(log));
  EXPECT_EQ(Messages(log, CodecLog::kError), std::vector<std::string>{"Rule::IsValid() - reversed port range"});
}

TEST_F(RuleListCodec, CopiesAreListCopies) {
  RuleList<Rule> list;
  Add(list, 1, 2);
  Add(list, 3, 4);
  // The pending entry is set before copying, so it can be checked that copies carry the pending
  // entry and the next id.
  list.GetNew()->from = 77;
  RuleList<Rule> copy(list);
  EXPECT_EQ(Show(copy), "1:1-2 2:3-4");
  EXPECT_EQ(copy.GetNewId(), 3u);
  EXPECT_EQ(copy.GetNew()->from, 77u);
  RuleList<Rule> assigned;
  assigned = list;
  EXPECT_EQ(Show(assigned), "1:1-2 2:3-4");
}

}  // namespace

}  // namespace rule_list_test
