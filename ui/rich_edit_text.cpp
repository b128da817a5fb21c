// Rich-edit text transfer and message wrappers.
#include "ui/rich_edit_text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "VoRarEzu/text/text_convert.h"

namespace {

// Caps on what one stream-out call appends: 100,000 bytes of ANSI text, or 200,000 bytes (100,000
// UTF-16 units) of wide text. The callback reports only what it took.
constexpr LONG kNarrowChunkCap = 100000;
constexpr LONG kWideChunkCap = 200000;

// The class name as read into 16 bytes; false when it cannot be read.
bool ReadClassName(HWND control, char (&name)[16]) {
  // GetClassNameA answers 0 when it fails. After a successful read the last error becomes
  // ERROR_SUCCESS, so a false from IsRichEditClass can be told apart: a class mismatch leaves no
  // error, a failed read leaves GetClassNameA's error.
  if (GetClassNameA(control, name, sizeof(name)) == 0) return false;
  SetLastError(ERROR_SUCCESS);
  return true;
}

template <class Unit>
bool StartsWith(const std::basic_string<Unit>& text, const char* start) {
  // Each byte of the narrow prefix is widened to Unit before comparing, so one template serves
  // char and char16_t texts. A text shorter than the prefix never matches.
  const size_t length = std::strlen(start);
  if (text.size() < length) return false;
  for (size_t i = 0; i < length; ++i)
    if (text[i] != static_cast<Unit>(start[i])) return false;
  return true;
}

template <class Unit>
int DetectFormat(const std::basic_string<Unit>& text, int format) {
  // Only kRichEditDetectFormat (0) is sniffed; any other value, combined flags included, comes
  // back untouched. For example, "{\rtf1\ansi" and "{\r hello" give SF_RTF, while "{\rt" (too
  // short for either prefix) and "plain" give SF_TEXT.
  if (format != kRichEditDetectFormat) return format;
  return StartsWith(text, "{\\r ") || StartsWith(text, "{\\rtf") ? SF_RTF : SF_TEXT;
}

CodePageText AnsiOf(const CodePageText& text) {
  // The result is always in the process's ANSI code page from GetACP, whatever code page the input
  // had. That is the code page of the bytes the ANSI stream path hands to the control.
  CodePageText ansi(GetACP());
  CodePageToCodePage(text, ansi);
  return ansi;
}

CodePageText AnsiOf(const Utf16Text& text) {
  CodePageText ansi(GetACP());
  Utf16ToCodePage(text, ansi);
  return ansi;
}

Utf16Text WideOf(const CodePageText& text) {
  Utf16Text wide;
  CodePageToUtf16(text, wide);
  return wide;
}

// Streams one source in, then scrolls to the first line.
void StreamIn(HWND control, int format, CodePageText* narrow, Utf16Text* wide) {
  // The source here is a local copy made in SetText, and the callback modifies it through the
  // cookie. Exactly one of narrow and wide is set.
  RichEditStreamCookie cookie{true, narrow, wide};
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&cookie), 0, RichEditStreamInCallback};
  SendMessageA(control, EM_STREAMIN, static_cast<WPARAM>(format), reinterpret_cast<LPARAM>(&stream));
  RichEdit_LineScroll(control, -RichEdit_GetFirstVisibleLine(control));
}

// Sets the text, given in either class; `toWide` and `toAnsi` give the two sources.
template <class Text, class ToWide, class ToAnsi>
void SetText(HWND control, const Text& text, int format, ToWide toWide, ToAnsi toAnsi) {
  // Only plain text for a Unicode control goes as UTF-16, with SF_UNICODE added. RTF, or any text
  // for a non-Unicode control, goes as ANSI bytes with SF_UNICODE removed, so the flag always
  // matches the source the callback gets.
  const bool unicode = IsUnicodeRichEdit(control);
  format = DetectFormat(text.Str(), format);
  if (unicode && (format & SF_TEXT)) {
    Utf16Text source = toWide(text);
    StreamIn(control, format | SF_UNICODE, nullptr, &source);
    return;
  }
  CodePageText source = toAnsi(text);
  // The "{\r " shorthand is rewritten to "{\rtf " before the control parses it. This runs only on
  // the ANSI path, which is the path RTF takes.
  if (format & SF_RTF) ExpandRtfShorthand(source);
  StreamIn(control, format & ~SF_UNICODE, &source, nullptr);
}

// Streams the content out into one of the two targets; true for the wide one.
bool StreamOut(HWND control, int format, CodePageText& narrow, Utf16Text& wide) {
  // Mirrors SetText's choice: wide output only for plain text from a Unicode control. The cookie
  // names just the chosen target, with intoControl false, so the shared callback appends to it.
  // The other target stays empty, and the returned flag tells the caller which one to read.
  const bool toWide = IsUnicodeRichEdit(control) && (format & SF_TEXT);
  RichEditStreamCookie cookie{false, toWide ? nullptr : &narrow, toWide ? &wide : nullptr};
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&cookie), 0, RichEditStreamInCallback};
  const int streamFormat = toWide ? (format | SF_UNICODE) : (format & ~SF_UNICODE);
  SendMessageA(control, EM_STREAMOUT, static_cast<WPARAM>(streamFormat), reinterpret_cast<LPARAM>(&stream));
  return toWide;
}

// EM_GETTEXTRANGE into a buffer of (last - first + 1) units of the control's width,
// cut at the count the control returns.
template <class Unit>
std::basic_string<Unit> ReadRange(HWND control, long first, long last) {
  // The extra unit leaves room for the terminator the control writes. The buffer is typed by Unit
  // and passed through TEXTRANGEA's char pointer, so a Unicode control fills char16_t units. The
  // answer is clamped to [0, size - 1]: for first 10 and last 15 the buffer holds 6 units and at
  // most 5 characters are kept, and a negative answer yields an empty string. Callers ensure first
  // <= last.
  std::vector<Unit> buffer(static_cast<size_t>(last - first) + 1, 0);
  TEXTRANGEA range{{static_cast<LONG>(first), static_cast<LONG>(last)}, reinterpret_cast<LPSTR>(buffer.data())};
  LRESULT count = SendMessageA(control, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  count = std::clamp<LRESULT>(count, 0, static_cast<LRESULT>(buffer.size()) - 1);
  return std::basic_string<Unit>(buffer.data(), static_cast<size_t>(count));
}

}  // namespace

// The whole name is compared ignoring case, so only a class named exactly "RICHEDIT" matches.
// Longer names, such as "RichEdit20A", do not.
bool IsRichEditClass(HWND control) {
  char name[16] = {};
  return ReadClassName(control, name) && _strcmpi(name, "RICHEDIT") == 0;
}

bool IsUnicodeRichEdit(HWND control) {
  char name[16] = {};
  // Only the last character decides: "RichEdit20W" gives true, while "RichEdit20A" and "RICHEDIT"
  // give false. The class is not otherwise checked to be a rich edit.
  if (!ReadClassName(control, name) || _strcmpi(name, "RICHEDIT") == 0) return false;
  const size_t length = std::strlen(name);
  return length > 0 && (name[length - 1] == 'W' || name[length - 1] == 'w');
}

void ExpandRtfShorthand(CodePageText& text) {
  // "{\r abc" becomes "{\rtf abc": the four shorthand characters are dropped and "{\rtf " is put
  // in front of the rest.
  if (!StartsWith(text.Str(), "{\\r ")) return;
  std::string expanded = "{\\rtf " + text.Str().substr(4);
  text.Assign(expanded);
}

DWORD CALLBACK RichEditStreamInCallback(DWORD_PTR cookieValue, LPBYTE buffer, LONG cb, LONG* pcb) {
  // *pcb is zeroed first, so every exit, the -1 one included, reports no bytes unless a branch
  // sets a count. A negative cb is treated as 0.
  const RichEditStreamCookie* cookie = reinterpret_cast<const RichEditStreamCookie*>(cookieValue);
  *pcb = 0;
  if (!cookie || (!cookie->narrow && !cookie->wide)) return static_cast<DWORD>(-1);
  cb = std::max<LONG>(cb, 0);
  // Into the control, narrow: up to cb bytes are copied from the front of the source, and the
  // source is then reassigned with Assign(source, n). A call that reports 0 bytes ends the stream.
  if (cookie->intoControl && cookie->narrow) {
    CodePageText& source = *cookie->narrow;
    const size_t n = std::min<size_t>(static_cast<size_t>(cb), source.Length());
    std::memcpy(buffer, source.Data(), n);
    source.Assign(source, n);
    *pcb = static_cast<LONG>(n);
  } else if (cookie->intoControl) {
    Utf16Text& source = *cookie->wide;
    // Only whole UTF-16 units go over. With cb 4095 and 3000 units left, min(4095, 6000) / 2 gives
    // 2047 units, or 4094 bytes.
    const size_t units = std::min<size_t>(static_cast<size_t>(cb), source.Length() * 2) / 2;
    std::memcpy(buffer, source.Data(), units * 2);
    source.Assign(source, units);
    *pcb = static_cast<LONG>(units * 2);
  } else if (cookie->narrow) {
    // Out of the control, narrow: at most kNarrowChunkCap bytes of this call are appended, and
    // that count is reported.
    const LONG n = std::min(cb, kNarrowChunkCap);
    cookie->narrow->AppendChars(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
    *pcb = n;
  } else {
    // Wide output keeps whole units only, capped at kWideChunkCap bytes: a cb of 4097 appends 2048
    // units and reports 4096 bytes. The bytes pass through a u16string, so they are read as
    // char16_t from storage of that type.
    const LONG units = std::min(cb, kWideChunkCap) / 2;
    std::u16string chunk(static_cast<size_t>(units), u'\0');
    std::memcpy(chunk.data(), buffer, static_cast<size_t>(units) * 2);
    cookie->wide->AppendChars(chunk.data(), chunk.size());
    *pcb = units * 2;
  }
  return 0;
}

// The first lambda returns a copy of the wide text, so streaming never changes the caller's text.
// The ANSI source is the same text converted to the ANSI code page.
void SetRichEditTextW(HWND control, const Utf16Text& text, int format) {
  SetText(
      control, text, format, [](const Utf16Text& t) { return t; }, [](const Utf16Text& t) { return AnsiOf(t); });
}

// For an ANSI text, the wide source is its UTF-16 conversion and the ANSI source is a conversion
// into GetACP's code page.
void SetRichEditText(HWND control, const CodePageText& text, int format) {
  SetText(
      control, text, format, [](const CodePageText& t) { return WideOf(t); },
      [](const CodePageText& t) { return AnsiOf(t); });
}

void GetRichEditTextW(HWND control, Utf16Text& text, int format) {
  // The narrow target is created in the ANSI code page to match the bytes an ANSI stream yields.
  // It is converted to UTF-16 only when the wide target went unused.
  CodePageText narrow(GetACP());
  Utf16Text wide;
  if (StreamOut(control, format, narrow, wide)) {
    WipeWideText(text);
    text.Assign(wide);
  } else {
    CodePageToUtf16(narrow, text);
  }
}

// Whichever target was filled is converted into the caller's text, so the result takes that text's
// code page.
void GetRichEditText(HWND control, CodePageText& text, int format) {
  CodePageText narrow(GetACP());
  Utf16Text wide;
  if (StreamOut(control, format, narrow, wide))
    Utf16ToCodePage(wide, text);
  else
    CodePageToCodePage(narrow, text);
}

long RichEdit_GetTextRangeW(HWND control, long first, long last, Utf16Text& text) {
  // The text is emptied before the range check, so first > last leaves it empty and returns 0.
  text.AssignChars(nullptr, 0);
  if (first > last) return 0;
  // A Unicode control's UTF-16 units are taken as they are. Otherwise the bytes are labelled with
  // the ANSI code page and converted, so the returned length is counted after conversion and can
  // differ from last - first.
  if (IsUnicodeRichEdit(control)) {
    text.Assign(ReadRange<char16_t>(control, first, last));
  } else {
    CodePageText ansi(GetACP());
    ansi.Assign(ReadRange<char>(control, first, last));
    CodePageToUtf16(ansi, text);
  }
  return static_cast<long>(text.Length());
}

long RichEdit_GetTextRange(HWND control, long first, long last, CodePageText& text) {
  text.AssignChars(nullptr, 0);
  if (first > last) return 0;
  if (IsUnicodeRichEdit(control)) {
    // The UTF-16 units are converted into the caller's own code page; the returned length is
    // counted in that text.
    Utf16ToCodePage(Utf16Text(ReadRange<char16_t>(control, first, last)), text);
  } else {
    CodePageText ansi(GetACP());
    ansi.Assign(ReadRange<char>(control, first, last));
    CodePageToCodePage(ansi, text);
  }
  return static_cast<long>(text.Length());
}

// Both EM_SETTEXTMODE and EM_AUTOURLDETECT answer 0 on success, so true means the control accepted
// the mode or setting.
bool RichEdit_SetTextMode(HWND control, int mode) {
  return SendMessageA(control, EM_SETTEXTMODE, static_cast<WPARAM>(mode), 0) == 0;
}

bool RichEdit_SetAutoUrlDetect(HWND control, bool detect) {
  return SendMessageA(control, EM_AUTOURLDETECT, detect ? TRUE : FALSE, 0) == 0;
}

// Scrolls vertically only; wParam, the horizontal count, is 0. A negative count scrolls toward the
// top.
LRESULT RichEdit_LineScroll(HWND control, int lines) {
  return SendMessageA(control, EM_LINESCROLL, 0, static_cast<LPARAM>(lines));
}

int RichEdit_GetFirstVisibleLine(HWND control) {
  return static_cast<int>(SendMessageA(control, EM_GETFIRSTVISIBLELINE, 0, 0));
}

COLORREF RichEdit_SetBackgroundColor(HWND control, COLORREF color) {
  return static_cast<COLORREF>(SendMessageA(control, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(color)));
}

// A nonzero wParam makes the control use the system window colour and ignore lParam. The previous
// colour is returned.
COLORREF RichEdit_SetSystemBackgroundColor(HWND control) {
  return static_cast<COLORREF>(SendMessageA(control, EM_SETBKGNDCOLOR, 1, 0));
}
