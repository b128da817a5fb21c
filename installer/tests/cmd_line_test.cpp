// The command line: tokens from raw lines, lookups and their marks, the unused report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/cmd_line.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace cmd_line_test {

namespace {

// The default flags for Make: backslash escapes, doubled quotes and slash options.
constexpr int kInstallerFlags = CmdLine::kBackslashEscapes | CmdLine::kDoubledQuotes | CmdLine::kSlashOptions;

std::string Utf8(const Utf16Text& text) {
  std::string out;
  // ASCII code units are kept and every other one becomes '?', so the expected texts stay plain
  // ASCII.
  for (char16_t c : text.Str()) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Widens each byte to one code unit; only ASCII input keeps its meaning.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Every word, then every option in name order ("-name" or "-name=value").
std::vector<std::string> Tokens(CmdLine& line) {
  std::vector<std::string> out;
  Utf16Text word;
  // GetWord returns false past the last word, which ends the loop.
  for (unsigned i = 0; line.GetWord(i, word); ++i) out.push_back(Utf8(word));
  Utf16Text name, value;
  bool hasValue = false;
  for (bool more = line.FirstOption(name, hasValue, value); more; more = line.NextOption(name, hasValue, value))
    out.push_back("-" + Utf8(name) + (hasValue ? "=" + Utf8(value) : ""));
  return out;
}

CmdLine Make(const std::string& raw, int flags = kInstallerFlags) {
  std::u16string text = Wide(raw);
  return CmdLine(text.data(), flags);
}

// CheckAllUsed throws CmdLine::Err with one line for each unused token; this returns that text, or
// "" when nothing is left over.
std::string Unused(CmdLine& line, bool includeFirst = false) {
  try {
    line.CheckAllUsed(includeFirst);
  } catch (const CmdLine::Err& e) {
    return e.what();
  }
  return "";
}

// Options follow the words, sorted by name, and a repeated name is matched without case unless
// kCaseSensitive is set: "/FORCE", "-force" and "-Force=" give one option that keeps the first
// spelling and the last value, which is "-FORCE=". A lone "-" or "/" stays a word, "" gives no
// word, and "/x" is a word without kSlashOptions.
TEST(CmdLineTokens, RawLines) {
  winplat::testing::FreshMachine machine;
  struct Case {
    std::string raw;
    int flags;
    std::vector<std::string> tokens;
  } cases[] = {
      {R"(p -installDir="C:\Program Files\X" -acceptEULA)",
       kInstallerFlags,
       {"p", "-acceptEULA", R"(-installDir=C:\Program Files\X)"}},
      {R"("C:\Program Files\HalvernInstaller.exe" "-installDir=C:\Program Files\X")",
       kInstallerFlags,
       {R"(C:\Program Files\HalvernInstaller.exe)", R"(-installDir=C:\Program Files\X)"}},
      {R"(p -installDir=\\server\share\\x\y)", kInstallerFlags, {"p", R"(-installDir=\server\share\x\y)"}},
      {R"(p -a=\"x\")", kInstallerFlags, {"p", R"(-a="x")"}},
      {R"(p -a="x""y")", kInstallerFlags, {"p", R"(-a=x"y)"}},
      {R"(p -a="x""y")", CmdLine::kBackslashEscapes | CmdLine::kSlashOptions, {"p", "-a=xy"}},
      {R"(p - / "" x)", kInstallerFlags, {"p", "-", "/", "x"}},
      {R"(p a""b """" "x"""y)", kInstallerFlags, {"p", "ab", R"(")", R"(x"y)"}},
      {R"(p -installDir=C:\A -INSTALLDIR=C:\B)", kInstallerFlags, {"p", R"(-installDir=C:\B)"}},
      {R"(p "-installDir=C:\A\" -acceptEULA)", kInstallerFlags, {"p", R"(-installDir=C:\A" -acceptEULA)"}},
      {"p\t/FORCE\r\n-force  -Force=", kInstallerFlags, {"p", "-FORCE="}},
      {"p -Force -force", kInstallerFlags | CmdLine::kCaseSensitive, {"p", "-Force", "-force"}},
      {"p /x -y", CmdLine::kBackslashEscapes, {"p", "/x", "-y"}},
      {R"(p -a=x\\"y z")", kInstallerFlags, {"p", R"(-a=x\y z)"}},
      {R"(p -a=b=c -=v)", kInstallerFlags, {"p", "-=v", "-a=b=c"}},
      {"", kInstallerFlags, {}},
  };
  for (const Case& c : cases) {
    CmdLine line = Make(c.raw, c.flags);
    // The raw line is the failure message for each case.
    EXPECT_EQ(Tokens(line), c.tokens) << c.raw;
  }
}

TEST(CmdLineLookups, MarksPositionsAndExclusion) {
  winplat::testing::FreshMachine machine;
  CmdLine line = Make(R"(prog word -force=yes /Help -n=-12x -quiet)");
  CmdLine::Position pos;
  // A lookup that fails marks nothing: "-force=yes" is still listed as unused below.
  EXPECT_FALSE(line.HasOption("force", &pos, true));  // given with a value
  EXPECT_TRUE(line.IsHelpRequested());
  EXPECT_TRUE(line.HasOption("HELP", &pos));
  // "/Help" runs from offset 21 up to 26, the end not included: "prog word -force=yes " is 21
  // characters long and the token is 5.
  EXPECT_EQ(pos.start, 21);
  EXPECT_EQ(pos.end, 26);
  LONG number = 0;
  // The trailing "x" of "-12x" is ignored and -12 is read. With true as the last argument the
  // lookup marks the option used, so "-n" is missing from the report, while "-Help", found without
  // it, is listed.
  EXPECT_TRUE(line.GetOptionValue("n", number, nullptr, true));
  EXPECT_EQ(number, -12);
  CodePageText value(GetACP());
  // "-quiet" has no value, so asking for its value fails.
  EXPECT_FALSE(line.GetOptionValue("quiet", value));
  CodePageText command(GetACP());
  EXPECT_TRUE(line.GetCommand(command, nullptr, true));
  EXPECT_EQ(command.Str(), "prog");
  // Words are reported as options, options as parameters, and the slash option is shown with "-".
  // "prog" is left out because the first word is excluded by default.
  EXPECT_EQ(Unused(line),
            "Invalid command option: word.\nInvalid command parameter: -force=yes.\nInvalid command parameter: "
            "-Help.\nInvalid command parameter: -quiet.");

  // Exclusion: by a range that starts inside a token, or one that holds a token's start.
  EXPECT_EQ(line.ExcludeRange({7, 5}), 1);    // "word", the ends either way round
  // Offset 23 lies inside "/Help" (21..26), and 27, the start of "-n=-12x", lies in the range, so
  // two tokens go.
  EXPECT_EQ(line.ExcludeRange({23, 30}), 2);  // "/Help" from inside, "-n=-12x" by its start
  // An excluded token is neither found nor reported.
  EXPECT_FALSE(line.HasOption("help"));
  EXPECT_EQ(Unused(line), "Invalid command parameter: -force=yes.\nInvalid command parameter: -quiet.");
  Utf16Text name, text;
  bool hasValue = false;
  ASSERT_TRUE(line.FirstOption(name, hasValue, text, nullptr, true));
  EXPECT_EQ(Utf8(name), "force");
  EXPECT_FALSE(line.NextOption(name, hasValue, text));  // stops at the excluded "Help"
  EXPECT_FALSE(line.NextOption(name, hasValue, text));
  // This passes after GetCommand took "prog" above; in the line below, with no such call, it
  // throws.
  EXPECT_NO_THROW(line.CheckNoCommand());

  CmdLine other = Make("setup.exe -x");
  // With includeFirst set, the first word "setup.exe" is reported too.
  EXPECT_EQ(Unused(other, true), "Invalid command option: setup.exe.\nInvalid command parameter: -x.");
  try {
    other.CheckNoCommand();
    ADD_FAILURE() << "no throw";
  } catch (const CmdLine::Err& e) {
    EXPECT_STREQ(e.what(), "Invalid command: setup.exe.");
  }
}

// With kWipe the caller's buffer ends up as zeros while the tokens stay readable; without it the
// buffer is untouched.
TEST(CmdLineWipe, CallersLineZeroed) {
  winplat::testing::FreshMachine machine;
  std::u16string wide = u"p -password=secret";
  {
    CmdLine line(wide.data(), kInstallerFlags | CmdLine::kWipe);
    EXPECT_EQ(Tokens(line), (std::vector<std::string>{"p", "-password=secret"}));
  }
  // The wide buffer is checked after the line has gone out of scope.
  EXPECT_EQ(wide, std::u16string(wide.size(), u'\0'));
  std::string narrow = "p -k=v";
  CmdLine line(narrow.data(), kInstallerFlags | CmdLine::kWipe);
  // The narrow buffer is already zeroed right after construction, yet the tokens are still read
  // from the line.
  EXPECT_EQ(narrow, std::string(narrow.size(), '\0'));
  EXPECT_EQ(Tokens(line), (std::vector<std::string>{"p", "-k=v"}));
  std::string kept = "p -k=v";
  CmdLine plain(kept.data(), kInstallerFlags);
  EXPECT_EQ(kept, "p -k=v");
}

}  // namespace

}  // namespace cmd_line_test
