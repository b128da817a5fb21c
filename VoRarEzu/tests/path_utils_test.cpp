// Path and file-name utilities, as tables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "VoRarEzu/path_utils.h"
#include "VoRarEzu/text/text_convert.h"
#include "testing/hex.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/machine.h"
#include "winplat/testing.h"

namespace path_utils_test {

namespace {

// Each test starts on a fresh machine; A tags bytes with the current ANSI code page, so it follows
// SetCodePages.
class PathUtils : public ::testing::Test {
 protected:
  CodePageText A(const std::string& bytes) { return CodePageText(bytes.data(), bytes.size(), GetACP()); }
  static std::string S(const BasicText<char>& text) { return text.Str(); }

  winplat::testing::FreshMachine m_machine;
};

struct JoinCase {
  const char* first;
  const char* second;
  const char* joined;
};
// Joining leaves exactly one separator between the parts whatever each side brings, and an empty
// side leaves the other unchanged.
const JoinCase kJoins[] = {
    {"C:\\dir", "file", "C:\\dir\\file"},
    {"C:\\dir\\", "\\file", "C:\\dir\\file"},
    {"C:\\dir\\", "file", "C:\\dir\\file"},
    {"C:\\dir", "\\file", "C:\\dir\\file"},
    {"", "file", "file"},
    {"C:\\dir", "", "C:\\dir"},
    {"", "", ""},
};

TEST_F(PathUtils, JoinPathInEveryForm) {
  for (const JoinCase& c : kJoins) {
    // The second part is UTF-8, yet the result keeps the first part's code page, 1252.
    CodePageText joined = JoinPath(A(c.first), CodePageText(c.second, kTextAll, 65001), '\\');
    EXPECT_EQ(S(joined), c.joined) << c.first << " + " << c.second;
    EXPECT_EQ(joined.GetCodePage(), 1252u);
    EXPECT_EQ(S(JoinPath(Utf8Text(c.first), Utf8Text(c.second), '\\')), c.joined);
    Utf16Text wide = JoinPath(Utf16Text(MakeUtf16Text(A(c.first))), MakeUtf16Text(A(c.second)), u'\\');
    EXPECT_EQ(wide.Str(), MakeUtf16Text(A(c.joined)).Str()) << c.first << " + " << c.second;
  }
  EXPECT_EQ(S(JoinPathPair(std::make_pair(A("C:\\dir"), A("file")), '\\')), "C:\\dir\\file");
}

TEST_F(PathUtils, DoubleByteTrailIsNoSeparator) {
  m_machine.SetCodePages(932);
  // 0x95 0x5C is one character whose second byte is the backslash.
  struct Case {
    std::string first, second, joined;
  } cases[] = {
      {"C:\\\x95\x5C", "x", "C:\\\x95\x5C\\x"},
      {"C:\\\x95\x5C", "\\x", "C:\\\x95\x5C\\x"},
      {"C:\\\x95\x5C\\", "\\x", "C:\\\x95\x5C\\x"},
  };
  // Under 932 the 0x5C trail byte belongs to the double-byte character, so the join still adds a
  // separator, while a real trailing backslash is still merged with a leading one.
  for (const Case& c : cases) EXPECT_EQ(S(JoinPath(A(c.first), A(c.second), '\\')), c.joined);
  // Such a byte before the closing quote is no backslash to double.
  EXPECT_EQ(S(QuoteArgument(A("C:\\My Dir\\\x95\x5C"))), "\"C:\\My Dir\\\x95\x5C\"");
  // Here the final byte is a real backslash, so it is doubled before the closing quote.
  EXPECT_EQ(S(QuoteArgument(A("C:\\My Dir\\\x95\x5C\\"))), "\"C:\\My Dir\\\x95\x5C\\\\\"");
  auto parts = SplitPath(A("C:\\dir\\\x95\x5C"), '\\');
  EXPECT_EQ(S(parts.first), "C:\\dir");
  EXPECT_EQ(S(parts.second), "\x95\x5C");
  EXPECT_EQ(parts.first.GetCodePage(), 932u);
}

// SplitPath ignores trailing separators and splits at the last one that remains. DirectoryPart
// cuts at the last separator and drops it, unless it follows a drive or starts the path: "C:\file"
// gives "C:\" and "\file" gives "\".
TEST_F(PathUtils, SplitPathAndDirectoryPart) {
  struct Case {
    const char* path;
    const char* head;
    const char* tail;
    const char* directory;
  } cases[] = {
      {"C:\\dir\\file", "C:\\dir", "file", "C:\\dir"},
      {"C:\\dir\\", "C:", "dir", "C:\\dir"},
      {"C:\\dir\\\\", "C:", "dir", "C:\\dir\\"},
      {"file", "file", "", ""},
      {"\\file", "", "file", "\\"},
      {"C:\\file", "C:", "file", "C:\\"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    auto narrow = SplitPath(A(c.path), '\\');
    EXPECT_EQ(S(narrow.first), c.head) << c.path;
    EXPECT_EQ(S(narrow.second), c.tail) << c.path;
    auto utf8 = SplitPath(Utf8Text(c.path), '\\');
    EXPECT_EQ(S(utf8.first), c.head) << c.path;
    auto wide = SplitPath(MakeUtf16Text(A(c.path)), u'\\');
    EXPECT_EQ(wide.second.Str(), MakeUtf16Text(A(c.tail)).Str()) << c.path;
    EXPECT_EQ(S(DirectoryPart(A(c.path))), c.directory) << c.path;
    EXPECT_EQ(DirectoryPart(MakeUtf16Text(A(c.path))).Str(), MakeUtf16Text(A(c.directory)).Str()) << c.path;
  }
}

// A word is quoted only when it holds a space or a double quote; a tab alone does not trigger
// quoting, and an empty word stays empty. Backslashes before a quote, or before the closing quote,
// are doubled, while other backslashes stay single.
TEST_F(PathUtils, QuoteArgument) {
  struct Case {
    const char* word;
    const char* quoted;
  } cases[] = {
      {"plain", "plain"},
      {"two words", "\"two words\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"tab\there", "tab\there"},
      {"C:\\dir\\", "C:\\dir\\"},
      {"C:\\My Dir\\", "\"C:\\My Dir\\\\\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"a\\\\b c", "\"a\\\\b c\""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(S(QuoteArgument(A(c.word))), c.quoted) << c.word;
    EXPECT_EQ(QuoteArgument(MakeUtf16Text(A(c.word))).Str(), MakeUtf16Text(A(c.quoted)).Str()) << c.word;
  }
}

// Python's list2cmdline writes the C run-time's quoting; for words with a blank it
// must agree with ours byte for byte.
TEST_F(PathUtils, QuotedWordsAgreeWithPython) {
  const char* words[] = {"two words", "say \"hi\"", "C:\\My Dir\\", "a\\\\b c", "x\\\\\\\" y", "end \\\\"};
  for (const char* word : words) {
    // The word travels as hex and is decoded as Latin-1, so its bytes reach list2cmdline unchanged
    // through the shell.
    std::string command =
        "/usr/bin/python3 -c 'import subprocess,sys; sys.stdout.write(subprocess.list2cmdline("
        "[bytes.fromhex(sys.argv[1]).decode(\"latin-1\")]))' " +
        qtest::Hex(std::string(word));
    std::string python = winplat::testing::RunCommand(command);
    EXPECT_EQ(S(QuoteArgument(A(word))), python) << word;
  }
}

TEST_F(PathUtils, SplitAndJoinLists) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> parts;
    std::u16string joined;
  } cases[] = {
      {u"", {}, u""},
      {u"a", {u"a"}, u"a"},
      {u"a;;b", {u"a", u"", u"b"}, u"a;;b"},
      {u"a;b;", {u"a", u"b"}, u"a;b"},
      {u";a", {u"", u"a"}, u";a"},
  };
  for (const Case& c : cases) {
    // Empty parts are kept except a trailing one, so "a;b;" joins back as "a;b".
    std::vector<Utf16Text> parts = SplitList(Utf16Text(c.text), u';');
    ASSERT_EQ(parts.size(), c.parts.size());
    for (size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(parts[i].Str(), c.parts[i]);
    EXPECT_EQ(JoinList(parts, u';').Str(), c.joined);
  }
}

TEST_F(PathUtils, FullPathAndModulePathComeBackWhole) {
  // The working directory is switched to a temporary one and restored afterwards; a 300-character
  // name must come back whole in both forms.
  std::filesystem::path old = std::filesystem::current_path();
  const qtest::TempDir dir("cwd");
  std::filesystem::current_path(dir.Path());
  const std::string here = dir.AnsiPath() + "\\";
  EXPECT_EQ(S(GetFullPath(A("x"))), here + "x");
  EXPECT_EQ(GetFullPath(Utf16Text(u"x")).Str(), MakeUtf16Text(A(here + "x")).Str());
  std::string longName(300, 'n');
  EXPECT_EQ(S(GetFullPath(A(longName))), here + longName);
  EXPECT_EQ(GetFullPath(MakeUtf16Text(A(longName))).Length(), here.size() + longName.size());
  std::filesystem::current_path(old);

  std::string module = "C:\\" + std::string(596, 'm') + ".exe";
  // The module path is read from WINPLAT_MODULE_PATH here, and its 603 characters must come back
  // whole; an unknown module handle gives empty text.
  setenv("WINPLAT_MODULE_PATH", module.c_str(), 1);
  EXPECT_EQ(S(GetModuleFilePath<CodePageText>(nullptr)), module);
  EXPECT_EQ(GetModuleFilePath<Utf16Text>(nullptr).Str(), MakeUtf16Text(A(module)).Str());
  unsetenv("WINPLAT_MODULE_PATH");
  EXPECT_EQ(GetModuleFilePath<Utf16Text>(reinterpret_cast<HMODULE>(0x1234)).Length(), 0u);
}

}  // namespace

}  // namespace path_utils_test
