/*
 * Tests GetWindowsErrorTextA and GetWindowsErrorTextW, which return the bare error text as a
 * CodePageText in the machine's ANSI page and as a Utf16Text. The cases cover a system text, the
 * unknown-code form, a non-ASCII system text and a changed ANSI page.
 */
#include <gtest/gtest.h>

#include <string>

#include "VoRarEzu/containers/nocrt_alloc.h"
#include "VoRarEzu/win_error_text.h"
#include "winplat/testing.h"

namespace win_error_text_test {

namespace {

using winplat::testing::FreshMachine;

TEST(WindowsErrorTextObjects, NarrowAndWide) {
  FreshMachine machine;
  winplat::testing::AddSystemText(5010, "Zugriff \xC4nderung.\r\n");
  struct Case {
    DWORD code;
    std::string text;
    WString wide;
  } cases[] = {
      {2, "The system cannot find the file specified.", u"The system cannot find the file specified."},
      {1804, "Error errorCode 1804 received.", u"Error errorCode 1804 received."},
      {5010, "Zugriff \xC4nderung.", u"Zugriff \u00C4nderung."},
  };
  for (const Case& c : cases) {
    const CodePageText narrow = GetWindowsErrorTextA(c.code);
    EXPECT_EQ(narrow.CodePage(), 1252u);
    EXPECT_EQ(std::string(narrow.Data(), narrow.Length()), c.text);
    const Utf16Text wide = GetWindowsErrorTextW(c.code);
    EXPECT_EQ(WString(wide.Data(), wide.Length()), c.wide);
  }
}

TEST(WindowsErrorTextObjects, TheAnsiCodePageOfTheMachine) {
  FreshMachine machine;
  machine.SetCodePages(932);
  EXPECT_EQ(GetWindowsErrorTextA(5).CodePage(), 932u);
}

TEST(WindowsErrorTextObjects, EmptyWhenMemoryRunsOut) {
  FreshMachine machine;
  NoCrtFailAllocations(1);
  const CodePageText narrow = GetWindowsErrorTextA(2);
  NoCrtFailAllocations(0);
  // A single failed allocation yields an empty text in both forms rather than an exception.
  EXPECT_EQ(narrow.Length(), 0u);
  NoCrtFailAllocations(1);
  const Utf16Text wide = GetWindowsErrorTextW(2);
  NoCrtFailAllocations(0);
  EXPECT_EQ(wide.Length(), 0u);
}

}  // namespace

}  // namespace win_error_text_test
