// Broken checks end the process through the assertion handler: exit status 5 (the low
// 8 bits of 0x8805) and the exact message on standard error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "VoRarEzu/assertion.h"
#include "VoRarEzu/containers/datavect.h"
#include "VoRarEzu/containers/nocrt_sorted_list.h"
#include "VoRarEzu/containers/nocrt_string.h"
#include "VoRarEzu/containers/nocrt_vector.h"
#include "winplat/testing.h"

namespace assertion_test {

namespace {

// The module path the fixture puts in WINPLAT_MODULE_PATH and expects to see in each message.
const char* const kModule = "C:\\Program Files\\Quarvel\\KeypairGenerator.exe";

// The message box text, with the process id left out as "<pid>".
std::string Expected(const std::string& module, const char* source, int line, const char* expression) {
  // Lines inside the text are split by carriage return and line feed. The pid is written as <pid>
  // so the text can be compared with the output of Normalised.
  return "Assertion failed in module '" + module + "', PID <pid>, source file '" + source + "', line " +
         std::to_string(line) + ":\r\n" + expression + "\r\nThe asserting thread will be terminated.";
}

// What the message box writes to standard error ("caption: text"), the child's pid
// replaced by "<pid>".
std::string Normalised(const std::string& stderrText) {
  std::string text = stderrText;
  const std::string mark = "PID ";
  // Only the first "PID " is handled. If no digits follow, or the digits are this process's own
  // id, the text is returned unchanged so the comparison fails. Otherwise the digits are replaced,
  // e.g. "PID 4711," becomes "PID <pid>,".
  size_t at = text.find(mark);
  if (at == std::string::npos) return text;
  at += mark.size();
  size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end == at || text.substr(at, end - at) == std::to_string(getpid())) return text;  // no pid, or the parent's
  return text.replace(at, end - at, "<pid>");
}

::testing::Matcher<const std::string&> ShowsExactly(const std::string& expected) {
  // The whole standard-error text must match, including the "Assertion failed: " caption and
  // exactly one newline at the end.
  return ::testing::ResultOf(Normalised, ::testing::Eq("Assertion failed: " + expected + "\n"));
}

// One broken check: the source name, line and expression the message must show, and the call that
// breaks the check inside the dying child.
struct Case {
  const char* name;
  const char* source;
  int line;
  const char* expression;
  std::function<void()> breakIt;
};

// NoCrtFailAllocations(1) is called just before Reserve(16) so that this reservation fails and the
// vector comes back in its failed state, which the first cases then touch.
datavect<uint8_t> FailedBytes() {
  datavect<uint8_t> v;
  NoCrtFailAllocations(1);
  v.Reserve(16);
  return v;
}

struct Item {
  int key;
};
struct ItemOrder {
  // The keys are small, so the subtraction gives the needed sign without overflow.
  static int Compare(const Item& a, const Item& b) { return a.key - b.key; }
};

// The first Insert runs under the failing allocation and leaves the list failed; the second Insert
// then trips the !af_ check.
void BreakSortedList() {
  using List = NoCrtSortedList<Item, ItemOrder>;
  static Item items[2] = {{1}, {2}};
  static List::Holder holders[2] = {{1, &items[0]}, {2, &items[1]}};
  List list;
  int result = 0;
  NoCrtFailAllocations(1);
  list.Insert(result, &holders[0]);  // result 4
  list.Insert(result, &holders[1]);
}

class Assertion : public ::testing::Test {
 protected:
  // The variable sets the module named in the message. TearDown removes it so later tests see no
  // leftover value.
  void SetUp() override { setenv("WINPLAT_MODULE_PATH", kModule, 1); }
  void TearDown() override { unsetenv("WINPLAT_MODULE_PATH"); }
  winplat::testing::DyingMachine machine;
};

TEST_F(Assertion, BrokenChecksEndTheProcessWithTheirText) {
  const Case cases[] = {
      {"Size on a failed vector", "VoRarEzu\\datavect", 326, "!af_", [] { (void)FailedBytes().Size(); }},
      {"Resize(5) on a failed vector", "VoRarEzu\\datavect", 111, "!af_", [] { FailedBytes().Resize(5); }},
      {"PushBack on a failed vector", "VoRarEzu\\datavect", 221, "!af_", [] { FailedBytes().PushBack(1); }},
      {"PopBack on an empty vector", "VoRarEzu\\datavect", 217, "!af_ && s_", [] { datavect<uint8_t>().PopBack(); }},
      {"byte index out of range", "VoRarEzu\\datavect", 332, "!af_ && i<s_", [] { (void)datavect<uint8_t>(2).At(2); }},
      {"unit index out of range", "VoRarEzu\\datavect", 334, "!af_ && i<s_", [] { (void)datavect<char16_t>(1)[1]; }},
      {"pointer index out of range", "VoRarEzu\\datavect", 335, "!af_ && i<s_", [] { (void)datavect<void*>().At(0); }},
      {"insert outside the array", "VoRarEzu\\datavect", 243, "(where >= p_) && (where <= p_ + s_)",
       [] {
         datavect<uint8_t> v(2);
         v.Insert(v.data() + 3, 1u, uint8_t{0});
       }},
      {"erase range reversed", "VoRarEzu\\datavect", 284, "(p2 >= p1) && (p2 <= p_ + s_)",
       [] {
         datavect<uint8_t> v(4);
         v.Erase(v.data() + 2, v.data() + 1);
       }},
      {"string index out of range", "VoRarEzu\\NoCrtString", 146, "!af_ && i<length()",
       [] { (void)NoCrtString("abc")[3]; }},
      {"append from beyond the end", "VoRarEzu\\NoCrtString", 34, "off <= str.size()",
       [] { NoCrtString("x").Append(NoCrtString("abc"), 4, 0); }},
      {"append of a failed string", "VoRarEzu\\NoCrtString", 33, "!af_ && !str.af_",
       [] {
         NoCrtFailAllocations(1);
         NoCrtString failed("abc");
         NoCrtString("x").Append(failed);
       }},
      {"NoCrtVector At after a failure", "VoRarEzu\\NoCrtVector", 323, "!af_",
       [] {
         NoCrtVector<char16_t> v;
         v.PushBack(1);
         v.PushBack(2);
         NoCrtFailAllocations(1);
         v.PushBack(3);
         (void)v.At(0);
       }},
      {"sorted insert after a failure", "VoRarEzu\\NoCrtSortedList", 284, "!af_", BreakSortedList},
  };
  // Each case runs in its own child under EXPECT_EXIT, so one check ending its process does not
  // stop the others; the case name is printed when a case fails.
  for (const Case& c : cases) {
    EXPECT_EXIT(c.breakIt(), ::testing::ExitedWithCode(5),
                ShowsExactly(Expected(kModule, c.source, c.line, c.expression)))
        << c.name;
  }

  // The transcript keeps the message box and the whole exit code of each.
  const std::string transcript = machine.TranscriptFile();
  // Each match moves the search on by one unit so it is not counted twice. One box and one exit
  // record are expected per case.
  size_t boxes = 0, exits = 0;
  for (size_t at = 0; (at = transcript.find("MessageBox: Assertion failed | ", at)) != std::string::npos; ++at) ++boxes;
  for (size_t at = 0; (at = transcript.find("Exit: 0x00008805\n", at)) != std::string::npos; ++at) ++exits;
  EXPECT_EQ(boxes, std::size(cases));
  EXPECT_EQ(exits, std::size(cases));
  EXPECT_NE(transcript.find(" | 0x00000010\n"), std::string::npos);  // MB_ICONERROR
}

// The path is 3 + 120 + 21 = 144 characters. The message keeps its first 100: "C:\" and 97 d's.
TEST_F(Assertion, ModulePathIsCutTo100Characters) {
  const std::string longPath = "C:\\" + std::string(120, 'd') + "\\KeypairGenerator.exe";
  setenv("WINPLAT_MODULE_PATH", longPath.c_str(), 1);
  // AssertionFailed is called directly with the same site and expression as the first case, so
  // only the module part of the text differs.
  EXPECT_EXIT(AssertionFailed("!af_", "VoRarEzu\\datavect", 326), ::testing::ExitedWithCode(5),
              ShowsExactly(Expected(longPath.substr(0, 100), "VoRarEzu\\datavect", 326, "!af_")));
}

}  // namespace

}  // namespace assertion_test
