// The RTF subset of the rich edit. Reading: groups, the header words ignored, the
// font, style and information tables and "\*" destinations skipped, the colour table
// kept for \cf, \par and \line as paragraph ends, \tab, \b, \i, \ul (\ul0, \ulnone),
// \cf, \plain, \'hh in the document's code page, \u with its fallback, the escaped
// "\", "{" and "}"; unknown words are ignored. Writing emits the same subset.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/richedit/rich_text.h"

namespace winplat::richedit {

namespace {

struct Group {
  CharFormat format;
  bool skip = false;
  bool colorTable = false;
  int ucSkip = 1;
};

// The word sets skip on the current group, so the rest of that group and every group nested in it
// add no text.
const std::set<std::string>& SkippedDestinations() {
  static const std::set<std::string> names = {
      "fonttbl",      "stylesheet", "info",     "pict",      "object",   "header",    "footer",
      "headerl",      "headerr",    "footerl",  "footerr",   "footnote", "listtable", "listoverridetable",
      "rsidtbl",      "generator",  "xmlnstbl", "themedata", "filetbl",  "revtbl",    "colorschememapping",
      "latentstyles", "datastore",  "fldinst",  "pn",        "pntext"};
  return names;
}

// The input is read once, left to right, through m_at. m_groups is a stack whose bottom entry is a
// base group outside the document's outer brace.
class Reader {
 public:
  Reader(const std::string& rtf, UINT codePage) : m_rtf(rtf), m_codePage(codePage) {}

  RichText Read() {
    // The base group lets the document's "{\rtf1" push its own group, which the test at its
    // closing brace relies on.
    m_groups.push_back(Group{});
    while (m_at < m_rtf.size()) {
      const char c = m_rtf[m_at];
      if (c == '{') {
        ++m_at;
        // Pending bytes are flushed before a brace so that they take the format of the group they
        // were written in.
        Flush();
        m_groups.push_back(m_groups.back());
        // A group nested in the colour table does not collect colours itself.
        m_groups.back().colorTable = false;
      } else if (c == '}') {
        ++m_at;
        Flush();
        m_fallback = 0;
        if (m_groups.size() <= 1) break;
        // An entry given components but no closing ";" before the table's "}" is still kept.
        if (m_groups.back().colorTable && m_hasColor) EndColor();
        m_groups.pop_back();
        if (m_groups.size() == 1) break;  // the document's group has ended
      } else if (c == '\\') {
        ++m_at;
        Control();
      } else if (c == '\r' || c == '\n') {
        ++m_at;
      } else {
        ++m_at;
        Byte(static_cast<unsigned char>(c));
      }
    }
    Flush();
    return m_out;
  }

 private:
  Group& Top() { return m_groups.back(); }

  // Bytes of the code page wait until a character of another kind comes, so that a
  // double-byte character given as two \'hh is read whole.
  void Byte(unsigned char byte) {
    // Fallback is checked first, so a fallback byte is used up even inside a skipped group.
    if (Fallback() || Top().skip) return;
    if (Top().colorTable) {
      if (byte == ';') EndColor();
      return;
    }
    m_pending += static_cast<char>(byte);
  }

  void Flush() {
    if (m_pending.empty()) return;
    // Pending bytes are decoded together, so two \'hh bytes of one double-byte character become
    // one unit.
    Add(FromCodePage(m_pending, m_codePage));
    m_pending.clear();
  }

  void Add(const std::u16string& text) {
    if (Top().skip || Top().colorTable) return;
    m_out.Replace(m_out.text.size(), m_out.text.size(), text, Top().format);
  }

  // Whether this character is one of the fallback characters after a \u, used up.
  bool Fallback() {
    if (m_fallback <= 0) return false;
    --m_fallback;
    return true;
  }

  // An entry with no \red, \green or \blue, such as the leading ";" of "{\colortbl ;", is recorded
  // as unset, and \cf with its index then gives the auto colour.
  void EndColor() {
    m_colors.push_back(m_hasColor ? m_color : 0);
    m_colorSet.push_back(m_hasColor);
    m_color = 0;
    m_hasColor = false;
  }

  void Control() {
    if (m_at >= m_rtf.size()) return;
    const char c = m_rtf[m_at];
    // A backslash before a non-letter is a control symbol; one at the very end of the input is
    // ignored.
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++m_at;
      Symbol(c);
      return;
    }
    std::string word;
    while (m_at < m_rtf.size() && std::isalpha(static_cast<unsigned char>(m_rtf[m_at]))) word += m_rtf[m_at++];
    bool hasNumber = false;
    long number = 0;
    bool negative = false;
    if (m_at < m_rtf.size() && m_rtf[m_at] == '-') {
      negative = true;
      ++m_at;
    }
    while (m_at < m_rtf.size() && std::isdigit(static_cast<unsigned char>(m_rtf[m_at]))) {
      hasNumber = true;
      // The number stops growing at nine digits, so it cannot overflow a long. Later digits are
      // still consumed, and only a single space after the word is taken as its delimiter.
      if (number < 100000000) number = number * 10 + (m_rtf[m_at] - '0');
      ++m_at;
    }
    if (negative) number = -number;
    if (m_at < m_rtf.size() && m_rtf[m_at] == ' ') ++m_at;
    Word(word, hasNumber, number);
  }

  void Symbol(char c) {
    switch (c) {
      case '\\':
      case '{':
      case '}':
        Flush();
        if (!Fallback()) Add(std::u16string(1, static_cast<char16_t>(c)));
        return;
      case '\'': {
        // A \' needs two characters. If they are not valid hex, they are consumed and no byte is
        // added.
        if (m_at + 2 > m_rtf.size()) return;
        const std::string hex = m_rtf.substr(m_at, 2);
        m_at += 2;
        char* end = nullptr;
        const unsigned long byte = std::strtoul(hex.c_str(), &end, 16);
        if (end == hex.c_str() + 2) Byte(static_cast<unsigned char>(byte));
        return;
      }
      case '*':
        // "\*" marks the current group as a destination to drop.
        Top().skip = true;
        return;
      case '~':
        Flush();
        if (!Fallback()) Add(u"\u00A0");
        return;
      case '\r':
      case '\n':
        Paragraph();
        return;
      default:  // \- \_ \| \: and others: nothing to add
        Flush();
        Fallback();
        return;
    }
  }

  void Paragraph() {
    Flush();
    if (!Fallback()) Add(u"\r");
  }

  void Word(const std::string& word, bool hasNumber, long number) {
    Flush();
    if (word != "par" && word != "line" && Fallback()) return;
    Group& g = Top();
    // "\b" and "\b1" turn bold on, and "\b0" turns it off.
    const bool on = !hasNumber || number != 0;
    if (SkippedDestinations().count(word)) {
      g.skip = true;
    } else if (word == "colortbl") {
      g.colorTable = true;
    } else if (word == "red" || word == "green" || word == "blue") {
      if (g.colorTable) {
        // Components are clamped to 0 to 255, with red in the low byte, then green, then blue; for
        // example, \green128 gives 0x008000. Outside the colour table, these words are ignored.
        const COLORREF part = static_cast<COLORREF>(std::clamp<long>(number, 0, 255));
        const int shift = word == "red" ? 0 : word == "green" ? 8 : 16;
        m_color = (m_color & ~(0xFFu << shift)) | (part << shift);
        m_hasColor = true;
      }
    } else if (word == "ansicpg") {
      // The new code page applies only to bytes read after this word, because the Flush at the
      // start of Word has already decoded earlier ones.
      if (hasNumber && number > 0) m_codePage = static_cast<UINT>(number);
    } else if (word == "par" || word == "line") {
      Paragraph();
    } else if (word == "tab") {
      Add(u"\t");
    } else if (word == "b") {
      g.format.bold = on;
    } else if (word == "i") {
      g.format.italic = on;
    } else if (word == "ul") {
      g.format.underline = on;
    } else if (word == "ulnone") {
      g.format.underline = false;
    } else if (word == "cf") {
      // A negative index reads as 0. An index past the table, or one for an unset entry, gives the
      // auto colour.
      const size_t index = static_cast<size_t>(std::max<long>(number, 0));
      g.format.autoColor = index >= m_colors.size() || !m_colorSet[index];
      g.format.color = g.format.autoColor ? 0 : m_colors[index];
    } else if (word == "plain") {
      g.format = CharFormat{};
    } else if (word == "uc") {
      g.ucSkip = static_cast<int>(std::max<long>(number, 0));
    } else if (word == "u") {
      const long unit = number < 0 ? number + 65536 : number;
      Add(std::u16string(1, static_cast<char16_t>(unit & 0xFFFF)));
      m_fallback = g.ucSkip;
    } else if (word == "emdash" || word == "endash" || word == "bullet" || word == "lquote" || word == "rquote" ||
               word == "ldblquote" || word == "rdblquote") {
      static const std::pair<const char*, char16_t> kSymbols[] = {
          {"emdash", 0x2014}, {"endash", 0x2013},    {"bullet", 0x2022},   {"lquote", 0x2018},
          {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D}};
      for (const auto& [name, unit] : kSymbols)
        if (word == name) Add(std::u16string(1, unit));
    }
    // Any other word changes nothing.
  }

  // The input is held by reference, so the Reader must not outlive the string it reads.
  const std::string& m_rtf;
  UINT m_codePage;
  size_t m_at = 0;
  std::vector<Group> m_groups;
  std::string m_pending;
  int m_fallback = 0;
  // m_colors and m_colorSet are parallel: one value and one set flag per table entry, indexed by
  // \cf.
  std::vector<COLORREF> m_colors;
  std::vector<bool> m_colorSet;
  // The entry being built from \red, \green and \blue until ";" ends it.
  COLORREF m_color = 0;
  bool m_hasColor = false;
  RichText m_out;
};

}  // namespace

RichText ReadRtf(const std::string& rtf, UINT codePage) { return Reader(rtf, codePage).Read(); }

// The colour table lists each explicit colour once, in order of first use. A unit's \cf index is
// its colour's position plus one, because entry 0 is the empty ";" that stands for the auto
// colour.
std::string WriteRtf(const RichText& doc, UINT codePage, const std::string& face) {
  std::vector<COLORREF> colors;
  for (const CharFormat& f : doc.formats)
    if (!f.autoColor && std::find(colors.begin(), colors.end(), f.color) == colors.end()) colors.push_back(f.color);
  std::string out = "{\\rtf1\\ansi\\ansicpg" + std::to_string(codePage) + "\\deff0{\\fonttbl{\\f0\\fnil ";
  for (char c : face) {
    // These characters would end or break the font table, so they are dropped from the face name.
    if (c == '\\' || c == '{' || c == '}' || c == ';') continue;
    out += c;
  }
  out += ";}}\r\n";
  if (!colors.empty()) {
    out += "{\\colortbl ;";
    for (COLORREF c : colors) {
      char entry[48];
      std::snprintf(entry, sizeof entry, "\\red%u\\green%u\\blue%u;", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
      out += entry;
    }
    out += "}\r\n";
  }
  out += "\\uc1\\pard\\f0";
  // Bold "ab" followed by plain "c" is written as "\b ab\b0 c": a space separates a control word
  // from the letter that follows it.
  bool delimit = true;  // a control word was written last: text needs a space first
  CharFormat current;
  auto word = [&](const std::string& w) {
    out += w;
    delimit = true;
  };
  for (size_t i = 0; i < doc.text.size(); ++i) {
    const CharFormat& f = doc.formats[i];
    if (f.bold != current.bold) word(f.bold ? "\\b" : "\\b0");
    if (f.italic != current.italic) word(f.italic ? "\\i" : "\\i0");
    if (f.underline != current.underline) word(f.underline ? "\\ul" : "\\ulnone");
    // Two auto colours count as equal whatever their color field holds, matching CharFormat's
    // equality.
    if (f.autoColor != current.autoColor || (!f.autoColor && f.color != current.color)) {
      const size_t index =
          f.autoColor ? 0 : static_cast<size_t>(std::find(colors.begin(), colors.end(), f.color) - colors.begin()) + 1;
      word("\\cf" + std::to_string(index));
    }
    current = f;
    const char16_t c = doc.text[i];
    if (c == u'\r') {
      // Because the line break ends the word, the next text needs no space.
      out += "\\par\r\n";  // the line break ends the word
      delimit = false;
      continue;
    }
    if (c == u'\t') {
      word("\\tab");
      continue;
    }
    std::string text;
    if (c == u'\\' || c == u'{' || c == u'}') {
      text = std::string("\\") + static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      text = std::string(1, static_cast<char>(c));
    } else {
      std::string bytes;
      // Units below 0x80 that reach this branch are control characters or 0x7F, and they are never
      // sent through the code page.
      if (c >= 0x80 && UnitInCodePage(c, codePage, &bytes)) {
        for (unsigned char b : bytes) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\'%02x", b);
          text += hex;
        }
      } else {
        word("\\u" + std::to_string(static_cast<int16_t>(c)) + "?");
        delimit = false;
        continue;
      }
    }
    // Text that begins with a backslash ends the previous control word by itself, so it gets no
    // space.
    if (delimit && text[0] != '\\') out += ' ';
    delimit = false;
    out += text;
  }
  out += "}\r\n";
  return out;
}

}  // namespace winplat::richedit
