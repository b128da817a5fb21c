/*
 * Checks the CfgEncDec wire form through Crypto++ queues. Encoded runs an encoder into a ByteQueue
 * and returns every byte it holds. Failure feeds bytes to a decoder and returns the
 * CEncodeDecodeException message, or "" when nothing is thrown. The cases fix the layout: one byte
 * for a boolean or a byte, big-endian 32-bit words, and strings as a big-endian length word
 * followed by the body, where the wide form counts bytes of little-endian UTF-16 units. They also
 * fix the round trip, the error texts for short or damaged input, and that EncodeEnd pushes data
 * through an attached filter.
 */
#include "VoRarEzu/codec/cfg_enc_dec.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/queue.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "winplat/testing.h"

namespace cfg_enc_dec_test {

namespace {

using Bytes = std::vector<uint8_t>;
using CryptoPP::BufferedTransformation;

Bytes Encoded(const std::function<void(BufferedTransformation&)>& encode) {
  CryptoPP::ByteQueue queue;
  encode(queue);
  // MaxRetrievable is the number of bytes the queue holds, so out is sized to take all of them in
  // one Get.
  Bytes out(static_cast<size_t>(queue.MaxRetrievable()));
  queue.Get(out.data(), out.size());
  return out;
}

std::string Narrow(const WCHAR* text) {
  std::string s;
  // Each unit is cut to its low byte; the expected messages are plain ASCII.
  for (; *text; ++text) s += static_cast<char>(*text);
  return s;
}

// The message of the exception a decode throws, "" when it throws none.
std::string Failure(const Bytes& input, const std::function<void(BufferedTransformation&)>& decode) {
  CryptoPP::ByteQueue queue;
  queue.Put(input.data(), input.size());
  try {
    decode(queue);
  } catch (const CfgEncDec::CEncodeDecodeException& e) {
    return Narrow(e.Message());
  }
  return "";
}

TEST(CfgEncDec, EncodersWriteTheWireForm) {
  using namespace CfgEncDec;
  datavect<uint8_t> vec;
  vec.PushBack(0x10);
  // Three bytes with no terminator, so its length word is 3.
  CryptoPP::SecByteBlock block(reinterpret_cast<const CryptoPP::byte*>("key"), 3);
  const uint8_t raw[] = {5, 6};
  // Each case pairs an encoder call with the exact bytes it must write. For example, word32
  // 0x12345678 becomes 12 34 56 78; wide "AB" becomes length 4 (bytes, not units) then 41 00 42
  // 00; and unit 0x20AC becomes AC 20.
  const struct {
    const char* name;
    std::function<void(BufferedTransformation&)> encode;
    Bytes bytes;
  } cases[] = {
      {"true", [](BufferedTransformation& s) { EncodeBoolean(s, true); }, {1}},
      {"false", [](BufferedTransformation& s) { EncodeBoolean(s, false); }, {0}},
      {"byte", [](BufferedTransformation& s) { EncodeByte(s, 0xC3); }, {0xC3}},
      {"word32", [](BufferedTransformation& s) { EncodeWord32(s, 0x12345678); }, {0x12, 0x34, 0x56, 0x78}},
      {"raw", [&](BufferedTransformation& s) { EncodeRaw(s, raw, 2); }, {5, 6}},
      {"empty string", [](BufferedTransformation& s) { EncodeString(s, nullptr, 0); }, {0, 0, 0, 0}},
      {"byte block", [&](BufferedTransformation& s) { EncodeByteString(s, block); }, {0, 0, 0, 3, 'k', 'e', 'y'}},
      {"datavect", [&](BufferedTransformation& s) { EncodeDatavect(s, vec); }, {0, 0, 0, 1, 0x10}},
      {"wide AB", [](BufferedTransformation& s) { EncodeWideString(s, u"AB"); }, {0, 0, 0, 4, 0x41, 0, 0x42, 0}},
      {"wide unit above 0xFF",
       [](BufferedTransformation& s) { EncodeWideString(s, u"\u20AC"); },
       {0, 0, 0, 2, 0xAC, 0x20}},
      {"char string", [](BufferedTransformation& s) { EncodeCharString(s, "hi"); }, {0, 0, 0, 2, 'h', 'i'}},
      {"empty char string", [](BufferedTransformation& s) { EncodeCharString(s, ""); }, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(Encoded(c.encode), c.bytes) << c.name;
}

TEST(CfgEncDec, DecodersReadBackEveryValue) {
  using namespace CfgEncDec;
  // One queue holds every value in order. The decoders below must read them back in the same order
  // and leave nothing for DecodeEnd.
  CryptoPP::ByteQueue q;
  EncodeBoolean(q, true);
  EncodeByte(q, 0x02);  // any non-zero byte reads as true
  EncodeWord32(q, 0xCAFEF00D);
  EncodeRaw(q, reinterpret_cast<const uint8_t*>("raw"), 3);
  EncodeByteString(q, CryptoPP::SecByteBlock(reinterpret_cast<const CryptoPP::byte*>("sb"), 2));
  datavect<uint8_t> vec;
  vec.PushBack(0xAA);
  EncodeDatavect(q, vec);
  EncodeWideString(q, u"Z\u00E9\u4E2D");
  EncodeCharString(q, "");
  EncodeEnd(q);

  bool a = false, b = false;
  uint32_t word = 0;
  uint8_t raw[3];
  CryptoPP::SecByteBlock block;
  datavect<uint8_t> outVec;
  WString wide;
  // narrow starts non-empty so the test shows that decoding an empty string replaces the old
  // content.
  std::string narrow = "old";
  DecodeBoolean(q, a);
  DecodeBoolean(q, b);
  DecodeWord32(q, word);
  DecodeRaw(q, raw, 3);
  DecodeByteString(q, block);
  DecodeDatavect(q, outVec);
  DecodeWideString(q, wide);
  DecodeCharString(q, narrow);
  EXPECT_NO_THROW(DecodeEnd(q));
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
  EXPECT_EQ(word, 0xCAFEF00Du);
  EXPECT_EQ(std::string(raw, raw + 3), "raw");
  EXPECT_EQ(std::string(block.begin(), block.end()), "sb");
  ASSERT_EQ(outVec.Size(), 1u);
  EXPECT_EQ(outVec[0], 0xAA);
  // The wide text holds units above 0x7F and above 0xFF, so both bytes of each unit must be read
  // back.
  EXPECT_EQ(wide, u"Z\u00E9\u4E2D");
  EXPECT_EQ(narrow, "");
}

TEST(CfgEncDec, ShortOrDamagedInputThrows) {
  using namespace CfgEncDec;
  winplat::testing::FreshMachine machine;  // the exception's narrow text reads the code page
  const std::string packet = "unexpected end of packet";
  // Each case gives input bytes, a decode call and the expected message. A value or length word
  // with too few bytes after it reports the packet end; this includes a length of 0xFFFFFFFF with
  // only two bytes behind it, and {0, 0} holding half a length word. An odd byte count for a wide
  // string has its own text. DecodeEnd reports a leftover byte and passes on an empty queue, where
  // "" means no exception.
  const struct {
    const char* name;
    Bytes input;
    std::function<void(BufferedTransformation&)> decode;
    std::string message;
  } cases[] = {
      {"byte",
       {},
       [](BufferedTransformation& s) {
         uint8_t v;
         DecodeByte(s, v);
       },
       packet},
      {"boolean",
       {},
       [](BufferedTransformation& s) {
         bool v;
         DecodeBoolean(s, v);
       },
       packet},
      {"word32",
       {1, 2, 3},
       [](BufferedTransformation& s) {
         uint32_t v;
         DecodeWord32(s, v);
       },
       packet},
      {"raw",
       {1, 2},
       [](BufferedTransformation& s) {
         uint8_t v[3];
         DecodeRaw(s, v, 3);
       },
       packet},
      {"string length word",
       {0, 0},
       [](BufferedTransformation& s) {
         std::string v;
         DecodeCharString(s, v);
       },
       packet},
      {"string body",
       {0, 0, 0, 3, 'a'},
       [](BufferedTransformation& s) {
         std::string v;
         DecodeCharString(s, v);
       },
       packet},
      {"byte block FFFFFFFF",
       {0xFF, 0xFF, 0xFF, 0xFF, 1, 2},
       [](BufferedTransformation& s) {
         CryptoPP::SecByteBlock v;
         DecodeByteString(s, v);
       },
       packet},
      {"datavect FFFFFFFF",
       {0xFF, 0xFF, 0xFF, 0xFF, 1, 2},
       [](BufferedTransformation& s) {
         datavect<uint8_t> v;
         DecodeDatavect(s, v);
       },
       packet},
      {"wide FFFFFFFF",
       {0xFF, 0xFF, 0xFF, 0xFF, 1, 2},
       [](BufferedTransformation& s) {
         WString v;
         DecodeWideString(s, v);
       },
       packet},
      {"char FFFFFFFF",
       {0xFF, 0xFF, 0xFF, 0xFF, 1, 2},
       [](BufferedTransformation& s) {
         std::string v;
         DecodeCharString(s, v);
       },
       packet},
      {"wide odd length",
       {0, 0, 0, 3, 'A', 0, 'B'},
       [](BufferedTransformation& s) {
         WString v;
         DecodeWideString(s, v);
       },
       "unexpected end of unicode string"},
      {"one byte left",
       {0, 0, 0, 1, 9},
       [](BufferedTransformation& s) {
         uint32_t v;
         DecodeWord32(s, v);
         DecodeEnd(s);
       },
       "input configuration data is partially corrupted"},
      {"nothing left",
       {0, 0, 0, 1},
       [](BufferedTransformation& s) {
         uint32_t v;
         DecodeWord32(s, v);
         DecodeEnd(s);
       },
       ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Failure(c.input, c.decode), c.message) << c.name;
}

TEST(CfgEncDec, EncodeEndFlushesAttachedStages) {
  std::string hex;
  // The StringSink passed to the HexEncoder is owned by the encoder.
  CryptoPP::HexEncoder encoder(new CryptoPP::StringSink(hex));
  CfgEncDec::EncodeWord32(encoder, 0x0102A0FF);
  CfgEncDec::EncodeEnd(encoder);
  // After EncodeEnd, the sink holds the upper-case hex of the four big-endian bytes 01 02 A0 FF.
  EXPECT_EQ(hex, "0102A0FF");
}

}  // namespace

}  // namespace cfg_enc_dec_test
