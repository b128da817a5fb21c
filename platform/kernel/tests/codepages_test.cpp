#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/hex.h"
#include "testing/judges.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace codepages_test {

namespace {

using winplat::testing::FreshMachine;

using winplat::testing::RunCommand;

using qtest::Hex;
using qtest::Unhex;

std::u16string ToWide(UINT codePage, const std::string& bytes) {
  int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(n > 0 ? n : 0, u'\0');
  if (n > 0) {
    EXPECT_EQ(MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n), n);
  }
  return out;
}

std::string ToBytes(UINT codePage, const std::u16string& units, const char* defaultChar = nullptr,
                    BOOL* used = nullptr) {
  int n = WideCharToMultiByte(codePage, 0, units.data(), static_cast<int>(units.size()), nullptr, 0, defaultChar, used);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) {
    EXPECT_EQ(WideCharToMultiByte(codePage, 0, units.data(), static_cast<int>(units.size()), out.data(), n, defaultChar,
                                  used),
              n);
  }
  return out;
}

// One python3 run: each input line of hex is decoded (or encoded) by `expression`,
// which sees the bytes as `b`; the answers come back one hex line each.
std::vector<std::string> Python(const std::string& expression, const std::vector<std::string>& hexLines) {
  std::string joined;
  for (const auto& h : hexLines) joined += h + " ";
  std::string script =
      "import sys\nfor h in sys.argv[1].split():\n b = bytes.fromhex(h)\n print((" + expression + ").hex())";
  std::string out = RunCommand("/usr/bin/python3 -c '" + script + "' '" + joined + "'");
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class CodePages : public ::testing::Test {
 protected:
  FreshMachine machine;
};

TEST_F(CodePages, GetCPInfoKnowsThreePages) {
  struct Case {
    UINT codePage;
    UINT maxCharSize;  // 0: the call fails with 87
    std::vector<BYTE> leadBytes;
  };
  const Case cases[] = {
      {1252, 1, {}},  {932, 2, {0x81, 0x9F, 0xE0, 0xFC}},
      {65001, 4, {}}, {CP_ACP, 1, {}},
      {1200, 0, {}},  {65501, 0, {}},
      {65502, 0, {}}, {65000, 0, {}},
      {437, 0, {}},   {12345, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    CPINFO info;
    std::memset(&info, 0xCC, sizeof info);
    SetLastError(0);
    BOOL ok = GetCPInfo(c.codePage, &info);
    if (c.maxCharSize == 0) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
      continue;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(info.MaxCharSize, c.maxCharSize);
    EXPECT_EQ(info.DefaultChar[0], '?');
    std::vector<BYTE> lead(info.LeadByte, info.LeadByte + MAX_LEADBYTES);
    std::vector<BYTE> expected = c.leadBytes;
    expected.resize(MAX_LEADBYTES, 0);
    EXPECT_EQ(lead, expected);
  }
  EXPECT_FALSE(GetCPInfo(1252, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(CodePages, AnsiPageFollowsTheMachine) {
  machine.SetCodePages(932);
  CPINFO info;
  ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
  EXPECT_EQ(info.MaxCharSize, 2u);
  EXPECT_EQ(ToWide(CP_ACP, "\x82\xA0"), u"\u3042");
  EXPECT_EQ(ToBytes(CP_ACP, u"\u3042"), "\x82\xA0");
}

TEST_F(CodePages, Cp1252AgreesWithIconv) {
  const std::string undefined = "\x81\x8D\x8F\x90\x9D";
  std::string defined;
  for (int b = 0; b < 256; ++b)
    if (undefined.find(static_cast<char>(b)) == std::string::npos) defined += static_cast<char>(b);
  const qtest::TempDir dir("cp1252");
  std::string expected = RunCommand("iconv -f CP1252 -t UTF-16LE " + qtest::Quote(dir.Write("defined", defined)));
  std::u16string ours = ToWide(1252, defined);
  EXPECT_EQ(Hex(ours.data(), ours.size() * 2), Hex(expected.data(), expected.size()));

  // The undefined bytes stand for the C1 controls of the same value.
  EXPECT_EQ(ToWide(1252, undefined), u"\u0081\u008D\u008F\u0090\u009D");

  // Every byte comes back unchanged.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  BOOL used = TRUE;
  EXPECT_EQ(ToBytes(1252, ToWide(1252, all), nullptr, &used), all);
  EXPECT_FALSE(used);
}

TEST_F(CodePages, Cp932DecodesAsPythonAndRoundTrips) {
  struct Case {
    std::string hex;
    std::string backHex;  // what the units encode to; empty: the input itself, "-": not checked
  };
  const std::vector<Case> cases = {
      {"48656c6c6f", ""}, {"5c", ""},    {"7e", ""},
      {"815f", ""},       {"8160", ""},  {"82a0", ""},
      {"8740", ""},       {"fa40", ""},  {"82b182f182c982bf82cd", ""},  // a word in hiragana
      {"b1b2dedf", ""},                                                 // half-width katakana
      {"f040f9fc", ""},                                                 // user-defined area
      {"80a0fdfeff", ""},                                               // single bytes outside the tables
      {"ed40", "fa5c"},                                                 // the duplicate encodes as the later extension
      {"8540", "-"},                      // undefined pair: the lead byte alone is replaced
      {"8120", "-"},                      // lead byte before a byte that cannot trail
      {"41817f", "-"},    {"4181", "-"},  // cut pair
  };
  std::vector<std::string> inputs;
  for (const Case& c : cases) inputs.push_back(c.hex);
  std::vector<std::string> python = Python("b.decode(\"cp932\", \"replace\").encode(\"utf-16-le\")", inputs);
  ASSERT_EQ(python.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].hex);
    std::u16string units = ToWide(932, Unhex(cases[i].hex));
    EXPECT_EQ(Hex(units.data(), units.size() * 2), python[i]);
    if (cases[i].backHex == "-") continue;
    BOOL used = TRUE;
    std::string back = ToBytes(932, units, nullptr, &used);
    EXPECT_EQ(Hex(back.data(), back.size()), cases[i].backHex.empty() ? cases[i].hex : cases[i].backHex);
    EXPECT_FALSE(used);
  }
}

TEST_F(CodePages, Cp932EncodesAsPythonWithoutLookAlikes) {
  // Characters with a look-alike in the page (yen, overline, em dash) become the
  // default character, as do characters the page lacks.
  const std::vector<std::u16string> texts = {u"abc\u00A5",    u"\u203E\u2014",       u"\uFF3C\uFF5E",
                                             u"\u20AC\u00E9", u"\u65E5\u672C\u8A9E", u"\uFF71"};
  std::vector<std::string> inputs;
  for (const auto& t : texts) inputs.push_back(Hex(t.data(), t.size() * 2));
  std::vector<std::string> python = Python("b.decode(\"utf-16-le\").encode(\"cp932\", \"replace\")", inputs);
  ASSERT_EQ(python.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(inputs[i]);
    std::string ours = ToBytes(932, texts[i]);
    EXPECT_EQ(Hex(ours.data(), ours.size()), python[i]);
  }
  // Python maps the wave dash to the full-width tilde's bytes; without look-alikes it has none.
  EXPECT_EQ(ToBytes(932, u"\u301C"), "?");
}

TEST_F(CodePages, Utf8DecodesAsPythonWithReplacement) {
  const std::vector<std::string> inputs = {"41c3a9e282ac", "f09f9880", "efbbbf41", "e080",   "eda080", "f4908080",
                                           "c0",           "c1bf",     "f5",       "80bf",   "e282",   "41c3",
                                           "fe",           "ff",       "e2822141", "f09f98", "c2a0"};
  std::vector<std::string> python =
      Python("b.decode(\"utf-8\", \"replace\").encode(\"utf-16-le\", \"surrogatepass\")", inputs);
  ASSERT_EQ(python.size(), inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(inputs[i]);
    std::u16string units = ToWide(CP_UTF8, Unhex(inputs[i]));
    EXPECT_EQ(Hex(units.data(), units.size() * 2), python[i]);
  }
}

TEST_F(CodePages, Utf8EncodesPairsAndReplacesLoneSurrogates) {
  struct Case {
    std::u16string units;
    std::string bytes;
  };
  const Case cases[] = {
      {u"A\u00E9\u20AC", "A\xC3\xA9\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(1, 0xD800), "\xEF\xBF\xBD"},
      {std::u16string(1, 0xDC00) + u"A",
       "\xEF\xBF\xBD"
       "A"},
      {std::u16string{0xD83D, u'A'},
       "\xEF\xBF\xBD"
       "A"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToBytes(CP_UTF8, c.units), c.bytes);
}

TEST_F(CodePages, DefaultCharacterAndUsedFlag) {
  struct Case {
    UINT codePage;
    std::u16string units;
    const char* defaultChar;
    std::string bytes;
    BOOL used;
  };
  const Case cases[] = {
      {1252, u"a\u20ACb", nullptr,
       "a\x80"
       "b",
       FALSE},
      {1252, u"a\u4E00b", nullptr, "a?b", TRUE},
      {1252, u"a\u4E00b", "*", "a*b", TRUE},
      {1252, std::u16string(1, 0xD800), nullptr, "?", TRUE},
      {932, u"\u3042\u00E9", nullptr, "\x82\xA0?", TRUE},
      {932, u"\u00E9", "\x81\x48", "\x81\x48", TRUE},  // a double-byte default character
      {932, u"\u00E9", "\x81", "\x81", TRUE},          // a lead byte alone stays one byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    BOOL used = 7;
    EXPECT_EQ(ToBytes(c.codePage, c.units, c.defaultChar, &used), c.bytes);
    EXPECT_EQ(used, c.used);
  }
}

TEST_F(CodePages, ArgumentErrors) {
  char bytes[8];
  char16_t units[8];
  BOOL used;
  struct Case {
    const char* name;
    std::function<int()> call;
    DWORD error;
  };
  const std::vector<Case> cases = {
      {"mb flags", [&] { return MultiByteToWideChar(1252, 1, "a", 1, units, 8); }, ERROR_INVALID_PARAMETER},
      {"mb zero length", [&] { return MultiByteToWideChar(1252, 0, "a", 0, units, 8); }, ERROR_INVALID_PARAMETER},
      {"mb length -2", [&] { return MultiByteToWideChar(1252, 0, "a", -2, units, 8); }, ERROR_INVALID_PARAMETER},
      {"mb null source", [&] { return MultiByteToWideChar(1252, 0, nullptr, 1, units, 8); }, ERROR_INVALID_PARAMETER},
      {"mb null buffer", [&] { return MultiByteToWideChar(1252, 0, "a", 1, nullptr, 8); }, ERROR_INVALID_PARAMETER},
      {"mb page 1200", [&] { return MultiByteToWideChar(1200, 0, "a", 1, units, 8); }, ERROR_INVALID_PARAMETER},
      {"mb page 65000", [&] { return MultiByteToWideChar(65000, 0, "a", 1, units, 8); }, ERROR_INVALID_PARAMETER},
      {"mb short buffer", [&] { return MultiByteToWideChar(1252, 0, "abc", 3, units, 2); }, ERROR_INSUFFICIENT_BUFFER},
      {"wc flags", [&] { return WideCharToMultiByte(1252, 1, u"a", 1, bytes, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wc zero length", [&] { return WideCharToMultiByte(1252, 0, u"a", 0, bytes, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wc null source", [&] { return WideCharToMultiByte(1252, 0, nullptr, 1, bytes, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wc page 65502", [&] { return WideCharToMultiByte(65502, 0, u"a", 1, bytes, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wc utf-8 default", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 8, "?", nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wc utf-8 used flag", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 8, nullptr, &used); },
       ERROR_INVALID_PARAMETER},
      {"wc utf-7 default", [&] { return WideCharToMultiByte(CP_UTF7, 0, u"a", 1, bytes, 8, "?", nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wc short buffer", [&] { return WideCharToMultiByte(932, 0, u"\u3042", 1, bytes, 1, nullptr, nullptr); },
       ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(bytes, 'X', sizeof bytes);
    std::memset(units, 'X', sizeof units);
    SetLastError(0);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(GetLastError(), c.error);
    // Nothing is written on failure.
    EXPECT_EQ(bytes[0], 'X');
    EXPECT_EQ(units[0], 0x5858);
  }
}

TEST_F(CodePages, LengthMinusOneCountsTheTerminatingZero) {
  char16_t units[8];
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "ab\xE9", -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "ab\xE9", -1, units, 8), 4);
  EXPECT_EQ(std::u16string(units, 4), std::u16string(u"ab\u00E9\0", 4));
  char bytes[8];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9", -1, nullptr, 0, nullptr, nullptr), 3);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9", -1, bytes, 8, nullptr, nullptr), 3);
  EXPECT_EQ(std::string(bytes, 3), std::string("\xC3\xA9\0", 3));
}

}  // namespace

}  // namespace codepages_test
