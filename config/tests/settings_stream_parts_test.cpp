// The settings stream's header and versions, the encoder sink, blobs and field helpers.
#include <cryptopp/filters.h>
#include <cryptopp/queue.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VoRarEzu/codec/cfg_enc_dec.h"
#include "VoRarEzu/exceptions.h"
#include "config/sections/event_list.h"
#include "config/stream/settings_blob.h"
#include "config/stream/settings_encoder_sink.h"
#include "config/stream/settings_fields.h"
#include "config/stream/settings_version.h"
#include "config_test_util.h"
#include "winplat/testing.h"

namespace settings_stream_parts_test {

namespace {

using cfgtest::Narrow;

// Copies raw bytes into a queue so that the decoders under test can read them.
CryptoPP::ByteQueue QueueOf(const std::string& bytes) {
  CryptoPP::ByteQueue queue;
  queue.Put(reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size());
  return queue;
}

// Prefixes the body with its length as four big-endian bytes; for example, "ab" becomes 00 00 00
// 02 'a' 'b'. The header, blob and event-list fields are written in this length-prefixed string
// form.
std::string Str(const std::string& body) {
  std::string out(4, '\0');
  out[0] = static_cast<char>(body.size() >> 24);
  out[1] = static_cast<char>(body.size() >> 16);
  out[2] = static_cast<char>(body.size() >> 8);
  out[3] = static_cast<char>(body.size());
  return out + body;
}

// Returns the narrowed message of a CUnicodeException, or "(no error)" when the action returns
// normally. Any other exception type escapes and fails the test.
template <class F>
std::string ErrorText(F action) {
  try {
    action();
  } catch (const CUnicodeException& e) {
    return Narrow(e.Message());
  }
  return "(no error)";
}

// The comparison works on bytes, not numbers: "4.2" is above "4.15" because '2' > '1', and "10.00"
// is below "3.95" because '1' < '3'. A shorter prefix sorts first ("3.0" < "3.00", "" < anything).
// A 0xFF byte sorts above the digits, so bytes compare as unsigned.
TEST(SettingsVersion, ComparesAsByteStrings) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"3.95", "4.01", -1}, {"4.2", "4.15", 1}, {"10.00", "3.95", -1}, {"4.15", "4.15", 0},
      {"3.0", "3.00", -1},  {"", "3.00", -1},   {"\xff", "4.15", 1},
  };
  for (const Case& c : cases) {
    const int r = CompareSettingsVersion(c.a, c.b);
    // Only the sign of the result is specified, so it is reduced to -1, 0 or 1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
  EXPECT_TRUE(SettingsVersion("4.07").AtLeast("4.07"));
  EXPECT_FALSE(SettingsVersion("4.06").AtLeast("4.07"));
  // Rule descriptions start at some version above 4.06 and no later than 4.15.
  EXPECT_TRUE(HasRuleDescriptions(SettingsVersion("4.15")));
  EXPECT_FALSE(HasRuleDescriptions(SettingsVersion("4.06")));
}

// The header is one length-prefixed string of a fixed word, a space and the current version.
// Decoding returns only the text after the space and consumes the whole string.
TEST(SettingsVersion, HeaderRoundTrip) {
  CryptoPP::ByteQueue queue;
  EncodeSettingsHeader(queue);
  std::string bytes(queue.MaxRetrievable(), '\0');
  // Peek leaves the bytes in the queue, so DecodeSettingsHeader reads the same bytes that were
  // checked.
  queue.Peek(reinterpret_cast<CryptoPP::byte*>(bytes.data()), bytes.size());
  EXPECT_EQ(bytes, Str("Halvern 4.15"));
  EXPECT_EQ(DecodeSettingsHeader(queue).Text(), "4.15");
  EXPECT_EQ(queue.MaxRetrievable(), 0u);
}

// The version must not compare above "4.15" as bytes, so "4.2" is refused while older and empty
// versions pass. The word must match case-sensitively and be followed by a space. A length prefix
// or body shorter than its declared size gives end-of-packet.
TEST(SettingsVersion, HeaderErrors) {
  struct Case {
    std::string stream;
    const char* text;  // null: accepted
  } cases[] = {
      {Str("Halvern 3.00"), nullptr},
      {Str("Halvern "), nullptr},
      {Str("Halvern 4.16"), "unsupported configuration version"},
      {Str("Halvern 4.2"), "unsupported configuration version"},
      {Str("Halvern"), "invalid configuration version data detected"},
      {Str("halvern 4.15"), "invalid configuration version data detected"},
      {Str(""), "invalid configuration version data detected"},
      {std::string("\0\0\0", 3), "unexpected end of packet"},
      {Str("Halvern 4.15").substr(0, 10), "unexpected end of packet"},
  };
  for (const Case& c : cases) {
    CryptoPP::ByteQueue queue = QueueOf(c.stream);
    EXPECT_EQ(ErrorText([&] { DecodeSettingsHeader(queue); }), c.text ? c.text : "(no error)")
        << Narrow(cfgtest::Wide(c.stream));
  }
}

// The braces end the sink's life before out is checked. Reserve returns scratch room, Commit(n)
// writes its first n bytes, and the reserved third byte is never committed, so only "ab" appears.
TEST(SettingsEncoderSink, CommittedBytesReachTheOutput) {
  std::string out;
  {
    SettingsEncoderSink sink(new CryptoPP::StringSink(out));
    // Returns the number of bytes written, and the value goes out big-endian.
    EXPECT_EQ(EncodeWord32(sink, 0x01020304u), 4u);
    uint8_t* room = sink.Reserve(3);
    ASSERT_NE(room, nullptr);
    room[0] = 'a';
    room[1] = 'b';
    sink.Commit(2);
    sink.Commit(0);
    EXPECT_EQ(sink.Reserve(1), room);  // the scratch start every time
    sink.Put(reinterpret_cast<const CryptoPP::byte*>("xy"), 2);
  }
  EXPECT_EQ(out, std::string("\x01\x02\x03\x04"
                             "abxy",
                             8));
}

// On success the encoded bytes become one length-prefixed string: word 7 gives length 4, then 00
// 00 00 07. On failure the message is the prefix followed by each sink error tagged "[Error] " and
// joined by newlines.
TEST(SettingsBlob, EncodesAsOneStringOrThrowsWithPrefixAndLog) {
  CryptoPP::ByteQueue queue;
  EncodeSettingsBlob(queue, u"unused: ", [](EncoderSinkBase& sink) { return EncodeWord32(sink, 7); });
  std::string bytes(queue.MaxRetrievable(), '\0');
  queue.Get(reinterpret_cast<CryptoPP::byte*>(bytes.data()), bytes.size());
  EXPECT_EQ(bytes, Str(std::string("\0\0\0\x07", 4)));

  CryptoPP::ByteQueue failed;
  EXPECT_EQ(ErrorText([&] {
              EncodeSettingsBlob(failed, u"Error encoding proxy profiles: ", [](EncoderSinkBase& sink) {
                sink.AddError("first");
                sink.AddError("called from X()");
                return 0u;
              });
            }),
            "Error encoding proxy profiles: [Error] first\n[Error] called from X()");
  // Nothing is written to the queue when encoding fails.
  EXPECT_EQ(failed.MaxRetrievable(), 0u);
}

TEST(SettingsBlob, DecodesOverTheBlobBytes) {
  CryptoPP::ByteQueue queue = QueueOf(Str(std::string("\0\0\0\x09", 4)) + "tail");
  uint32_t value = 0;
  // The callback reads only the declared four bytes, so the four-byte "tail" stays in the queue.
  DecodeSettingsBlob(queue, u"unused: ", [&](EncodeDecodeContext& ctx) { return DecodeWord32(ctx, value); });
  EXPECT_EQ(value, 9u);
  EXPECT_EQ(queue.MaxRetrievable(), 4u);

  struct Case {
    std::string stream;
    const char* text;
  } cases[] = {
      {Str(std::string("\0\0", 2)),
       "Error decoding host accept rules: [Error] DecodeWord32(): premature end of input data"},
      {std::string("\0\0\0\x08\0\0", 6), "unexpected end of packet"},
  };
  for (const Case& c : cases) {
    CryptoPP::ByteQueue in = QueueOf(c.stream);
    EXPECT_EQ(ErrorText([&] {
                DecodeSettingsBlob(in, u"Error decoding host accept rules: ",
                                   [&](EncodeDecodeContext& ctx) { return DecodeWord32(ctx, value); });
              }),
              c.text);
  }
}

// The flags are written as one length-prefixed string. The prefix 00 00 01 04 is 260, so 260 flag
// bytes plus 4 prefix bytes make 264, and the first flag is 1.
TEST(SettingsFields, EventListFieldIsTheFlagsAsOneString) {
  winplat::testing::FreshMachine machine;
  EventList list;
  list.SetAll(false);
  list.Flags()[0] = 1;
  CryptoPP::ByteQueue queue;
  EncodeEventListField(queue, list);
  std::string bytes(queue.MaxRetrievable(), '\0');
  queue.Get(reinterpret_cast<CryptoPP::byte*>(bytes.data()), bytes.size());
  ASSERT_EQ(bytes.size(), 264u);
  EXPECT_EQ(bytes.substr(0, 5), std::string("\0\0\x01\x04\x01", 5));
}

TEST(SettingsFields, EventListFieldOfOtherLengths) {
  winplat::testing::FreshMachine machine;
  EventList level4;
  level4.SetToLogLevel(4);
  EventList level2;
  level2.SetToLogLevel(2);
  struct Case {
    uint32_t stored;
    uint8_t level;
  } cases[] = {{300, 1}, {10, 4}, {0, 9}, {260, 0}};
  for (const Case& c : cases) {
    std::string flags(c.stored, '\0');
    // Stored flags follow an i % 3 pattern that the log-level defaults are not expected to match.
    for (uint32_t i = 0; i < c.stored; ++i) flags[i] = static_cast<char>(i % 3 == 0);
    // The trailing "Z" shows that the decoder stops exactly at the end of the string, skipping
    // stored bytes beyond FlagCount.
    CryptoPP::ByteQueue queue = QueueOf(Str(flags) + "Z");
    EventList list;
    DecodeEventListField(queue, list, c.level);
    EXPECT_EQ(queue.MaxRetrievable(), 1u) << c.stored;  // the extra bytes were skipped
    EventList expected;
    // Flags missing from the stream take the defaults of the given log level, and level 9 falls
    // back to level 2.
    expected.SetToLogLevel(c.level == 9 ? 2 : c.level);
    for (uint32_t i = 0; i < EventList::FlagCount(); ++i) {
      const uint8_t want = i < c.stored ? (i % 3 == 0) : expected.Flags()[i];
      ASSERT_EQ(list.Flags()[i], want) << c.stored << " flag " << i;
    }
  }
  // The declared length is 300, but only 276 body bytes remain after truncation, so reading fails.
  CryptoPP::ByteQueue shortQueue = QueueOf(Str(std::string(300, '\1')).substr(0, 280));
  EventList list;
  EXPECT_EQ(ErrorText([&] { DecodeEventListField(shortQueue, list, 2); }), "unexpected end of packet");
}

// The directory is the text before the last backslash or slash. A separator right at the root is
// kept ("C:\" and "\"). Without a separator the call returns false and leaves dir as it was.
TEST(SettingsFields, LogDirOfOldPaths) {
  struct Case {
    WString path;
    const char* dir;  // null: no separator, unchanged
  } cases[] = {
      {u"C:\\logs\\x.log", "C:\\logs"},
      {u"C:\\x.log", "C:\\"},
      {u"\\x.log", "\\"},
      {u"logs/sub/x.log", "logs/sub"},
      {u"x.log", nullptr},
      {WString(u"D:\\a\\b\0\\c\\d", 11), "D:\\a"},  // searched before the first NUL only
      {WString(u"ab\0c\\d", 6), nullptr},
  };
  for (const Case& c : cases) {
    // Preset, so that an unchanged result can be detected.
    WString dir = u"Logs";
    EXPECT_EQ(LogDirFromOldPath(c.path, dir), c.dir != nullptr) << Narrow(c.path);
    EXPECT_EQ(Narrow(dir), c.dir ? c.dir : "Logs") << Narrow(c.path);
  }
  // Truncates at the first NUL, and returns the input whole when there is none.
  EXPECT_EQ(CutAtNul(WString(u"ab\0cd", 5)), u"ab");
  EXPECT_EQ(CutAtNul(u"abc"), u"abc");
}

}  // namespace

}  // namespace settings_stream_parts_test
