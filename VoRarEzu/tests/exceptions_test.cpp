/*
 * Checks the exception types that hold a message in one form and build the other on demand.
 * WException starts from UTF-16 text and narrows it into the machine's ANSI code page. AException
 * starts from bytes tagged with a code page and widens them from that page. Each test begins with
 * a FreshMachine, so the ANSI page is 1252 unless SetCodePages changes it. The tests pin when the
 * missing form is built and whether copies share it.
 */
#include <gtest/gtest.h>

#include <string>

#include "VoRarEzu/exceptions.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace exceptions_test {

namespace {

using winplat::testing::FreshMachine;

std::string Narrow(const CodePageText& text) { return std::string(text.Data(), text.Length()); }
WString Wide(const Utf16Text& text) { return WString(text.Data(), text.Length()); }

TEST(TException, WideMessageIsNarrowedOnceInTheAnsiCodePage) {
  FreshMachine machine;
  WException error(Utf16Text(u"Gr\u00FC\u00DFe \u20AC"));
  // The first what() call builds the narrow form; here each UTF-16 character maps to one byte of
  // code page 1252.
  const char* first = error.what();
  EXPECT_STREQ(first,
               "Gr\xFC\xDF"
               "e \x80");
  EXPECT_EQ(error.NarrowText().CodePage(), 1252u);
  EXPECT_EQ(Wide(error.WideText()), u"Gr\u00FC\u00DFe \u20AC");

  // A filled form is never made again: a mark put into it stays.
  const_cast<CodePageText&>(error.NarrowText()).AppendChars(1, '!');
  EXPECT_STREQ(error.what(),
               "Gr\xFC\xDF"
               "e \x80!");
  // A copy carries the converted form as it stands.
  WException copy(error);
  EXPECT_STREQ(copy.what(),
               "Gr\xFC\xDF"
               "e \x80!");
  // GetMessageText returns the stored narrow form together with its code page, so the mark shows
  // up here as well.
  CodePageText message = copy.GetMessageText();
  EXPECT_EQ(Narrow(message),
            "Gr\xFC\xDF"
            "e \x80!");
  EXPECT_EQ(message.CodePage(), 1252u);
}

// Copying before any what() call leaves neither object with a narrow form, so each converts its
// own wide text.
TEST(TException, CopyBeforeConversionConvertsOnItsOwn) {
  FreshMachine machine;
  WException original(Utf16Text(u"\u00E9t\u00E9"));
  WException copy(original);
  EXPECT_STREQ(copy.what(), "\xE9t\xE9");
  EXPECT_STREQ(original.what(), "\xE9t\xE9");
}

TEST(TException, NarrowMessageIsWidenedInItsOwnCodePage) {
  FreshMachine machine;
  struct Case {
    const char* name;
    CodePageText narrow;
    WString wide;
  } cases[] = {
      {"1252", CodePageText("caf\xE9", kTextAll, 1252), u"caf\u00E9"},
      {"932", CodePageText("\x82\xA0\x41", kTextAll, 932), u"\u3042A"},
      {"empty", CodePageText("", kTextAll, 1252), u""},
  };
  // Each case checks that the wide form is decoded in the page carried by the bytes rather than in
  // 1252, and that what() returns the bytes unchanged.
  for (const Case& c : cases) {
    AException error(c.narrow);
    EXPECT_EQ(Wide(error.WideText()), c.wide) << c.name;
    EXPECT_EQ(Wide(Utf16Text(error.WideText())), c.wide) << c.name;
    EXPECT_STREQ(error.what(), Narrow(c.narrow).c_str()) << c.name;
    EXPECT_EQ(error.GetMessageText().CodePage(), c.narrow.CodePage()) << c.name;
  }
}

TEST(TException, WideMessageUnderAnotherAnsiCodePage) {
  FreshMachine machine;
  // Under 932 a character that page lacks becomes '?', while one it holds takes two bytes.
  machine.SetCodePages(932);
  WException error(Utf16Text(u"\u3042\u00E9"));
  EXPECT_EQ(error.NarrowText().CodePage(), 932u);
  EXPECT_STREQ(error.what(), "\x82\xA0?");
}

TEST(TException, SystemErrorsAreWidePrimaryFromWideOrCodeAlone) {
  FreshMachine machine;
  SystemError fromWide(Utf16Text(u"CreateFileW"), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Wide(fromWide.WideText()),
            u"CreateFileW failed: Windows error 3: The system cannot find the path specified.");
  EXPECT_STREQ(fromWide.what(), "CreateFileW failed: Windows error 3: The system cannot find the path specified.");
  EXPECT_EQ(fromWide.ErrorCode(), 3u);

  try {
    // Given a code alone, the text drops the function part; catching by std::exception shows that
    // SystemError derives from it and keeps its code.
    throw SystemError(ERROR_ACCESS_DENIED);
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Windows error 5: Access is denied.");
    const auto* system = dynamic_cast<const SystemError*>(&e);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->ErrorCode(), 5u);
  }
}

TEST(TException, TextsFromTheMessageMakeTheMissingFormOnce) {
  FreshMachine machine;
  WException wide(Utf16Text(u"\u00E9t\u00E9"));
  // Building CodePageText from a WException makes the narrow form once, and NarrowText afterwards
  // holds that same text.
  CodePageText narrow(wide);
  EXPECT_EQ(Narrow(narrow), "\xE9t\xE9");
  EXPECT_EQ(narrow.CodePage(), 1252u);
  EXPECT_EQ(wide.NarrowText().Data(), std::string("\xE9t\xE9"));

  AException fromBytes(CodePageText("\x82\xA0", kTextAll, 932));
  EXPECT_EQ(Wide(Utf16Text(fromBytes)), u"\u3042");
  EXPECT_EQ(CodePageText(fromBytes).CodePage(), 932u);
}

TEST(CUnicodeException, KeepsTheWideMessageAndItsAnsiForm) {
  FreshMachine machine;
  struct Case {
    WString message;
    std::string narrow;
  } cases[] = {
      {u"", ""},
      {u"unexpected end of packet", "unexpected end of packet"},
      {u"Gr\u00FC\u00DFe \u3042",
       "Gr\xFC\xDF"
       "e ?"},
  };
  // Throwing the derived type and catching the base shows that Message keeps the wide text
  // exactly, while what() narrows it in 1252 and writes '?' for an unmappable character.
  for (const Case& c : cases) {
    try {
      throw CfgEncDec::CEncodeDecodeException(c.message);
    } catch (const CUnicodeException& e) {
      EXPECT_EQ(WString(e.Message()), c.message);
      EXPECT_EQ(std::string(e.what()), c.narrow);
    }
  }
}

}  // namespace

}  // namespace exceptions_test
