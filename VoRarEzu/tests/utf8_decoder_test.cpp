#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "VoRarEzu/text/utf8_decoder.h"
#include "winplat/testing.h"

namespace utf8_decoder_test {

namespace {

// The characters of a sequence as "hex,hex"; "E" when a byte is refused, "I" when
// the sequence ends inside a character.
std::string Decode(const std::string& bytes) {
  Utf8DecodeState state;
  std::string out;
  char buf[16];
  for (char ch : bytes) {
    UCS4 codePoint = 0;
    bool complete = false;
    if (!DecodeUtf8Char(state, static_cast<unsigned char>(ch), codePoint, complete)) return "E";
    if (complete) {
      std::snprintf(buf, sizeof buf, out.empty() ? "%x" : ",%x", static_cast<unsigned>(codePoint));
      out += buf;
    }
  }
  return state.m_remaining ? "I" : out;
}

// Python's verdict on every sequence of one and two bytes, and on the three- and
// four-byte sequences that extend one it finds cut short, with a later byte on
// either side of either edge of the trail range. One line per sequence: "hex verdict".
const char kPythonScript[] =
    "import sys\n"
    "def verdict(s):\n"
    "  try:\n"
    "    return \",\".join(\"%x\" % ord(c) for c in s.decode(\"utf-8\"))\n"
    "  except UnicodeDecodeError as e:\n"
    "    return \"I\" if e.reason == \"unexpected end of data\" else \"E\"\n"
    "todo = [bytes([a]) for a in range(256)] + [bytes([a, b]) for a in range(256) for b in range(256)]\n"
    "out = []\n"
    "while todo:\n"
    "  s = todo.pop()\n"
    "  v = verdict(s)\n"
    "  out.append(s.hex() + \" \" + v)\n"
    "  if v == \"I\" and len(s) in (2, 3):\n"
    "    todo += [s + bytes([x]) for x in (0x7F, 0x80, 0xBF, 0xC0)]\n"
    "sys.stdout.write(\"\\n\".join(out) + \"\\n\")\n";

TEST(DecodeUtf8Char, AgreesWithPythonsStrictDecoder) {
  std::string script = kPythonScript;
  int status = -1;
  std::string out = winplat::testing::RunCommand("/usr/bin/python3 -c '" + script + "'", &status);
  ASSERT_EQ(status, 0);

  std::istringstream python(out);
  size_t lines = 0, longer = 0, mismatches = 0;
  for (std::string hex, expected; python >> hex >> expected;) {
    ++lines;
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    if (bytes.size() > 2) ++longer;
    const std::string ours = Decode(bytes);
    if (ours != expected && ++mismatches <= 10)
      ADD_FAILURE() << "bytes " << hex << ": ours " << ours << ", Python " << expected;
  }
  EXPECT_GT(lines, 256u + 65536u);
  EXPECT_GT(longer, 4000u);
  EXPECT_EQ(mismatches, 0u);
}

TEST(DecodeUtf8Char, StopsAtTheFirstBadByteAndKeepsTheState) {
  struct Case {
    std::vector<unsigned char> bytes;
    size_t failsAt;  // index of the refused byte; bytes.size() when none is refused
    UCS4 codePoint;  // the last completed character
  };
  const Case cases[] = {
      {{0xC3, 0xA9}, 2, 0xE9},    {{0x41}, 1, 0x41}, {{0xE0, 0x80}, 1, 0}, {{0xED, 0xA0}, 1, 0},
      {{0xF4, 0x90}, 1, 0},       {{0xC0}, 0, 0},    {{0xF5}, 0, 0},       {{0xF4, 0x8F, 0xBF, 0xBF}, 4, 0x10FFFF},
      {{0xE2, 0x82, 0x41}, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size() * 1000 + c.bytes[0]);
    Utf8DecodeState state;
    UCS4 codePoint = 0;
    size_t i = 0;
    for (; i < c.bytes.size(); ++i) {
      const Utf8DecodeState before = state;
      bool complete = false;
      if (!DecodeUtf8Char(state, c.bytes[i], codePoint, complete)) {
        EXPECT_EQ(state.m_remaining, before.m_remaining);
        EXPECT_EQ(state.m_value, before.m_value);
        EXPECT_EQ(state.m_lowest, before.m_lowest);
        EXPECT_EQ(state.m_highest, before.m_highest);
        break;
      }
      EXPECT_EQ(complete, i + 1 == c.bytes.size() && c.failsAt == c.bytes.size());
    }
    EXPECT_EQ(i, c.failsAt);
    if (c.failsAt == c.bytes.size()) {
      EXPECT_EQ(codePoint, c.codePoint);
    }
  }
}

}  // namespace

}  // namespace utf8_decoder_test
