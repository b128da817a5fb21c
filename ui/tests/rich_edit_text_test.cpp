/*
 * Tests the rich-edit text helpers: class-name checks, setting and getting text by streaming, text
 * ranges, the stream callback's limits and RTF shorthand expansion. Most tests use windows run by
 * StandProc, which answers the streaming, scrolling and range messages from the global g_stand.
 * Each case resets that global, and a class name ending in W makes the helpers stream UTF-16. The
 * last test loads the real library and compares what the control keeps with the text a Python
 * judge script prints for the same sample.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "testing/judges.h"
#include "testing/temp_dir.h"
#include "ui/rich_edit_text.h"
#include "winplat/testing.h"

namespace rich_edit_text_test {

namespace {

using winplat::testing::FreshMachine;

// A stand-in rich edit that records what is streamed in and streams its content out
// in chunks of 7 bytes; its first visible line starts at 5. Registered under several
// names: one ending in 'W' is taken for a Unicode control.
struct Stand {
  // wParam of the last stream message: the format flags, with SF_UNICODE when the helpers stream
  // UTF-16.
  WPARAM format = 0;
  std::string bytes;  // as streamed, UTF-16 units as their bytes
  // Starts at 5 so a test can see setting text scroll back to 0.
  int firstLine = 5;
  DWORD error = 0;
};
Stand g_stand;

// lParam is read as an EDITSTREAM for every message but used only by the two stream cases.
LRESULT CALLBACK StandProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  EDITSTREAM* stream = reinterpret_cast<EDITSTREAM*>(lParam);
  switch (message) {
    case EM_STREAMIN: {
      g_stand.format = wParam;
      g_stand.bytes.clear();
      BYTE chunk[7];
      LONG got = 0;
      // Pulls 7 bytes at a time until the callback reports an error or gives nothing. The error
      // stays in dwError, and the result is the count of bytes stored.
      while ((stream->dwError = stream->pfnCallback(stream->dwCookie, chunk, sizeof(chunk), &got)) == 0 && got > 0)
        g_stand.bytes.append(reinterpret_cast<char*>(chunk), static_cast<size_t>(got));
      return static_cast<LRESULT>(g_stand.bytes.size());
    }
    case EM_STREAMOUT: {
      g_stand.format = wParam;
      // Offers 7 bytes at a time and advances by what the callback took, stopping on an error or
      // when it takes nothing.
      for (size_t at = 0; at < g_stand.bytes.size();) {
        std::string chunk = g_stand.bytes.substr(at, 7);
        LONG taken = 0;
        stream->dwError = stream->pfnCallback(stream->dwCookie, reinterpret_cast<LPBYTE>(chunk.data()),
                                              static_cast<LONG>(chunk.size()), &taken);
        if (stream->dwError || taken <= 0) break;
        at += static_cast<size_t>(taken);
      }
      return 0;
    }
    case EM_GETFIRSTVISIBLELINE:
      return g_stand.firstLine;
    case EM_LINESCROLL:
      g_stand.firstLine += static_cast<int>(lParam);
      return TRUE;
    case EM_GETTEXTRANGE: {
      TEXTRANGEA* range = reinterpret_cast<TEXTRANGEA*>(lParam);
      // Range positions are in characters, and after a Unicode stream each is 2 bytes: 4..21 takes
      // 34 bytes from offset 8 and returns 17.
      const size_t unit = g_stand.format & SF_UNICODE ? 2 : 1;
      const std::string part =
          g_stand.bytes.substr(range->chrg.cpMin * unit, (range->chrg.cpMax - range->chrg.cpMin) * unit);
      std::memcpy(range->lpstrText, part.data(), part.size());
      return static_cast<LRESULT>(part.size() / unit);
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// RegisterClassExA's result is ignored; a name already registered keeps its first registration,
// and the window is still made from it.
HWND MakeStand(const char* className) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = StandProc;
  windowClass.lpszClassName = className;
  RegisterClassExA(&windowClass);
  return CreateWindowExA(0, className, "", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
}

// Raw bytes of the units in memory order, two per unit, as the control receives them.
std::string Bytes(const std::u16string& units) {
  return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

CodePageText Ansi(const std::string& bytes) { return CodePageText(bytes.c_str(), bytes.size(), 1252); }

// Only RichEdit, in any letter case, counts as a rich-edit class, and a trailing W or w marks a
// Unicode one. Both checks leave the last error at 0 and answer false once the window is gone.
TEST(RichEditText, ClassNames) {
  FreshMachine machine;
  struct Case {
    const char* className;
    bool richEdit, unicode;
  } cases[] = {
      {"RichEdit", true, false},    {"RICHEDIT", true, false},   {"RichEdit20A", false, false},
      {"RichEdit20W", false, true}, {"StandRichw", false, true}, {"Static", false, false},
  };
  for (const Case& c : cases) {
    HWND control = std::strcmp(c.className, "Static") == 0
                       ? CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 9, 9, nullptr, nullptr, nullptr, nullptr)
                       : MakeStand(c.className);
    // A nonzero last error shows whether the check resets it.
    SetLastError(5);
    EXPECT_EQ(IsRichEditClass(control), c.richEdit) << c.className;
    EXPECT_EQ(GetLastError(), 0u) << c.className;
    EXPECT_EQ(IsUnicodeRichEdit(control), c.unicode) << c.className;
    DestroyWindow(control);
    EXPECT_FALSE(IsRichEditClass(control));
    EXPECT_FALSE(IsUnicodeRichEdit(control));
  }
}

// Each case goes through both setters: the wide one gets UTF-16, the narrow one the text in code
// page 1252. Format 0 detects RTF from a leading {\r and expands it to {\rtf, while SF_RTF or
// SF_TEXT forces the format. Plain text into an A control is streamed in 1252, with é as E9 and €
// as 80.
TEST(RichEditText, FormatsAndSourcesOfSetting) {
  FreshMachine machine;
  HWND wide = MakeStand("StandRichW");
  HWND narrow = MakeStand("StandRichA");
  struct Case {
    const char* what;
    HWND control;
    std::u16string text;
    int format;
    WPARAM streamed;
    std::string bytes;
  } cases[] = {
      {"plain into W", wide, u"caf\u00e9 \u20ac1", 0, SF_TEXT | SF_UNICODE, Bytes(u"caf\u00e9 \u20ac1")},
      {"plain into A", narrow, u"caf\u00e9 \u20ac1", 0, SF_TEXT,
       "caf\xe9 \x80"
       "1"},
      {"shorthand RTF", wide, u"{\\r \\b bold\\b0}", 0, SF_RTF, "{\\rtf \\b bold\\b0}"},
      {"full RTF", wide, u"{\\rtf1 x}", 0, SF_RTF, "{\\rtf1 x}"},
      {"RTF by format", narrow, u"{\\r x}", SF_RTF, SF_RTF, "{\\rtf x}"},
      {"text by format", wide, u"{\\rtf1 x}", SF_TEXT, SF_TEXT | SF_UNICODE, Bytes(u"{\\rtf1 x}")},
      {"too short to detect", narrow, u"{\\r", 0, SF_TEXT, "{\\r"},
      {"empty", wide, u"", 0, SF_TEXT | SF_UNICODE, ""},
  };
  for (const Case& c : cases) {
    for (bool wideSetter : {true, false}) {
      // Reset so firstLine is 5 again and the bytes hold only this call's stream.
      g_stand = Stand{};
      if (wideSetter)
        SetRichEditTextW(c.control, Utf16Text(c.text), c.format);
      else
        SetRichEditText(c.control, CodePageText(c.text, 1252), c.format);
      EXPECT_EQ(g_stand.format, c.streamed) << c.what << wideSetter;
      EXPECT_EQ(g_stand.bytes, c.bytes) << c.what << wideSetter;
      EXPECT_EQ(g_stand.firstLine, 0) << c.what;  // scrolled to the first line
    }
  }
}

// The text is longer than 7 bytes, so getting it back takes several chunks. back starts as old to
// show that it is replaced, not added to.
TEST(RichEditText, GettingReturnsWhatWasSet) {
  FreshMachine machine;
  HWND wide = MakeStand("StandRichW");
  HWND narrow = MakeStand("StandRichA");
  const std::u16string text = u"caf\u00e9 \u20ac, seven bytes and more";
  for (HWND control : {wide, narrow}) {
    SetRichEditTextW(control, Utf16Text(text), SF_TEXT);
    Utf16Text back(u"old");
    GetRichEditTextW(control, back, SF_TEXT);
    EXPECT_EQ(back.Str(), text);
    EXPECT_EQ(g_stand.format, control == wide ? WPARAM{SF_TEXT | SF_UNICODE} : WPARAM{SF_TEXT});
    CodePageText narrowBack(1252);
    GetRichEditText(control, narrowBack, SF_TEXT);
    EXPECT_EQ(narrowBack.Str(), "caf\xe9 \x80, seven bytes and more");
  }
}

// "see " takes positions 0..3, the link 4..21, the space 21 and é 22, in either control.
TEST(RichEditText, TextRanges) {
  FreshMachine machine;
  HWND wide = MakeStand("StandRichW");
  HWND narrow = MakeStand("StandRichA");
  for (HWND control : {wide, narrow}) {
    SetRichEditTextW(control, Utf16Text(u"see http://x.example/ \u00e9"), SF_TEXT);
    Utf16Text range(u"old");
    EXPECT_EQ(RichEdit_GetTextRangeW(control, 4, 21, range), 17);
    EXPECT_EQ(range.Str(), u"http://x.example/");
    CodePageText ansi = Ansi("old");
    EXPECT_EQ(RichEdit_GetTextRange(control, 22, 23, ansi), 1);
    EXPECT_EQ(ansi.Str(), "\xe9");
    // A reversed range returns 0 and empties the output; an empty range returns 0 as well.
    EXPECT_EQ(RichEdit_GetTextRange(control, 5, 4, ansi), 0);
    EXPECT_EQ(ansi.Str(), "");
    EXPECT_EQ(RichEdit_GetTextRangeW(control, 5, 4, range), 0);
    EXPECT_EQ(range.Str(), u"");
    EXPECT_EQ(RichEdit_GetTextRange(control, 4, 4, ansi), 0);
  }
}

// The cookie's first field picks the direction: true streams text into the control, false takes
// bytes out of it into the text.
TEST(RichEditText, StreamCallbackKeepsToItsCaps) {
  FreshMachine machine;
  std::vector<BYTE> buffer(250001, 0);
  // Starts at -5 so a call that leaves it unset shows.
  LONG done = -5;
  {  // into the control, narrow: at most cb bytes from the front
    CodePageText source = Ansi("abcdefghij");
    RichEditStreamCookie cookie{true, &source, nullptr};
    EXPECT_EQ(RichEditStreamInCallback(reinterpret_cast<DWORD_PTR>(&cookie), buffer.data(), 4, &done), 0u);
    EXPECT_EQ(done, 4);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 4), "abcd");
    EXPECT_EQ(source.Str(), "efghij");
    RichEditStreamInCallback(reinterpret_cast<DWORD_PTR>(&cookie), buffer.data(), 100, &done);
    EXPECT_EQ(done, 6);
    RichEditStreamInCallback(reinterpret_cast<DWORD_PTR>(&cookie), buffer.data(), 100, &done);
    EXPECT_EQ(done, 0);  // exhausted: the end of the transfer
  }
  {  // into the control, wide: whole units only
    Utf16Text source(u"abc");
    RichEditStreamCookie cookie{true, nullptr, &source};
    // Room for 5 bytes holds two whole units, 4 bytes, so ab leaves the source.
    RichEditStreamInCallback(reinterpret_cast<DWORD_PTR>(&cookie), buffer.data(), 5, &done);
    EXPECT_EQ(done, 4);
    EXPECT_EQ(source.Str(), u"c");
  }
  {  // out of the control: 100,000 bytes, or 200,000 of whole units, per call
    CodePageText narrow = Ansi("");
    Utf16Text wide;
    RichEditStreamCookie toNarrow{false, &narrow, nullptr}, toWide{false, nullptr, &wide};
    // Each narrow call takes at most 100,000 bytes. Each wide call takes 200,000 bytes, which is
    // 100,000 units, and 7 bytes give 3 units, which is 6 bytes.
    RichEditStreamInCallback(reinterpret_cast<DWORD_PTR>(&toNarrow), buffer.data(), 150000, &done);
    EXPECT_EQ(done, 100000);
    EXPECT_EQ(narrow.Length(), 100000u);
    RichEditStreamInCallback(reinterpret_cast<DWORD_PTR>(&toWide), buffer.data(), 250001, &done);
    EXPECT_EQ(done, 200000);
    EXPECT_EQ(wide.Length(), 100000u);
    RichEditStreamInCallback(reinterpret_cast<DWORD_PTR>(&toWide), buffer.data(), 7, &done);
    EXPECT_EQ(done, 6);
  }
  {  // no text: the transfer stops
    // With neither text set, the callback returns -1 as a DWORD and reports 0 bytes.
    RichEditStreamCookie none{true, nullptr, nullptr};
    done = 9;
    EXPECT_EQ(RichEditStreamInCallback(reinterpret_cast<DWORD_PTR>(&none), buffer.data(), 10, &done),
              static_cast<DWORD>(-1));
    EXPECT_EQ(done, 0);
  }
}

// Only {\r followed by a space at the very start expands. Without the space, or away from the
// start, the text is left as it is.
TEST(RichEditText, ShorthandExpansion) {
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"{\\r \\b x}", "{\\rtf \\b x}"}, {"{\\rtf1 x}", "{\\rtf1 x}"}, {"{\\r", "{\\r"}, {"x{\\r ", "x{\\r "}, {"", ""},
  };
  for (const Case& c : cases) {
    CodePageText text = Ansi(c.text);
    ExpandRtfShorthand(text);
    EXPECT_EQ(text.Str(), c.expected);
  }
}

// The rich edit itself: what it keeps of RTF samples set with the shorthand is the
// text unrtf prints of the expanded sample.
TEST(RichEditText, TheControlKeepsWhatUnrtfReads) {
  FreshMachine machine;
  ASSERT_NE(LoadLibraryA("RICHED20.DLL"), nullptr);
  HWND control =
      CreateWindowExA(0, "RichEdit20A", "", WS_POPUP | ES_MULTILINE, 0, 0, 200, 30, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(control, nullptr);
  const std::string samples[] = {
      "{\\r \\b WARNING\\b0: Checking this option lets {\\i anyone} in.\\par Second line}",
      "{\\r {\\fonttbl{\\f0\\fswiss Tahoma;}}{\\colortbl ;\\red0\\green0\\blue255;}{\\info{\\title T}}"
      "\\f0 Caf\\'e9 {\\cf1 blue} \\{x\\} C:\\\\dir\\line {\\*\\unknown hidden}next\\par}",
      "{\\rtf1\\ansi\\ansicpg1252 plain\\par\\par after an empty paragraph}",
  };
  qtest::TempDir dir("rtf");
  for (const std::string& sample : samples) {
    // Scrolled down first: setting the text scrolls back to the first line.
    SetRichEditText(control, Ansi("1\r\n2\r\n3\r\n4\r\n5\r\n6"), SF_TEXT);
    RichEdit_LineScroll(control, 4);
    ASSERT_EQ(RichEdit_GetFirstVisibleLine(control), 4);
    SetRichEditText(control, Ansi(sample), kRichEditDetectFormat);
    EXPECT_EQ(RichEdit_GetFirstVisibleLine(control), 0) << sample;
    CodePageText plain(1252);
    GetRichEditText(control, plain, SF_TEXT);
    std::string ours;
    // The control's CRs are dropped before comparing with the script's output.
    for (char c : plain.Str())
      if (c != '\r') ours += c;
    CodePageText expanded = Ansi(sample);
    ExpandRtfShorthand(expanded);
    // The expanded sample is written to a temp file; the judge's output, chomped and unhexed, must
    // equal what the control kept.
    const std::string judged = qtest::Shell(qtest::PythonCommand("unrtf_judge.py") + " text " +
                                            qtest::Quote(dir.Write("sample.rtf", expanded.Str())));
    EXPECT_EQ(ours, qtest::Unhex(qtest::Chomp(judged))) << sample;
  }
  // Plain text comes back as it was set, in both classes of text.
  const std::u16string text = u"caf\u00e9 \u20ac\r\nsecond";
  SetRichEditTextW(control, Utf16Text(text), kRichEditDetectFormat);
  Utf16Text back;
  GetRichEditTextW(control, back, SF_TEXT);
  EXPECT_EQ(back.Str(), text);
  Utf16Text range;
  // Positions count the line break as the single \r the control keeps, so 5..8 spans €, \r and the
  // s of second.
  EXPECT_EQ(RichEdit_GetTextRangeW(control, 5, 8, range), 3);
  EXPECT_EQ(range.Str(), u"\u20ac\rs");
  DestroyWindow(control);
}

}  // namespace

}  // namespace rich_edit_text_test
