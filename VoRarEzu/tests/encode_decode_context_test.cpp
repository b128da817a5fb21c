/*
 * Checks the byte codec: encoders write through an EncoderSinkBase, and decoders read from a
 * MemoryDecodeContext. A word32 is four bytes, most significant first, a boolean is one byte, and
 * a string is a word32 length followed by its bytes. Each failure must leave nothing written, keep
 * the read position unchanged and log messages in the sink's or context's m_log, with inner
 * failures listed before outer ones. LimitedSink limits the output size so out-of-space paths can
 * be reached. The last tests check the context's moves and its assertions.
 */
#include "VoRarEzu/codec/encode_decode_context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VoRarEzu/containers/nocrt_alloc.h"
#include "winplat/testing.h"

namespace encode_decode_context_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a std::string from size(), which does not count the terminating zero.
std::string Text(const NoCrtString& s) { return std::string(s.c_str(), s.size()); }

// A sink over a vector that holds at most `limit` bytes.
class LimitedSink : public EncoderSinkBase {
 public:
  explicit LimitedSink(size_t limit = 1024) : m_limit(limit) {}
  // Refuses when the committed bytes plus n would pass the limit. Otherwise it returns scratch
  // space that only Commit copies into m_out.
  uint8_t* Reserve(uint32_t n) override {
    if (m_out.size() + n > m_limit) return nullptr;
    // The extra byte keeps data() from being null when n is 0, so a zero-byte reservation is not
    // mistaken for a refusal.
    m_room.resize(n + 1);
    return m_room.data();
  }
  // Appends only the first n bytes of the scratch space.
  void Commit(uint32_t n) override { m_out.insert(m_out.end(), m_room.begin(), m_room.begin() + n); }
  Bytes m_out;

 private:
  size_t m_limit;
  Bytes m_room;
};

class ByteCodec : public ::testing::Test {
 protected:
  void TearDown() override { NoCrtFailAllocations(0); }
};

TEST_F(ByteCodec, EncodersWriteTheWireForm) {
  datavect<uint8_t> vec;
  vec.PushBack(0xFF);
  vec.PushBack(0x00);
  // The lambdas share one signature; only the byte-vector case uses the vector argument, which
  // holds 0xFF and 0x00.
  const struct {
    const char* name;
    uint32_t (*encode)(EncoderSinkBase&, const datavect<uint8_t>&);
    uint32_t result;
    Bytes bytes;
  } cases[] = {
      {"byte", [](EncoderSinkBase& s, const datavect<uint8_t>&) { return EncodeByte(s, 0xAB); }, 1, {0xAB}},
      {"true", [](EncoderSinkBase& s, const datavect<uint8_t>&) { return EncodeBoolean(s, true); }, 1, {1}},
      {"false", [](EncoderSinkBase& s, const datavect<uint8_t>&) { return EncodeBoolean(s, false); }, 1, {0}},
      {"word32",
       [](EncoderSinkBase& s, const datavect<uint8_t>&) { return EncodeWord32(s, 0x12345678); },
       4,
       {0x12, 0x34, 0x56, 0x78}},
      {"empty string",
       [](EncoderSinkBase& s, const datavect<uint8_t>&) { return EncodeString(s, NoCrtString()); },
       4,
       {0, 0, 0, 0}},
      {"string AB",
       [](EncoderSinkBase& s, const datavect<uint8_t>&) { return EncodeString(s, NoCrtString("AB")); },
       6,
       {0, 0, 0, 2, 'A', 'B'}},
      {"byte vector",
       [](EncoderSinkBase& s, const datavect<uint8_t>& v) { return EncodeString(s, v); },
       6,
       {0, 0, 0, 2, 0xFF, 0x00}},
      {"raw bytes",
       [](EncoderSinkBase& s, const datavect<uint8_t>&) {
         const uint8_t b[] = {9, 8, 7};
         return EncodeString(s, b, 3);
       },
       7,
       {0, 0, 0, 3, 9, 8, 7}},
  };
  for (const auto& c : cases) {
    LimitedSink sink;
    EXPECT_EQ(c.encode(sink, vec), c.result) << c.name;
    EXPECT_EQ(sink.m_out, c.bytes) << c.name;
    // A successful encode logs nothing.
    EXPECT_TRUE(sink.m_log.Empty()) << c.name;
  }
}

// Limit 5 leaves room for the 4-byte length but not for the 2 string bytes. Even so, the output
// stays empty: the length is not written either.
TEST_F(ByteCodec, EncodersOutOfSpaceWriteNothing) {
  const struct {
    const char* name;
    size_t limit;
    uint32_t (*encode)(EncoderSinkBase&);
    const char* message;
  } cases[] = {
      {"byte", 0, [](EncoderSinkBase& s) { return EncodeByte(s, 1); }, "[Error] EncodeByte(): out of space"},
      {"boolean", 0, [](EncoderSinkBase& s) { return EncodeBoolean(s, true); }, "[Error] EncodeByte(): out of space"},
      {"word32", 3, [](EncoderSinkBase& s) { return EncodeWord32(s, 7); }, "[Error] EncodeWord32(): out of space"},
      {"string, room for the length only", 5, [](EncoderSinkBase& s) { return EncodeString(s, NoCrtString("AB")); },
       "[Error] EncodeString(): out of space"},
  };
  for (const auto& c : cases) {
    LimitedSink sink(c.limit);
    EXPECT_EQ(c.encode(sink), 0u) << c.name;
    EXPECT_TRUE(sink.m_out.empty()) << c.name;
    EXPECT_EQ(Text(sink.m_log.FormatAll("; ")), c.message) << c.name;
  }
}

// kind selects the decoder; value 0xEE means the output was left untouched. Position must equal
// the result, so a failed decode consumes nothing.
TEST_F(ByteCodec, ScalarDecodersAndTheirFailures) {
  const struct {
    const char* name;
    Bytes input;
    int kind;  // 0 byte, 1 boolean, 2 word32
    uint32_t result;
    uint32_t value;
    const char* messages;
  } cases[] = {
      {"byte", {0x7F, 1}, 0, 1, 0x7F, ""},
      {"boolean 0x02 is true", {0x02}, 1, 1, 1, ""},
      {"boolean 0 is false", {0x00}, 1, 1, 0, ""},
      {"word32", {0x12, 0x34, 0x56, 0x78}, 2, 4, 0x12345678, ""},
      {"byte, no input", {}, 0, 0, 0xEE, "[Error] DecodeByte(): premature end of input data"},
      {"boolean, no input",
       {},
       1,
       0,
       0xEE,
       "[Error] DecodeByte(): premature end of input data, [Error] DecodeBoolean(): failed at DecodeByte()"},
      {"word32, three bytes", {1, 2, 3}, 2, 0, 0xEE, "[Error] DecodeWord32(): premature end of input data"},
  };
  for (const auto& c : cases) {
    MemoryDecodeContext ctx(c.input.data(), static_cast<uint32_t>(c.input.size()));
    uint32_t value = 0xEE;
    uint32_t result = 0;
    // Any nonzero byte decodes as true, so 0x02 counts as true.
    if (c.kind == 0) {
      uint8_t b = 0xEE;
      result = DecodeByte(ctx, b);
      value = b;
    } else if (c.kind == 1) {
      bool b = false;
      result = DecodeBoolean(ctx, b);
      // A bool cannot hold 0xEE, so a failed result is mapped to 0xEE here to compare with the
      // table.
      value = result ? b : 0xEE;
    } else {
      result = DecodeWord32(ctx, value);
    }
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
    EXPECT_EQ(ctx.Position(), c.result) << c.name;
    EXPECT_EQ(Text(ctx.m_log.FormatAll(", ")), c.messages) << c.name;
  }
}

// Both string overloads, NoCrtString and datavect<uint8_t>, run on each input and must agree. A
// length of FFFFFFFC plus the 4-byte header would wrap to 0 in 32 bits, yet it must still report
// premature end.
TEST_F(ByteCodec, StringDecodersAndTheirFailures) {
  const struct {
    const char* name;
    Bytes input;
    uint32_t result;
    std::string value;
    const char* messages;
  } cases[] = {
      {"AB", {0, 0, 0, 2, 'A', 'B', 'x'}, 6, "AB", ""},
      {"empty", {0, 0, 0, 0}, 4, "", ""},
      {"length beyond the input", {0, 0, 0, 5, 'A', 'B'}, 0, "", "[Error] DecodeString(): premature end of input data"},
      {"length FFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF, 'A'}, 0, "", "[Error] DecodeString(): premature end of input data"},
      {"length FFFFFFFC", {0xFF, 0xFF, 0xFF, 0xFC, 'A'}, 0, "", "[Error] DecodeString(): premature end of input data"},
      {"short length word",
       {0, 0, 2},
       0,
       "",
       "[Error] DecodeWord32(): premature end of input data, [Error] DecodeString(): failed at DecodeWord32()"},
  };
  for (const auto& c : cases) {
    MemoryDecodeContext ctx(c.input.data(), static_cast<uint32_t>(c.input.size()));
    NoCrtString str;
    EXPECT_EQ(DecodeString(ctx, str), c.result) << c.name;
    EXPECT_EQ(Text(str), c.value) << c.name;
    EXPECT_EQ(ctx.Position(), c.result) << c.name;
    EXPECT_EQ(Text(ctx.m_log.FormatAll(", ")), c.messages) << c.name;

    MemoryDecodeContext bytesCtx(c.input.data(), static_cast<uint32_t>(c.input.size()));
    datavect<uint8_t> bytes;
    EXPECT_EQ(DecodeString(bytesCtx, bytes), c.result) << c.name;
    EXPECT_EQ(std::string(bytes.data(), bytes.data() + bytes.Size()), c.value) << c.name;
    EXPECT_EQ(bytesCtx.Position(), c.result) << c.name;
    EXPECT_EQ(Text(bytesCtx.m_log.FormatAll(", ")), c.messages) << c.name;
  }
}

// The old, longer value must not remain. Size() counts the terminating zero, so "abc" gives 4.
TEST_F(ByteCodec, DecodedStringIsTerminatedAndSizedExactly) {
  const Bytes input = {0, 0, 0, 3, 'a', 'b', 'c'};
  MemoryDecodeContext ctx(input.data(), static_cast<uint32_t>(input.size()));
  NoCrtString str("a much longer old value");
  ASSERT_EQ(DecodeString(ctx, str), 7u);
  EXPECT_EQ(str.Size(), 4u);
  EXPECT_STREQ(str.c_str(), "abc");
}

// The length word is read before the allocation fails, yet the position goes back to 0 and af_
// records the failure.
TEST_F(ByteCodec, StringAllocationFailureRestoresThePosition) {
  const Bytes input = {0, 0, 0, 2, 'A', 'B'};
  MemoryDecodeContext ctx(input.data(), static_cast<uint32_t>(input.size()));
  NoCrtString str;
  NoCrtFailAllocations(1);
  EXPECT_EQ(DecodeString(ctx, str), 0u);
  NoCrtFailAllocations(0);
  EXPECT_EQ(ctx.Position(), 0u);
  EXPECT_NE(str.af_, 0u);
  EXPECT_EQ(Text(ctx.m_log.FormatAll(", ")), "[Error] DecodeString(): string allocation failed");
}

TEST_F(ByteCodec, RoundTripThroughBothContexts) {
  LimitedSink sink;
  ASSERT_EQ(EncodeWord32(sink, 0xDEADBEEF), 4u);
  ASSERT_EQ(EncodeBoolean(sink, true), 1u);
  ASSERT_EQ(EncodeString(sink, NoCrtString("settings")), 12u);
  ASSERT_EQ(EncodeByte(sink, 0x42), 1u);
  // The encoded stream is 4 + 1 + (4 + 8) + 1 = 18 bytes, and each decoder must consume exactly
  // its own part.
  MemoryDecodeContext ctx(sink.m_out.data(), static_cast<uint32_t>(sink.m_out.size()));
  uint32_t word = 0;
  bool flag = false;
  NoCrtString str;
  uint8_t byte = 0;
  EXPECT_EQ(DecodeWord32(ctx, word), 4u);
  EXPECT_EQ(DecodeBoolean(ctx, flag), 1u);
  EXPECT_EQ(DecodeString(ctx, str), 12u);
  EXPECT_EQ(DecodeByte(ctx, byte), 1u);
  EXPECT_FALSE(ctx.HasMore());
  EXPECT_EQ(word, 0xDEADBEEFu);
  EXPECT_TRUE(flag);
  EXPECT_EQ(Text(str), "settings");
  EXPECT_EQ(byte, 0x42);
}

TEST_F(ByteCodec, MemoryContextMovesWithinItsBlock) {
  const Bytes input = {1, 2, 3, 4, 5};
  // The third argument is the starting position, here 1, so 4 bytes remain.
  MemoryDecodeContext ctx(input.data(), 5, 1);
  EXPECT_EQ(ctx.Peek(4), input.data() + 1);
  EXPECT_EQ(ctx.Peek(5), nullptr);
  // From position 1, a length this large must not wrap around into a small end position.
  EXPECT_EQ(ctx.Peek(0xFFFFFFFFu), nullptr);  // no wrap-around
  ctx.Skip(2);
  EXPECT_EQ(ctx.Position(), 3u);
  // Skip stops at the end instead of passing it, so position 3 plus 0xFFFFFFFF gives 5.
  ctx.Skip(0xFFFFFFFFu);
  EXPECT_EQ(ctx.Position(), 5u);
  EXPECT_FALSE(ctx.HasMore());
  ctx.Unconsume(5);
  EXPECT_EQ(ctx.Position(), 0u);
  // A start beyond the end holds nothing.
  MemoryDecodeContext beyond(input.data(), 5, 7);
  EXPECT_FALSE(beyond.HasMore());
  EXPECT_EQ(beyond.Peek(1), nullptr);
}

// Each violation must end the process with exit code 5 and print the failing condition. Consuming
// past the end fires the first check, even with a length that would wrap; going back further than
// the position fires the second.
TEST_F(ByteCodec, MemoryContextContractViolationsAssert) {
  winplat::testing::DyingMachine machine;
  const Bytes input = {1, 2};
  EXPECT_EXIT(
      {
        MemoryDecodeContext ctx(input.data(), 2);
        ctx.Consume(3);
      },
      ::testing::ExitedWithCode(5),
      ::testing::HasSubstr("source file 'VoRarEzu\\EncodeDecodeContext', line 256:\r\nm_r + len <= m_s"));
  EXPECT_EXIT(
      {
        MemoryDecodeContext ctx(input.data(), 2, 1);
        ctx.Consume(0xFFFFFFFFu);
      },
      ::testing::ExitedWithCode(5), ::testing::HasSubstr("line 256:\r\nm_r + len <= m_s"));
  EXPECT_EXIT(
      {
        MemoryDecodeContext ctx(input.data(), 2, 1);
        ctx.Unconsume(2);
      },
      ::testing::ExitedWithCode(5), ::testing::HasSubstr("line 262:\r\nlen <= m_r"));
}

}  // namespace

}  // namespace encode_decode_context_test
