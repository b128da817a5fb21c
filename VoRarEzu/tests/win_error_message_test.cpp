/*
 * Tests the Windows error message functions: SystemError, FormatWindowsError with its wide form,
 * and GetWindowsErrorText. They pin the "Windows error N: text" head, the unknown-code text, and
 * the built-in texts used when the system lookup fails. They also cover the trimming of trailing
 * line ends, non-ASCII system text in the ANSI page, behaviour when an allocation fails, and the
 * assertion raised when FormatMessageA is missing. Each test sets up its own machine before
 * calling the functions under test.
 */
#include <gtest/gtest.h>

#include <string>

#include "VoRarEzu/containers/nocrt_alloc.h"
#include "VoRarEzu/exceptions.h"
#include "VoRarEzu/win_error_message.h"
#include "winplat/modules.h"
#include "winplat/testing.h"

namespace win_error_message_test {

namespace {

using winplat::testing::FreshMachine;

// The codes with a built-in text, each also in the layer's system table.
const DWORD kBuiltinCodes[] = {1,     2,     3,     4,     5,     6,     8,     14,    86,    2221,  2226,
                               2245,  2351,  10004, 10009, 10013, 10014, 10022, 10024, 10035, 10036, 10037,
                               10048, 10049, 10050, 10052, 10053, 10054, 10057, 10058, 10060, 10061, 11001};

// The helpers copy by data and length, so comparisons see every unit up to Length() and do not
// depend on a terminating zero.
std::string Narrow(const CodePageText& text) { return std::string(text.Data(), text.Length()); }
std::string Narrow(const NoCrtString& text) { return std::string(text.c_str(), text.size()); }
WString Wide(const Utf16Text& text) { return WString(text.Data(), text.Length()); }
WString Widen(const std::string& ascii) { return WString(ascii.begin(), ascii.end()); }

// The system texts end in CR LF; the helper checks for that and strips exactly those two
// characters, giving the form GetWindowsErrorText returns.
std::string WithoutLineEnd(std::string text) {
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  return text.substr(0, text.size() - 2);
}

TEST(WindowsErrorText, SystemErrorOfAFailedCall) {
  FreshMachine machine;
  // GetACP() puts the call name in the machine's ANSI page.
  SystemError error(CodePageText("CreateFileW", kTextAll, GetACP()), ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(error.what(), "CreateFileW failed: Windows error 2: The system cannot find the file specified.");
  EXPECT_EQ(error.ErrorCode(), 2u);
  EXPECT_EQ(Wide(error.WideText()), u"CreateFileW failed: Windows error 2: The system cannot find the file specified.");
}

TEST(WindowsErrorText, HeadsAndTheUnknownCodeForm) {
  FreshMachine machine;
  // Codes up to 99999 print in decimal in the head, and larger ones as 0x followed by eight
  // lower-case hex digits, so 100000 gives 0x000186a0. The unknown-code text always repeats the
  // code in decimal, for example 3221225477 for 0xc0000005.
  struct Case {
    DWORD code;
    std::string text;
  } cases[] = {
      {5, "Windows error 5: Access is denied."},
      {0, "Windows error 0: Error errorCode 0 received."},
      {1804, "Windows error 1804: Error errorCode 1804 received."},
      {99999, "Windows error 99999: Error errorCode 99999 received."},
      {100000, "Windows error 0x000186a0: Error errorCode 100000 received."},
      {0xC0000005u, "Windows error 0xc0000005: Error errorCode 3221225477 received."},
      {0xFFFFFFFFu, "Windows error 0xffffffff: Error errorCode 4294967295 received."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Narrow(FormatWindowsError(c.code)), c.text) << c.code;
    // On a fresh machine the narrow form is in page 1252.
    EXPECT_EQ(FormatWindowsError(c.code).CodePage(), 1252u) << c.code;
    EXPECT_EQ(Wide(FormatWindowsErrorW(c.code)), Widen(c.text)) << c.code;
    EXPECT_STREQ(SystemError(c.code).what(), c.text.c_str()) << c.code;
  }
  // From a call name, the unknown code's form repeats the code.
  EXPECT_STREQ(SystemError(CodePageText("connect()", kTextAll, 1252), 1804).what(),
               "connect() failed: Windows error 1804: Error errorCode 1804 received.");
}

TEST(WindowsErrorText, BuiltinTextsWhenTheSystemHasNone) {
  FreshMachine machine;
  for (DWORD code : kBuiltinCodes) {
    const std::string system = WithoutLineEnd(winplat::testing::SystemText(code));
    EXPECT_EQ(Narrow(GetWindowsErrorText(code)), system) << code;
    // Even with FormatMessageA made to fail with ERROR_MR_MID_NOT_FOUND, the built-in text must
    // equal what the system gives.
    winplat::Faults().Add("FormatMessageA", ERROR_MR_MID_NOT_FOUND, 1);
    EXPECT_EQ(Narrow(GetWindowsErrorText(code)), system) << code;
  }
  winplat::Faults().Add("FormatMessageA", ERROR_NOT_ENOUGH_MEMORY);
  // With FormatMessageA failing for lack of memory, the built-in texts are returned exactly as
  // written, and a code without one, 7, gets the unknown-code form.
  EXPECT_EQ(Narrow(GetWindowsErrorText(10024)), "A non-blocking socket operation could not be completed immediately.");
  EXPECT_EQ(Narrow(GetWindowsErrorText(10048)),
            "Only one usage of each socket address (protocol/network address/port is normally permitted.");
  EXPECT_EQ(Narrow(GetWindowsErrorText(7)), "Error errorCode 7 received.");
}

TEST(WindowsErrorText, LineEndsOfTheSystemTextAreDropped) {
  FreshMachine machine;
  struct Case {
    DWORD code;
    std::string system;
    std::string text;
  } cases[] = {
      {5000, "Two line ends.\r\n\r\n", "Two line ends."},
      {5001, "Mixed ends.\n\r\r\n", "Mixed ends."},
      {5002, "Inner line.\r\nLast line.\r\n", "Inner line.\r\nLast line."},
      {5003, "\r\n", ""},
  };
  for (const Case& c : cases) {
    winplat::testing::AddSystemText(c.code, c.system);
    EXPECT_EQ(Narrow(GetWindowsErrorText(c.code)), c.text) << c.code;
  }
  // A system text of line ends only leaves the head alone.
  EXPECT_EQ(Narrow(FormatWindowsError(5003)), "Windows error 5003");
  EXPECT_EQ(Wide(FormatWindowsErrorW(5003)), u"Windows error 5003");
}

TEST(WindowsErrorText, NonAsciiSystemTextInTheAnsiCodePage) {
  FreshMachine machine;
  // The byte 0xC4 passes through unchanged in the narrow form and becomes U+00C4 in the wide form.
  winplat::testing::AddSystemText(5010, "Zugriff verweigert: \xC4nderung.\r\n");
  EXPECT_EQ(Narrow(FormatWindowsError(5010)), "Windows error 5010: Zugriff verweigert: \xC4nderung.");
  EXPECT_EQ(Wide(FormatWindowsErrorW(5010)), u"Windows error 5010: Zugriff verweigert: \u00C4nderung.");
}

TEST(WindowsErrorText, AllocationFailureGivesTheHeadAlone) {
  FreshMachine machine;
  // Setting the last error beforehand shows that a failed allocation leaves the thread's last
  // error as it was.
  SetLastError(1234);
  NoCrtFailAllocations(1);
  NoCrtString text = GetWindowsErrorText(ERROR_ACCESS_DENIED);
  NoCrtFailAllocations(0);
  EXPECT_NE(text.af_, 0u);
  EXPECT_EQ(GetLastError(), 1234u);

  NoCrtFailAllocations(1);
  // When the allocation fails, FormatWindowsError falls back to the head alone.
  CodePageText message = FormatWindowsError(ERROR_ACCESS_DENIED);
  NoCrtFailAllocations(0);
  EXPECT_EQ(Narrow(message), "Windows error 5");
}

TEST(WindowsErrorTextDeathTest, MissingFormatMessageAsserts) {
  // The threadsafe style runs the death statement in a freshly started copy of the test program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  winplat::testing::DyingMachine machine;
  // With FormatMessageA registered as null, GetWindowsErrorText asserts and exits with code 5,
  // writing the source name, the line and the failed condition.
  EXPECT_EXIT(
      {
        winplat::RegisterModule("kernel32.dll", {{"FormatMessageA", nullptr}});
        GetWindowsErrorText(2);
      },
      ::testing::ExitedWithCode(5), "source file 'VoRarEzu.WinErrorMessage', line 154:\r\nformatMessage\r\n");
}

}  // namespace

}  // namespace win_error_message_test
