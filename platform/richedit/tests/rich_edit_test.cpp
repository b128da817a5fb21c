/*
 * Exercises the rich edit class through window messages, building a FreshMachine in each test. The
 * tests cover the class load, EM_STREAMIN and EM_STREAMOUT in any chunk size, resize requests,
 * link notifications, RTF written and read against an external RTF judge script, and the runs the
 * control draws. A parent window class records EN_REQUESTRESIZE heights and EN_LINK ranges in two
 * globals, which the tests clear before each act they check. The Stream struct serves as both
 * source and sink for the EDITSTREAM callbacks, with a per-call byte cap and a call number from
 * which it fails. Pixel expectations come from Width, so they follow the default GUI font's
 * metrics.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/judges.h"
#include "testing/temp_dir.h"
#include "win/richedit.h"
#include "win/win.h"
#include "winplat/picture.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace rich_edit_test {

namespace {

using winplat::testing::FreshMachine;

// What a parent window of the tests was told: EN_REQUESTRESIZE heights and EN_LINK.
std::vector<LONG> g_heights;
// Each entry is "msg cpMin-cpMax", with the notification's mouse message printed in decimal.
std::vector<std::string> g_links;

// Every WM_NOTIFY is answered with 0. lParam is reinterpreted as REQRESIZE or ENLINK only after
// the code is checked, since both begin with the NMHDR header.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->code == EN_REQUESTRESIZE) {
      const RECT& r = reinterpret_cast<REQRESIZE*>(lParam)->rc;
      g_heights.push_back(r.bottom - r.top);
    }
    if (header->code == EN_LINK) {
      auto* link = reinterpret_cast<ENLINK*>(lParam);
      g_links.push_back(std::to_string(link->msg) + " " + std::to_string(link->chrg.cpMin) + "-" +
                        std::to_string(link->chrg.cpMax));
    }
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The return of RegisterClassExA is not checked. A visible 600x400 top-level window of the class
// is created either way.
HWND MakeParent() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = ParentProc;
  wc.lpszClassName = "RichParent";
  RegisterClassExA(&wc);
  return CreateWindowExA(0, "RichParent", "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr,
                         nullptr, nullptr);
}

// The width of a text in the control's default font, regular or bold.
LONG Width(const std::string& text, bool bold = false) {
  // Starts from the stock font's LOGFONT and changes only the weight, so only the weight differs
  // from the control's default font.
  LOGFONTA font{};
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  HFONT handle = CreateFontIndirectA(&font);
  HDC dc = CreateCompatibleDC(nullptr);
  // The old object is selected back before DeleteDC and DeleteObject, so the font is not deleted
  // while it is still selected.
  HGDIOBJ old = SelectObject(dc, handle);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(handle);
  return size.cx;
}

// The library load is what makes RICHEDIT_CLASSA available. The child id is 7.
HWND MakeRich(HWND parent, int width = 300, int height = 100) {
  EXPECT_NE(LoadLibraryA("RICHED20.DLL"), nullptr);
  return CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, width, height, parent,
                         reinterpret_cast<HMENU>(7), nullptr, nullptr);
}

// A source and a sink for the stream callbacks: at most `chunk` bytes a call, and a
// non-zero result from call number `stopAt` on.
struct Stream {
  std::string bytes;
  // Index of the next byte ReadCallback hands out.
  size_t at = 0;
  // Cap on bytes per call. The read side also respects the control's cb; the write side takes at
  // most this many.
  LONG chunk = 4096;
  // Counts every call, including the one that fails.
  int calls = 0;
  // The default -1 is never reached, because `calls` is already 1 on the first call.
  int stopAt = -1;
};

DWORD CALLBACK ReadCallback(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* pcb) {
  auto* s = reinterpret_cast<Stream*>(cookie);
  // The failing call returns 5 without touching the buffer or *pcb.
  if (++s->calls == s->stopAt) return 5;
  // With cb 4096, chunk 7 and 3 bytes left, n is 3. Once everything has been handed out n is 0,
  // which ends the stream.
  const size_t n = std::min<size_t>({static_cast<size_t>(cb), static_cast<size_t>(s->chunk), s->bytes.size() - s->at});
  std::copy(s->bytes.begin() + static_cast<std::ptrdiff_t>(s->at),
            s->bytes.begin() + static_cast<std::ptrdiff_t>(s->at + n), buffer);
  s->at += n;
  *pcb = static_cast<LONG>(n);
  return 0;
}

DWORD CALLBACK WriteCallback(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* pcb) {
  auto* s = reinterpret_cast<Stream*>(cookie);
  if (++s->calls == s->stopAt) return 5;
  // Taking fewer than cb bytes makes the control resend the rest on the next call.
  const LONG n = std::min(cb, s->chunk);
  s->bytes.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
  *pcb = n;
  return 0;
}

LRESULT StreamIn(HWND edit, WPARAM format, Stream& s, DWORD* error = nullptr) {
  // Brace order is cookie, dwError (0), callback. dwError is read back after the message returns.
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&s), 0, ReadCallback};
  const LRESULT read = SendMessageA(edit, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&stream));
  if (error) *error = stream.dwError;
  return read;
}

// The stream error is discarded; only the collected bytes are returned.
std::string StreamOut(HWND edit, WPARAM format, LONG chunk = 4096) {
  Stream s;
  s.chunk = chunk;
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&s), 0, WriteCallback};
  SendMessageA(edit, EM_STREAMOUT, format, reinterpret_cast<LPARAM>(&stream));
  return s.bytes;
}

std::string Utf16Bytes(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

TEST(RichEdit, LoadedOnceAndRefusedByTheProfile) {
  {
    FreshMachine machine;
    machine.SetProfileValue("modules", "riched20", "0");
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // Guarded because a class registered on an earlier machine in this process stays registered,
    // as the last block of this test shows.
    if (!GetClassInfoExA(nullptr, RICHEDIT_CLASSA, &wc)) {
      // Before any load the class does not exist.
      EXPECT_EQ(CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
                nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    }
    // The profile value "0" for riched20 makes the load fail with ERROR_MOD_NOT_FOUND.
    EXPECT_EQ(LoadLibraryA("RICHED20.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  }
  {
    FreshMachine machine;
    HWND parent = MakeParent();
    HWND edit = MakeRich(parent);
    ASSERT_NE(edit, nullptr);
    char name[32] = {};
    GetClassNameA(edit, name, sizeof name);
    EXPECT_EQ(std::string(name), "RichEdit20A");
  }
  // The next machine keeps the class without a load, as one process does.
  FreshMachine machine;
  // No LoadLibrary on this machine, yet creation works, because the earlier load registered the
  // class.
  EXPECT_NE(CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
}

TEST(RichEdit, StreamsInAndOutInAnyChunks) {
  FreshMachine machine;
  HWND edit = MakeRich(MakeParent());
  const std::string ansi = "caf\xE9 \x80 and C:\\dir {x}\r\nline two\r\n";
  const std::u16string wide = u"caf\u00E9 \u20AC \u03A9 \U0001F600\r\nline two";
  struct Case {
    WPARAM format;
    std::string in;
    std::string out;  // what streams out again in the same format
  } cases[] = {
      {SF_TEXT, ansi, ansi},
      {SF_TEXT, "a\rb\nc\r\n", "a\r\nb\r\nc\r\n"},
      {SF_TEXT | SF_UNICODE, Utf16Bytes(wide), Utf16Bytes(wide)},
  };
  for (const Case& c : cases) {
    // Chunk 1 gives one byte per call, 7 splits characters unevenly across calls, and 4096 sends
    // everything at once. Each StreamIn replaces the whole text, since SFF_SELECTION is not set.
    for (LONG chunk : {1, 7, 4096}) {
      Stream in;
      in.bytes = c.in;
      in.chunk = chunk;
      EXPECT_GT(StreamIn(edit, c.format, in), 0) << chunk;
      EXPECT_EQ(StreamOut(edit, c.format, chunk), c.out) << chunk;
    }
  }
  // "\r" counts one character: "caf\xE9 \x80 and C:\\dir {x}\r" is 22 of them.
  Stream in;
  in.bytes = ansi;
  StreamIn(edit, SF_TEXT, in);
  char range[32] = {};
  // Characters 21 to 26 are the "\r" at index 21 and then "line", 5 characters in all.
  TEXTRANGEA text{{21, 26}, range};
  EXPECT_EQ(SendMessageA(edit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&text)), 5);
  EXPECT_EQ(std::string(range), "\rline");
  char all[64] = {};
  // WM_GETTEXT gives CR LF back, so the length equals the two-byte line ends of `ansi`.
  EXPECT_EQ(SendMessageA(edit, WM_GETTEXT, sizeof all, reinterpret_cast<LPARAM>(all)),
            static_cast<LRESULT>(ansi.size()));
  EXPECT_EQ(std::string(all), ansi);
  // A non-zero answer stops with what was read; the error is kept.
  Stream stopped;
  stopped.bytes = "0123456789";
  stopped.chunk = 4;
  stopped.stopAt = 3;
  DWORD error = 0;
  // With chunk 4 and stopAt 3, calls 1 and 2 read "0123" and "4567", and call 3 fails, so 8
  // characters arrive.
  EXPECT_EQ(StreamIn(edit, SF_TEXT, stopped, &error), 8);
  EXPECT_EQ(error, 5U);
  // Those 8 characters replaced the whole previous text.
  EXPECT_EQ(StreamOut(edit, SF_TEXT), "01234567");
  // The A class refuses RTF in UTF-16, and leaves the text.
  Stream rtf;
  rtf.bytes = Utf16Bytes(u"{\\rtf1 x}");
  EXPECT_EQ(StreamIn(edit, SF_RTF | SF_UNICODE, rtf), 0);
  EXPECT_EQ(StreamOut(edit, SF_TEXT), "01234567");
  // Our own RTF reads back to the same text: signed \u above 0x7FFF, escapes, tabs,
  // an empty paragraph, blanks after control words.
  const std::u16string tricky = u"\uFF21\u00E9 {\\} \t1\r\r 2 \u20AC";
  Stream trickyIn;
  trickyIn.bytes = Utf16Bytes(tricky);
  StreamIn(edit, SF_TEXT | SF_UNICODE, trickyIn);
  Stream again;
  again.bytes = StreamOut(edit, SF_RTF);
  // U+FF21 is 65313, which RTF writes as a signed 16-bit value: 65313 - 65536 = -223.
  EXPECT_NE(again.bytes.find("\\u-223?"), std::string::npos) << again.bytes;
  StreamIn(edit, SF_RTF, again);
  // Each lone "\r" inside the control comes out as CR LF in plain text.
  EXPECT_EQ(StreamOut(edit, SF_TEXT | SF_UNICODE), Utf16Bytes(u"\uFF21\u00E9 {\\} \t1\r\n\r\n 2 \u20AC"));
}

TEST(RichEdit, RequestedHeightsFollowTheWidth) {
  FreshMachine machine;
  HWND parent = MakeParent();
  HWND edit = MakeRich(parent, 64, 50);
  SetWindowTextA(edit, "aaa bbb ccc\r\ndddddddddd");
  RECT inner{2, 2, 62, 48};
  // The formatting rectangle is inset 2 pixels on each side of the 64x50 window.
  SendMessageA(edit, EM_SETRECT, 1, reinterpret_cast<LPARAM>(&inner));
  SendMessageA(edit, EM_SETEVENTMASK, 0, ENM_REQUESTRESIZE);
  // Formatting widths of 2 and 5 letters (all as wide), of the first line and a pixel
  // less; lines of 13 pixels, 2 + 2 pixels of insets.
  const LONG letter = Width("a"), line = Width("aaa bbb ccc");
  ASSERT_EQ(Width("dddddddddd"), 10 * letter);
  ASSERT_GE(line, 10 * letter);
  struct Case {
    int width;  // of the formatting rectangle
    LONG lines;
  } cases[] = {{2 * letter, 11}, {5 * letter, 5}, {line - 1, line - 1 < 10 * letter ? 4 : 3}, {line, 2}, {400, 2}};
  // Starts far above any height, so the first case passes. Widths grow along the cases, so the
  // requested height may only stay level or fall.
  LONG previous = 1 << 30;
  for (const Case& c : cases) {
    g_heights.clear();
    SetWindowPos(edit, nullptr, 0, 0, c.width + 4, 50, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), c.lines) << c.width;
    ASSERT_FALSE(g_heights.empty()) << c.width;
    EXPECT_EQ(g_heights.back(), c.lines * 13 + 4) << c.width;
    EXPECT_LE(g_heights.back(), previous);
    previous = g_heights.back();
    RECT format{};
    SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    EXPECT_EQ(format.right - format.left, c.width);
  }
  // EM_REQUESTRESIZE answers without the event mask too; a change answers with it.
  SendMessageA(edit, EM_SETEVENTMASK, 0, 0);
  g_heights.clear();
  // Without the mask, EM_REQUESTRESIZE still reports the two lines at the last width: 2 * 13 + 4 =
  // 30. The SetWindowTextA just after adds nothing, while the one with the mask adds 13 + 4.
  SendMessageA(edit, EM_REQUESTRESIZE, 0, 0);
  SetWindowTextA(edit, "x");
  EXPECT_EQ(g_heights, std::vector<LONG>{2 * 13 + 4});
  SendMessageA(edit, EM_SETEVENTMASK, 0, ENM_REQUESTRESIZE);
  SetWindowTextA(edit, "x");
  EXPECT_EQ(g_heights, (std::vector<LONG>{2 * 13 + 4, 13 + 4}));
}

TEST(RichEdit, LinksNotifyUnderTheMouse) {
  FreshMachine machine;
  HWND parent = MakeParent();
  HWND edit = MakeRich(parent);
  SetWindowTextA(edit, "See http://example.com/x now, or www.quarvel.test");
  SendMessageA(edit, EM_AUTOURLDETECT, TRUE, 0);
  // Without ENM_LINK nothing is told.
  g_links.clear();
  // Clicks on the first link before ENM_LINK is set, so no EN_LINK may arrive.
  winplat::Ui().Click(edit, 6 * 6 + 3, 5);
  EXPECT_TRUE(g_links.empty());
  SendMessageA(edit, EM_SETEVENTMASK, 0, ENM_LINK);
  // Moving to x 1 first makes the next move enter the link from off it.
  winplat::Ui().MoveTo(edit, 1, 5);
  g_links.clear();
  winplat::Ui().MoveTo(edit, 6 * 6 + 3, 5);
  winplat::Ui().Click(edit, 6 * 6 + 3, 5);
  // Consecutive identical entries are collapsed, since repeated mouse messages over the link can
  // repeat a notification.
  std::vector<std::string> unique;
  for (const std::string& line : g_links)
    if (unique.empty() || unique.back() != line) unique.push_back(line);
  EXPECT_EQ(unique, (std::vector<std::string>{"512 4-24", "513 4-24", "514 4-24"}));
  const winplat::RichEditInfo info = winplat::Ui().RichEdit(edit);
  std::vector<std::pair<LONG, LONG>> links;
  for (const winplat::RichRunInfo& run : info.runs)
    if (run.link) links.push_back({run.start, run.start + run.length});
  // The second link starts at 33, because " now, or " fills 24-32, and its 16 characters end at
  // 49.
  EXPECT_EQ(links, (std::vector<std::pair<LONG, LONG>>{{4, 24}, {33, 49}}));
  // Off a link nothing is told.
  g_links.clear();
  // x 1 lies on "See", outside both links.
  winplat::Ui().Click(edit, 1, 5);
  EXPECT_TRUE(g_links.empty());
}

// Text appended as the results pane does: caret to the end, a format, the text.
void Append(HWND edit, const std::string& text, DWORD effects, COLORREF color, bool autoColor = false) {
  const LRESULT end = SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0);
  // The second EM_SETSEL, with -1, leaves an empty selection at the end, so the format below
  // applies only to the insertion point.
  SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
  SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(-1), -1);
  CHARFORMATA format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR;
  format.dwEffects = effects | (autoColor ? CFE_AUTOCOLOR : 0);
  format.crTextColor = color;
  // The mask covers bold, italic, underline and colour, so any effect not in `effects` is cleared.
  // CFE_AUTOCOLOR keeps the default text colour.
  EXPECT_TRUE(SendMessageA(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)));
  SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

TEST(RichEdit, RtfOutReadsBackThroughUnrtf) {
  FreshMachine machine;
  HWND edit = MakeRich(MakeParent());
  Append(edit, "Plain ", 0, 0, true);
  Append(edit, "bold", CFE_BOLD, 0, true);
  Append(edit, " ", 0, 0, true);
  Append(edit, "italic", CFE_ITALIC, 0, true);
  Append(edit, " ", 0, 0, true);
  Append(edit, "under", CFE_UNDERLINE, 0, true);
  Append(edit, " ", 0, 0, true);
  Append(edit, "red", 0, RGB(255, 0, 0));
  Append(edit, " both", CFE_BOLD | CFE_ITALIC, RGB(0, 128, 64));
  Append(edit, "\r\nC:\\dir {braces} caf\xE9\r\nnext\r\n", 0, 0, true);
  // A character outside 1252 goes in through UTF-16.
  Stream wide;
  wide.bytes = Utf16Bytes(u"\u03A9 end");
  SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(-1), -1);
  // The selection flag inserts at the caret instead of replacing the whole text.
  StreamIn(edit, SF_TEXT | SF_UNICODE | 0x8000 /* the selection */, wide);
  // Chunk 7 makes the write callback take 7 bytes a call.
  const std::string rtf = StreamOut(edit, SF_RTF, 7);
  // Compares only the first 30 characters, the header up to the font table's opening brace.
  EXPECT_EQ(rtf.compare(0, 30, "{\\rtf1\\ansi\\ansicpg1252\\deff0{"), 0) << rtf;
  EXPECT_NE(rtf.find("\\'e9"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\u937?"), std::string::npos) << rtf;

  // Ours, a line a character that is not white space, as the judge prints them.
  const winplat::RichEditInfo info = winplat::Ui().RichEdit(edit);
  std::u16string text;
  {
    Stream out;
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&out), 0, WriteCallback};
    // Read back as UTF-16 so that each unit can be mapped to a character position in the runs.
    SendMessageA(edit, EM_STREAMOUT, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
    text.assign(reinterpret_cast<const char16_t*>(out.bytes.data()), out.bytes.size() / 2);
  }
  std::string expected;
  LONG position = 0;
  for (char16_t c : text) {
    // The stream's CR LF is a single "\r" inside the control, so '\n' is skipped without advancing
    // the position.
    if (c == u'\n') continue;  // CR LF out, one "\r" inside
    const LONG at = position++;
    if (c == u' ' || c == u'\r') continue;
    const winplat::RichRunInfo* run = nullptr;
    for (const winplat::RichRunInfo& r : info.runs)
      if (at >= r.start && at < r.start + r.length) run = &r;
    ASSERT_NE(run, nullptr);
    char line[64];
    std::string colour = "auto";
    if (!run->autoColor) {
      std::snprintf(line, sizeof line, "#%02x%02x%02x", GetRValue(run->color), GetGValue(run->color),
                    GetBValue(run->color));
      colour = line;
    }
    // One line per non-blank character: its code in hex, the bold, italic and underline digits,
    // and the colour. For example, "b" in the bold run gives "62 100 auto".
    std::snprintf(line, sizeof line, "%x %d%d%d %s\n", static_cast<unsigned>(c), run->bold, run->italic, run->underline,
                  colour.c_str());
    expected += line;
  }
  qtest::TempDir dir("rtf");
  const std::string judged =
      qtest::Shell(qtest::PythonCommand("unrtf_judge.py") + " html " + qtest::Quote(dir.Write("out.rtf", rtf)));
  EXPECT_EQ(judged, expected);
}

TEST(RichEdit, RtfInGivesTheTextUnrtfPrints) {
  FreshMachine machine;
  HWND edit = MakeRich(MakeParent());
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1 Courier;}}\r\n"
      "{\\colortbl ;\\red0\\green77\\blue187;\\red255\\green0\\blue0;}\r\n"
      "{\\stylesheet{\\s0 Normal;}{\\s1\\b Heading;}}\r\n"
      "{\\info{\\title Hidden title}{\\author Someone}}\r\n"
      "{\\*\\generator Writer 1.0;}{\\*\\unknowngroup ignored text}\r\n"
      "\\viewkind4\\uc1\\pard\\sa200\\sl276\\slmult1\\f0\\fs20\\lang9 Caf\\'e9 costs \\u8364? 5, \\b bold\\b0  and "
      "\\cf1 blue\\cf0\\par\r\n"
      "Back\\\\slash \\{braced\\} \\i italic\\i0\\line next \\ul under\\ulnone\\par\r\n"
      "\\unknownword42 last\\par\r\n}\r\n";
  Stream in;
  in.bytes = rtf;
  in.chunk = 7;
  // Chunk 7 splits control words and groups across callback calls.
  EXPECT_GT(StreamIn(edit, SF_RTF, in), 0);
  const winplat::RichEditInfo info = winplat::Ui().RichEdit(edit);
  // The info text is UTF-8, with paragraphs and \line ending in "\r". The info, generator and
  // unknown groups give no text.
  EXPECT_EQ(info.text,
            "Caf\xC3\xA9 costs \xE2\x82\xAC 5, bold and blue\rBack\\slash {braced} italic\rnext under\rlast\r");
  // The judge prints ISO-8859-1 with "?" for other characters, lines ending in LF.
  std::string ours;
  // Plain ANSI output with CRs dropped, to match the judge's LF-only lines.
  for (char c : StreamOut(edit, SF_TEXT)) {
    if (c == '\r') continue;
    ours += static_cast<unsigned char>(c) == 0x80 ? '?' : c;
  }
  qtest::TempDir dir("rtf");
  const std::string judged =
      qtest::Shell(qtest::PythonCommand("unrtf_judge.py") + " text " + qtest::Quote(dir.Write("in.rtf", rtf)));
  // The judge's output is hex and is chomped before decoding. Only its prefix, as long as ours, is
  // compared.
  EXPECT_EQ(qtest::Unhex(qtest::Chomp(judged)).substr(0, ours.size()), ours);
  // Runs: bold, the colour of the table's first entry, italic, underline.
  std::vector<std::string> runs;
  for (const winplat::RichRunInfo& run : info.runs) {
    std::string line = std::to_string(run.start) + "+" + std::to_string(run.length);
    if (run.bold) line += " b";
    if (run.italic) line += " i";
    if (run.underline) line += " u";
    if (!run.autoColor) line += " " + std::to_string(run.color);
    runs.push_back(line);
  }
  const std::u16string plain =
      u"Caf\u00E9 costs \u20AC 5, bold and blue\rBack\\slash {braced} italic\rnext under\rlast\r";
  // "Café costs € 5, " is 16 units, so between(nullptr, u"bold") gives "0+16" and span(u"bold", "
  // b") gives "16+4 b".
  auto span = [&](const char16_t* word, const std::string& what) {
    return std::to_string(plain.find(word)) + "+" + std::to_string(std::u16string(word).size()) + what;
  };
  auto between = [&](const char16_t* before, const char16_t* after) {
    const size_t from = before ? plain.find(before) + std::u16string(before).size() : 0;
    const size_t to = after ? plain.find(after) : plain.size();
    return std::to_string(from) + "+" + std::to_string(to - from);
  };
  // Runs alternate between plain gaps and the formatted words. \cf1 takes colour-table entry 1,
  // RGB(0, 77, 187).
  EXPECT_EQ(runs,
            (std::vector<std::string>{between(nullptr, u"bold"), span(u"bold", " b"), between(u"bold", u"blue"),
                                      span(u"blue", " " + std::to_string(RGB(0, 77, 187))), between(u"blue", u"italic"),
                                      span(u"italic", " i"), between(u"italic", u"under"), span(u"under", " u"),
                                      between(u"under", nullptr)}));
  // WM_SETTEXT reads RTF when the text starts with "{\rtf".
  SetWindowTextA(edit, "{\\rtf1\\ansi {\\b x}y}");
  EXPECT_EQ(winplat::Ui().RichEdit(edit).text, "xy");
  // "x" comes first, so the first run is the bold one.
  EXPECT_TRUE(winplat::Ui().RichEdit(edit).runs[0].bold);
}

}  // namespace

namespace {

TEST(RichEdit, PaintsEachRunInItsStyleForPictures) {
  FreshMachine machine;
  HWND parent = MakeParent();
  HWND edit = MakeRich(parent, 300, 60);
  SetWindowTextA(edit,
                 "{\\rtf1\\ansi{\\colortbl ;\\red200\\green0\\blue0;}a {\\b bold}{\\cf1  red}\\par "
                 "see www.quarvel.test}");
  SendMessageA(edit, EM_AUTOURLDETECT, TRUE, 0);
  RECT inner{4, 2, 296, 58};
  // The inner rectangle starts 4 pixels in and 2 down, which the expected lefts and tops below
  // use.
  SendMessageA(edit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&inner));
  SendMessageA(edit, EM_SETBKGNDCOLOR, 0, RGB(255, 255, 204));
  UpdateWindow(edit);
  struct Piece {
    std::string text;
    LONG left, top;
    bool bold, underline;
    COLORREF color;
  };
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  // "bold" starts after "a " at the left inset. " red" starts after "bold" measured in the bold
  // weight.
  const LONG bold = 4 + Width("a "), red = bold + Width("bold", true);
  // The second line's top is 15, that is 2 + 13. The detected link is drawn underlined in pure
  // blue.
  const std::vector<Piece> expected = {
      {"a ", 4, 2, false, false, text},
      {"bold", bold, 2, true, false, text},
      {" red", red, 2, false, false, RGB(200, 0, 0)},
      {"see ", 4, 15, false, false, text},
      {"www.quarvel.test", 4 + Width("see "), 15, false, true, RGB(0, 0, 255)},
  };
  std::vector<Piece> drawn;
  bool filled = false;
  for (const winplat::DrawEntry& e : winplat::Ui().DrawLog(edit)) {
    // Some fill in the background colour must appear among the parent's draw log entries.
    if (e.kind == winplat::DrawKind::Fill && e.color == RGB(255, 255, 204)) filled = true;
    if (e.kind == winplat::DrawKind::Text)
      drawn.push_back({e.text, e.rect.left, e.rect.top, e.bold, e.underline, e.color});
  }
  EXPECT_TRUE(filled);
  // Text entries must match in both number and order.
  ASSERT_EQ(drawn.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(drawn[i].text, expected[i].text) << i;
    EXPECT_EQ(drawn[i].left, expected[i].left) << i;
    EXPECT_EQ(drawn[i].top, expected[i].top) << i;
    EXPECT_EQ(drawn[i].bold, expected[i].bold) << i;
    EXPECT_EQ(drawn[i].underline, expected[i].underline) << i;
    EXPECT_EQ(drawn[i].color, expected[i].color) << i;
  }
  qtest::TempDir dir("picture");
  EXPECT_TRUE(winplat::SavePng(parent, dir.File("rich.png")));
  // The saved file must pass pngcheck quietly with exit status 0.
  EXPECT_EQ(qtest::Run("pngcheck -q " + qtest::Quote(dir.File("rich.png"))).status, 0);
}

}  // namespace

}  // namespace rich_edit_test
