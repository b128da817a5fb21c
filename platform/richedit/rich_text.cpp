// The rich edit's document, its links and its line wrapping.
#include "platform/richedit/rich_text.h"

#include <algorithm>

#include "win/kernel.h"

namespace winplat::richedit {

// Both bounds are clamped before anything changes: a start past the end becomes the end, and an
// end before the start becomes the start, so a reversed or out-of-range span turns into a plain
// insertion. For example, with "abc", Replace(5, 1, "x", f) appends "x". The formats vector is cut
// and refilled over the same span so that it stays one entry per unit.
void RichText::Replace(size_t from, size_t to, const std::u16string& with, const CharFormat& format) {
  from = std::min(from, text.size());
  to = std::clamp(to, from, text.size());
  text.replace(from, to - from, with);
  formats.erase(formats.begin() + static_cast<std::ptrdiff_t>(from), formats.begin() + static_cast<std::ptrdiff_t>(to));
  formats.insert(formats.begin() + static_cast<std::ptrdiff_t>(from), with.size(), format);
}

// Each unit opens a new run when its format differs from the last run's, by CharFormat's equality,
// which ignores the colour value while autoColor is set. Empty text gives no runs. The loop reads
// formats[i] for every unit, so formats must be at least as long as text.
std::vector<Run> RichText::Runs() const {
  std::vector<Run> runs;
  for (size_t i = 0; i < text.size(); ++i) {
    if (runs.empty() || runs.back().format != formats[i]) runs.push_back({i, 0, formats[i]});
    ++runs.back().length;
  }
  return runs;
}

// For example, "a\r\nb\nc\r" becomes "a\rb\rc\r".
std::u16string NormalizeBreaks(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      out += u'\r';
      // The LF of a CR LF pair is skipped so that the pair yields one break, not two.
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (text[i] == u'\n') {
      out += u'\r';
    } else {
      out += text[i];
    }
  }
  return out;
}

// A lone "\n" is copied unchanged, so only normalized text turns back into CR LF breaks.
std::u16string WithCrLf(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text) {
    if (c == u'\r')
      out += u"\r\n";
    else
      out += c;
  }
  return out;
}

namespace {

// Space, tab, CR, LF, vertical tab and no-break space end a link and may stand before one.
bool Blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x0B || c == 0xA0; }

// The prefix must be lower-case ASCII, since only A to Z in the text are folded; a prefix that
// runs past the end of the text does not match.
bool StartsNoCase(const std::u16string& text, size_t at, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (at + i >= text.size()) return false;
    char16_t c = text[at + i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != static_cast<char16_t>(prefix[i])) return false;
  }
  return true;
}

bool WordStart(const std::u16string& text, size_t at) {
  if (at == 0) return true;
  const char16_t before = text[at - 1];
  return Blank(before) || before == u'(' || before == u'<' || before == u'"' || before == u'\'' || before == u'[';
}

}  // namespace

std::vector<std::pair<size_t, size_t>> FindLinks(const std::u16string& text) {
  static const char* const kPrefixes[] = {"http://", "https://", "ftp://", "www.", "mailto:"};
  std::vector<std::pair<size_t, size_t>> links;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!WordStart(text, i)) continue;
    for (const char* prefix : kPrefixes) {
      if (!StartsNoCase(text, i, prefix)) continue;
      size_t end = i;
      while (end < text.size() && !Blank(text[end])) ++end;
      links.push_back({i, end});
      // Scanning resumes after the link. The loop's ++i steps over the blank that ended it, and a
      // blank could not start a link anyway.
      i = end;
      break;
    }
  }
  return links;
}

// Each paragraph is wrapped on its own, with start to stop cut at each "\r". Units beyond advances
// count as zero width. With width 10 and every unit 3 pixels wide, "ab cd" breaks as [0, 3) "ab "
// and [3, 5) "cd".
std::vector<std::pair<size_t, size_t>> WrapLines(const RichText& doc, LONG width, const std::vector<LONG>& advances) {
  std::vector<std::pair<size_t, size_t>> lines;
  const std::u16string& text = doc.text;
  auto unitWidth = [&](size_t i) { return i < advances.size() ? advances[i] : 0; };
  size_t start = 0;
  while (true) {
    size_t end = text.find(u'\r', start);
    const size_t stop = end == std::u16string::npos ? text.size() : end;
    // One paragraph [start, stop).
    size_t line = start;
    // The do-while yields one empty line for an empty paragraph, such as empty text or the
    // paragraph after a final "\r".
    do {
      LONG used = 0;
      size_t i = line;
      size_t lastBreak = std::u16string::npos;  // after the last blank that fits
      while (i < stop) {
        if (text[i] == u' ' || text[i] == u'\t') {
          // Blanks hang at the end of a line and never force a break.
          used += unitWidth(i);
          lastBreak = ++i;
          continue;
        }
        // The i > line test puts at least one unit on every line, so a unit wider than the width
        // still moves the wrap forward.
        if (used + unitWidth(i) > width && i > line) break;
        used += unitWidth(i);
        ++i;
      }
      // The line is moved back to the last blank only when the break came before the paragraph's
      // end. Otherwise a long word is cut where it overflowed.
      if (i < stop && lastBreak != std::u16string::npos && lastBreak > line) i = lastBreak;
      lines.push_back({line, i});
      line = i;
    } while (line < stop);
    if (end == std::u16string::npos) break;
    // After a final "\r", start equals the text size, so one more pass adds the empty line [size,
    // size).
    start = end + 1;
  }
  return lines;
}

std::u16string FromCodePage(const std::string& bytes, UINT codePage) {
  if (bytes.empty()) return std::u16string();
  // The first call, given no buffer, returns the length needed. A zero from a failed conversion
  // leaves the result empty.
  const int count = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(std::max(count, 0)), u'\0');
  if (count > 0) MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), count);
  return out;
}

std::string ToCodePage(const std::u16string& text, UINT codePage) {
  if (text.empty()) return std::string();
  // The text is sized the same way as in FromCodePage.
  const int count =
      WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(std::max(count, 0)), '\0');
  if (count > 0)
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), count, nullptr, nullptr);
  return out;
}

bool UnitInCodePage(char16_t unit, UINT codePage, std::string* bytes) {
  char buffer[8] = {};
  BOOL usedDefault = FALSE;
  // The API sets usedDefault when the unit has no mapping and it substitutes the default
  // character; that case is reported as false rather than returning the substitute.
  const int count = WideCharToMultiByte(codePage, 0, &unit, 1, buffer, sizeof buffer, nullptr, &usedDefault);
  if (count <= 0 || usedDefault) return false;
  bytes->assign(buffer, static_cast<size_t>(count));
  return true;
}

}  // namespace winplat::richedit
