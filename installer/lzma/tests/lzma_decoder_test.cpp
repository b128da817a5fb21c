// The decoder over streams that xz made, fed in every kind of piece.
#include "installer/lzma/lzma_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "testing/judges.h"
#include "testing/sample_data.h"
#include "testing/temp_dir.h"

namespace lzma_decoder_test {

namespace {

constexpr size_t kHeaderSize = 13;  // properties, dictionary size, decoded size

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The payload compressed by `xz --format=lzma` with the given options (an end marker,
// the size field all ones).
std::string XzCompress(const std::string& payload, const std::string& options) {
  qtest::TempDir dir("xz");
  const std::string file = dir.Write("payload", payload);
  return qtest::Shell("xz --format=lzma " + options + " -c < " + qtest::Quote(file));
}

struct Decoded {
  int result = Lzma::kOk;
  std::string bytes;
  bool stalled = false;   // a call that took and gave nothing
  size_t dictionary = 0;  // the bytes of the dictionary allocated
};

// Decodes the stream's data after its header, `inPiece` input bytes offered and at most
// `outPiece` bytes asked for at a time, until `want` bytes came, an error or a stall;
// `inPlace` takes the bytes from the decoder's dictionary instead of a buffer; `output`
// is the decoded size Init is told.
Decoded Decode(const std::string& stream, size_t want, size_t inPiece, size_t outPiece, bool inPlace = false,
               uint64_t output = UINT64_MAX) {
  Lzma::DecoderState state;
  Decoded decoded;
  decoded.result = Lzma::LzmaDecodeProperties(&state, Bytes(stream), Lzma::kPropertiesSize);
  if (decoded.result != Lzma::kOk) return decoded;
  state.Init(output);
  decoded.dictionary = state.DictionaryBufferSize();
  std::string out(outPiece, '\0');
  size_t at = kHeaderSize;
  while (decoded.bytes.size() < want) {
    const size_t offered = std::min(inPiece, stream.size() - at);
    const size_t asked = std::min(outPiece, want - decoded.bytes.size());
    size_t used = 0, produced = 0;
    if (inPlace) {
      const unsigned char* bytes = nullptr;
      decoded.result = Lzma::LzmaDecodeInPlace(&state, Bytes(stream) + at, offered, &used, asked, &bytes, &produced);
      decoded.bytes.append(reinterpret_cast<const char*>(bytes), produced);
    } else {
      decoded.result = Lzma::LzmaDecode(&state, Bytes(stream) + at, offered, &used,
                                        reinterpret_cast<unsigned char*>(out.data()), asked, &produced);
      decoded.bytes.append(out, 0, produced);
    }
    EXPECT_LE(used, offered);
    EXPECT_LE(produced, asked);
    at += used;
    if (decoded.result != Lzma::kOk) break;
    if (used == 0 && produced == 0) {
      decoded.stalled = true;
      break;
    }
  }
  return decoded;
}

TEST(LzmaDecoder, PropertiesTable) {
  struct Case {
    const char* hex;
    int result;
    unsigned lc, lp, pb;
    uint32_t dictionary;
  } cases[] = {
      {"5d00000002", Lzma::kOk, 3, 0, 2, 33554432},   {"5d00001000", Lzma::kOk, 3, 0, 2, 1048576},
      {"0000000000", Lzma::kOk, 0, 0, 0, 4096},  // the SDK's least dictionary
      {"00ff0f0000", Lzma::kOk, 0, 0, 0, 4096},       {"0000100000", Lzma::kOk, 0, 0, 0, 4096},
      {"e0ffffffff", Lzma::kOk, 8, 4, 4, 0xFFFFFFFF},  // 224: the largest byte
      {"e100000002", Lzma::kUnsupported, 0, 0, 0, 0}, {"ff00000002", Lzma::kUnsupported, 0, 0, 0, 0},
      {"5d000000", Lzma::kUnsupported, 0, 0, 0, 0},  // 4 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    const std::string bytes = qtest::Unhex(c.hex);
    Lzma::DecoderState state;
    EXPECT_EQ(Lzma::LzmaDecodeProperties(&state, Bytes(bytes), static_cast<unsigned>(bytes.size())), c.result);
    EXPECT_EQ(state.LiteralContextBits(), c.lc);
    EXPECT_EQ(state.LiteralPositionBits(), c.lp);
    EXPECT_EQ(state.PositionBits(), c.pb);
    EXPECT_EQ(state.DictionarySize(), c.dictionary);
  }
}

TEST(LzmaDecoder, RefusedPropertiesLeaveTheStateAlone) {
  Lzma::DecoderState state;
  const std::string good = qtest::Unhex("5d00000002"), bad = qtest::Unhex("e100000001");
  ASSERT_EQ(Lzma::LzmaDecodeProperties(&state, Bytes(good), 5), Lzma::kOk);
  EXPECT_EQ(Lzma::LzmaDecodeProperties(&state, Bytes(bad), 5), Lzma::kUnsupported);
  EXPECT_EQ(state.LiteralContextBits(), 3u);
  EXPECT_EQ(state.DictionarySize(), 33554432u);
}

TEST(LzmaDecoder, NotReadyStates) {
  Lzma::DecoderState state;
  EXPECT_THROW(state.Init(), std::logic_error);
  unsigned char out[16];
  const unsigned char in[4] = {};
  size_t used = 99, produced = 99;
  EXPECT_EQ(Lzma::LzmaDecode(&state, in, sizeof in, &used, out, sizeof out, &produced), Lzma::kParamError);
  EXPECT_EQ(used, 0u);
  EXPECT_EQ(produced, 0u);
  // Properties alone are not enough: Init allocates and starts the decoder.
  const std::string props = qtest::Unhex("5d00000100");
  ASSERT_EQ(Lzma::LzmaDecodeProperties(&state, Bytes(props), 5), Lzma::kOk);
  EXPECT_EQ(Lzma::LzmaDecode(&state, in, sizeof in, &used, out, sizeof out, &produced), Lzma::kParamError);
}

// xz's streams, decoded whole whatever the split of input and output.
TEST(LzmaDecoder, StreamsOfXzInAnyPieces) {
  const std::string text = qtest::SampleText(512 * 1024);
  const std::string random = qtest::RandomBytes(300 * 1024, 24);
  struct Case {
    const char* name;
    const std::string* payload;
    size_t length;  // of the payload's start
    const char* options;
    size_t inPiece, outPiece;
  } cases[] = {
      {"empty", &text, 0, "-6", SIZE_MAX, 131072},
      {"one byte", &text, 1, "-6", SIZE_MAX, 131072},
      {"text, whole input", &text, text.size(), "-6", SIZE_MAX, 131072},
      {"text, 13-byte input, 1000-byte output", &text, text.size(), "-6", 13, 1000},
      {"text, dictionary 4 KiB wraps", &text, text.size(), "--lzma1=preset=6,dict=4KiB", SIZE_MAX, 7},
      {"text, lc 0 lp 4 pb 4", &text, text.size(), "--lzma1=preset=6,lc=0,lp=4,pb=4", 4096, 65536},
      {"text, lc 4 lp 0 pb 0", &text, text.size(), "--lzma1=preset=9e,lc=4,lp=0,pb=0", 1, 131072},
      {"random, whole input", &random, random.size(), "-6", SIZE_MAX, 131072},
      {"random, one byte in and out", &random, random.size(), "-1", 1, 1},
      {"random, lc 1 lp 3 pb 1", &random, random.size(), "--lzma1=preset=6,lc=1,lp=3,pb=1", 777, 3333},
  };
  for (const Case& c : cases) {
    const std::string payload = c.payload->substr(0, c.length);
    const std::string stream = XzCompress(payload, c.options);
    ASSERT_GT(stream.size(), kHeaderSize);
    for (bool inPlace : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (inPlace ? ", in place" : ""));
      const Decoded decoded = Decode(stream, payload.size(), c.inPiece, c.outPiece, inPlace);
      EXPECT_EQ(decoded.result, Lzma::kOk);
      EXPECT_FALSE(decoded.stalled);
      EXPECT_TRUE(decoded.bytes == payload) << decoded.bytes.size() << " of " << payload.size() << " bytes";
      // Past the end marker nothing more comes.
      const Decoded more = Decode(stream, payload.size() + 1, SIZE_MAX, 131072, inPlace);
      EXPECT_EQ(more.result, Lzma::kOk);
      EXPECT_EQ(more.bytes.size(), payload.size());
    }
  }
}

// The dictionary is no larger than the output: a header's 4 GiB is not allocated for
// 20 bytes, and a stream decodes whole in a dictionary of its own size.
TEST(LzmaDecoder, DictionaryNoLargerThanTheOutput) {
  Lzma::DecoderState state;
  const std::string props = qtest::Unhex("5dffffffff");
  ASSERT_EQ(Lzma::LzmaDecodeProperties(&state, Bytes(props), 5), Lzma::kOk);
  EXPECT_EQ(state.DictionarySize(), 0xFFFFFFFFu);
  state.Init(20);
  EXPECT_EQ(state.DictionaryBufferSize(), 4096u);

  const std::string payload = qtest::SampleText(100 * 1024);
  const std::string stream = XzCompress(payload, "-6");  // an 8 MiB dictionary
  for (bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "into a buffer");
    const Decoded decoded = Decode(stream, payload.size(), 1000, 777, inPlace, payload.size());
    EXPECT_EQ(decoded.result, Lzma::kOk);
    EXPECT_EQ(decoded.dictionary, payload.size());
    EXPECT_TRUE(decoded.bytes == payload) << decoded.bytes.size() << " of " << payload.size() << " bytes";
  }
}

// A cut stream gives what it holds and then, with no input left, success and nothing:
// a caller that loops until its count is reached must stop on that itself.
TEST(LzmaDecoder, TruncatedStreamStallsWithoutError) {
  const std::string payload = qtest::SampleText(200 * 1024);
  const std::string stream = XzCompress(payload, "-6");
  for (size_t keep : {kHeaderSize, kHeaderSize + 1, kHeaderSize + 5, stream.size() / 2, stream.size() * 3 / 4})
    for (bool inPlace : {false, true}) {
      SCOPED_TRACE(std::to_string(keep) + (inPlace ? ", in place" : ""));
      const Decoded decoded = Decode(stream.substr(0, keep), payload.size(), SIZE_MAX, 131072, inPlace);
      EXPECT_EQ(decoded.result, Lzma::kOk);
      EXPECT_TRUE(decoded.stalled);
      EXPECT_LT(decoded.bytes.size(), payload.size());
      EXPECT_TRUE(payload.compare(0, decoded.bytes.size(), decoded.bytes) == 0);
    }
}

TEST(LzmaDecoder, CorruptDataIsADataError) {
  const std::string payload = qtest::SampleText(64 * 1024);
  const std::string stream = XzCompress(payload, "-6");
  // The range coder's first byte is always 0.
  std::string corrupt = stream;
  corrupt[kHeaderSize] = 1;
  const Decoded decoded = Decode(corrupt, payload.size(), SIZE_MAX, 131072);
  EXPECT_EQ(decoded.result, Lzma::kDataError);
  EXPECT_TRUE(decoded.bytes.empty());
  // Garbage that points back before the start of the data.
  std::string garbage = stream.substr(0, kHeaderSize + 1) + std::string(64, '\xff');
  EXPECT_EQ(Decode(garbage, payload.size(), SIZE_MAX, 131072).result, Lzma::kDataError);
}

}  // namespace

}  // namespace lzma_decoder_test
