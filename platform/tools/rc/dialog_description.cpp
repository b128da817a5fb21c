// Dialog descriptions to DLGTEMPLATEEX bytes:
//   header: version 1, 0xFFFF (2 each), help id, extended style, style (4 each), item
//           count (2), x, y, cx, cy (2 each), no menu, no class (0x0000 each), the
//           title, and with DS_SETFONT the point size, weight (2 each), italic,
//           charset (1 each) and face
//   item:   on a 4-byte boundary: help id, extended style, style (4 each), x, y, cx,
//           cy (2 each), id (4), class (0xFFFF and an ordinal, or a string), title (a
//           string, or 0xFFFF and an ordinal), creation data size 0 (2)
// Strings are UTF-16 units ending in 0x0000; everything is little-endian.
#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "compiled_resources.h"
#include "win/commctrl.h"
#include "win/richedit.h"
#include "win/user.h"

namespace winplat::rc {

namespace {

// Pairs each style macro's spelling with its value, so a description can name the same constant
// the headers define.
#define STYLE(name) \
  { #name, static_cast < std::uint32_t>(name) }

// Lookup is exact and case-sensitive. Style and extended-style names share this one table, so
// either kind of name is accepted in either expression.
const std::map<std::string, std::uint32_t> kStyles = {
    STYLE(WS_POPUP),
    STYLE(WS_CHILD),
    STYLE(WS_VISIBLE),
    STYLE(WS_DISABLED),
    STYLE(WS_CLIPSIBLINGS),
    STYLE(WS_CLIPCHILDREN),
    STYLE(WS_CAPTION),
    STYLE(WS_BORDER),
    STYLE(WS_DLGFRAME),
    STYLE(WS_VSCROLL),
    STYLE(WS_HSCROLL),
    STYLE(WS_SYSMENU),
    STYLE(WS_THICKFRAME),
    STYLE(WS_GROUP),
    STYLE(WS_TABSTOP),
    STYLE(WS_MINIMIZEBOX),
    STYLE(WS_MAXIMIZEBOX),
    STYLE(WS_EX_RIGHT),
    STYLE(WS_EX_APPWINDOW),
    STYLE(WS_EX_STATICEDGE),
    STYLE(WS_EX_CLIENTEDGE),
    STYLE(WS_EX_TOOLWINDOW),
    STYLE(WS_EX_CONTROLPARENT),
    STYLE(DS_SETFONT),
    STYLE(DS_MODALFRAME),
    STYLE(DS_SETFOREGROUND),
    STYLE(DS_CONTROL),
    STYLE(SS_LEFT),
    STYLE(SS_CENTER),
    STYLE(SS_RIGHT),
    STYLE(SS_ICON),
    STYLE(SS_NOTIFY),
    STYLE(SS_CENTERIMAGE),
    STYLE(SS_NOPREFIX),
    STYLE(SS_ETCHEDHORZ),
    STYLE(BS_PUSHBUTTON),
    STYLE(BS_DEFPUSHBUTTON),
    STYLE(BS_CHECKBOX),
    STYLE(BS_AUTOCHECKBOX),
    STYLE(BS_RADIOBUTTON),
    STYLE(BS_AUTORADIOBUTTON),
    STYLE(BS_GROUPBOX),
    STYLE(ES_LEFT),
    STYLE(ES_MULTILINE),
    STYLE(ES_AUTOHSCROLL),
    STYLE(ES_AUTOVSCROLL),
    STYLE(ES_READONLY),
    STYLE(ES_NUMBER),
    STYLE(LVS_REPORT),
    STYLE(LVS_SINGLESEL),
    STYLE(LVS_SHOWSELALWAYS),
    STYLE(LVS_NOCOLUMNHEADER),
    STYLE(LVS_NOSORTHEADER),
};

#undef STYLE

// Keys are upper case because ControlOf upper-cases the class before lookup. The values are the
// predefined class ordinals written after 0xFFFF.
const std::map<std::string, unsigned> kClassOrdinals = {{"BUTTON", 0x80},  {"EDIT", 0x81},      {"STATIC", 0x82},
                                                        {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};

struct Token {
  std::string text;
  // A quoted token is never taken as a style name, a number, a #N ordinal, the ex separator or a
  // comment start, even when its text matches one.
  bool quoted = false;
};

// Words, "texts" with \" and \\, and '|' as a word of its own.
std::vector<Token> Tokens(const std::string& line) {
  std::vector<Token> tokens;
  // Whitespace only separates tokens. A word ends at whitespace, '|' or '"', so
  // WS_CHILD|WS_VISIBLE gives three tokens, and abc"x" gives abc and then the quoted x.
  for (size_t at = 0; at < line.size();) {
    const char c = line[at];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++at;
    } else if (c == '|') {
      tokens.push_back({"|", false});
      ++at;
    } else if (c == '"') {
      Token t{"", true};
      for (++at;; ++at) {
        if (at >= line.size()) throw std::runtime_error("a text has no closing quote");
        if (line[at] == '"') break;
        // A backslash escapes only a following quote or backslash; before anything else it stays
        // in the text, so \n stays as two characters.
        if (line[at] == '\\' && at + 1 < line.size() && (line[at + 1] == '"' || line[at + 1] == '\\')) ++at;
        t.text += line[at];
      }
      ++at;
      tokens.push_back(t);
    } else {
      const size_t end = line.find_first_of(" \t\r|\"", at);
      tokens.push_back({line.substr(at, end == std::string::npos ? std::string::npos : end - at), false});
      at = end == std::string::npos ? line.size() : end;
    }
  }
  return tokens;
}

// std::stol with base 0 accepts decimal, 0x hex or leading-0 octal, and the whole token must be
// consumed. So 0x80 gives 128 and 010 gives 8, while 12px, a quoted "12" or an out-of-range value
// throw, naming what.
long Number(const Token& token, long low, long high, const char* what) {
  const std::string& t = token.text;
  size_t used = 0;
  long value = 0;
  try {
    value = std::stol(t, &used, 0);
  } catch (const std::exception&) {
    // Text that stol rejects or cannot hold falls through to the error below, which names the
    // field.
    used = 0;
  }
  if (token.quoted || t.empty() || used != t.size() || value < low || value > high)
    throw std::runtime_error(std::string(what) + " " + t + " is not a number from " + std::to_string(low) + " to " +
                             std::to_string(high));
  return value;
}

// Names and numbers joined by '|', from `at` up to `end`.
std::uint32_t Expression(const std::vector<Token>& tokens, size_t at, size_t end) {
  if (at >= end) throw std::runtime_error("a style is missing");
  std::uint32_t value = 0;
  for (size_t i = at; i < end; ++i) {
    const Token& t = tokens[i];
    // Tokens alternate operand, '|', operand, so every odd offset from at must be an unquoted '|'.
    if ((i - at) % 2 == 1) {
      if (t.quoted || t.text != "|") throw std::runtime_error("styles are joined by '|', not " + t.text);
      continue;
    }
    // A name is looked up first, and only a token starting with a digit is read as a number, so a
    // misspelt name is reported as unknown.
    if (auto known = kStyles.find(t.text); known != kStyles.end() && !t.quoted)
      value |= known->second;
    else if (!t.text.empty() && t.text[0] >= '0' && t.text[0] <= '9')
      value |= static_cast<std::uint32_t>(Number(t, 0, 0xFFFFFFFFL, "the style"));
    else
      throw std::runtime_error("the style " + t.text + " is not known");
  }
  // An even count means the last token is '|': WS_CHILD | has two tokens and throws, while
  // WS_CHILD | 0x10 has three and passes.
  if ((end - at) % 2 == 0) throw std::runtime_error("a style expression ends with '|'");
  return value;
}

// Takes the sequence length from the lead byte's high bits (1 to 4 bytes) and requires each
// continuation byte to be 10xxxxxx. It throws on a bad lead byte, a bad continuation byte or a
// sequence cut off by the end.
std::u16string Utf16(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) throw std::runtime_error("a text is not UTF-8");
    // The lead byte keeps its low payload bits by the mask 0x7F >> length: 0x1F for two bytes,
    // 0x0F for three, 0x07 for four.
    char32_t point = length == 1 ? c : c & (0x7F >> length);
    for (unsigned k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next >> 6) != 2) throw std::runtime_error("a text is not UTF-8");
      point = point << 6 | (next & 0x3F);
    }
    i += length;
    // Points above 0xFFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving 0xD83D
    // and then 0xDE00.
    if (point >= 0x10000) {
      point -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (point >> 10));
      out += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
    } else {
      out += static_cast<char16_t>(point);
    }
  }
  return out;
}

// Appends fields little-endian to one growing buffer. Alignment is measured from the buffer's
// start, which is the template's start.
class Writer {
 public:
  void Word(unsigned value) {
    m_bytes.push_back(static_cast<unsigned char>(value & 0xFF));
    m_bytes.push_back(static_cast<unsigned char>(value >> 8 & 0xFF));
  }
  // The low word comes first, so 0x50000000 becomes the bytes 00 00 00 50.
  void Dword(std::uint32_t value) {
    Word(value & 0xFFFF);
    Word(value >> 16);
  }
  void Byte(unsigned value) { m_bytes.push_back(static_cast<unsigned char>(value)); }
  // An empty text writes just the terminating 0x0000.
  void String(const std::string& text) {
    for (char16_t unit : Utf16(text)) Word(unit);
    Word(0);
  }
  // 0xFFFF marks the next word as an ordinal instead of the first unit of a string.
  void Ordinal(unsigned number) {
    Word(0xFFFF);
    Word(number);
  }
  void AlignDword() {
    while (m_bytes.size() % 4) m_bytes.push_back(0);
  }
  std::vector<unsigned char> Bytes() const { return m_bytes; }

 private:
  std::vector<unsigned char> m_bytes;
};

// Holds one checked control statement. When classOrdinal is set, classNumber is written and cls is
// not; text holds either a quoted title or the unquoted #N form.
struct Control {
  std::uint32_t style = 0, exStyle = 0;
  long x = 0, y = 0, cx = 0, cy = 0, id = 0;
  std::string cls;
  bool classOrdinal = false;
  unsigned classNumber = 0;
  Token text;
};

// placed records that a dialog statement was seen. A font statement that leaves out fields keeps
// charset 1, weight 0 and italic 0.
struct Dialog {
  bool placed = false;
  std::uint32_t style = 0, exStyle = 0;
  long x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;
  bool hasFont = false;
  long points = 0, weight = 0, italic = 0, charset = 1;
  std::string face;
  std::vector<Control> controls;
};

// Counts include the statement word, so caption needs exactly two tokens.
void Expect(const std::vector<Token>& t, size_t least, size_t most, const std::string& statement) {
  if (t.size() < least || t.size() > most) throw std::runtime_error(statement + " has a wrong number of fields");
}

Control ControlOf(const std::vector<Token>& t) {
  // Nine tokens is the least: the word, seven fields and one style token.
  if (t.size() < 9) throw std::runtime_error("control needs ID CLASS TEXT X Y CX CY STYLE");
  Control c;
  c.id = Number(t[1], 0, 65535, "the id");
  c.cls = t[2].text;
  std::string upper;
  // Only ASCII letters are upper-cased, so button, Button and BUTTON all give 0x80. Other class
  // names are written as typed.
  for (char ch : c.cls) upper += static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  if (auto ordinal = kClassOrdinals.find(upper); ordinal != kClassOrdinals.end()) {
    c.classOrdinal = true;
    c.classNumber = ordinal->second;
  } else if (c.cls.empty()) {
    throw std::runtime_error("a control needs a class");
  }
  c.text = t[3];
  if (!c.text.quoted && (c.text.text.size() < 2 || c.text.text[0] != '#'))
    throw std::runtime_error("a control's text is \"text\" or #N");
  // N is checked here so that the error carries the line number; CompileDialog parses it again
  // when writing.
  if (!c.text.quoted) Number({c.text.text.substr(1), false}, 0, 65535, "the ordinal");
  c.x = Number(t[4], -32768, 32767, "the x");
  c.y = Number(t[5], -32768, 32767, "the y");
  c.cx = Number(t[6], 0, 32767, "the width");
  c.cy = Number(t[7], 0, 32767, "the height");
  size_t ex = 8;
  while (ex < t.size() && !(t[ex].text == "ex" && !t[ex].quoted)) ++ex;
  c.style = Expression(t, 8, ex);
  if (ex < t.size()) c.exStyle = Expression(t, ex + 1, t.size());
  return c;
}

Dialog Parse(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  Dialog d;
  bool styled = false;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    try {
      std::vector<Token> t = Tokens(line);
      // A line whose first token is unquoted and starts with '#' is a comment; a blank line gives
      // no tokens.
      if (t.empty() || (!t[0].quoted && t[0].text[0] == '#')) continue;
      const std::string& word = t[0].text;
      // A repeated statement overwrites the earlier one, while controls accumulate in the order
      // written.
      if (word == "dialog") {
        Expect(t, 5, 5, word);
        d.placed = true;
        d.x = Number(t[1], -32768, 32767, "the x");
        d.y = Number(t[2], -32768, 32767, "the y");
        d.cx = Number(t[3], 0, 32767, "the width");
        d.cy = Number(t[4], 0, 32767, "the height");
      } else if (word == "style") {
        d.style = Expression(t, 1, t.size());
        styled = true;
      } else if (word == "exstyle") {
        d.exStyle = Expression(t, 1, t.size());
      } else if (word == "caption") {
        Expect(t, 2, 2, word);
        if (!t[1].quoted) throw std::runtime_error("the caption is a \"text\"");
        d.caption = t[1].text;
      } else if (word == "font") {
        Expect(t, 3, 6, word);
        d.hasFont = true;
        d.points = Number(t[1], 1, 65535, "the point size");
        if (!t[2].quoted) throw std::runtime_error("the face is a \"text\"");
        d.face = t[2].text;
        if (t.size() > 3) d.weight = Number(t[3], 0, 1000, "the weight");
        if (t.size() > 4) d.italic = Number(t[4], 0, 1, "italic");
        if (t.size() > 5) d.charset = Number(t[5], 0, 255, "the charset");
      } else if (word == "control") {
        d.controls.push_back(ControlOf(t));
      } else {
        throw std::runtime_error("the statement " + word + " is not known");
      }
    } catch (const std::runtime_error& e) {
      // Prefixes every error from one line with path:line, for example setup.dlg:7: the width ...
      throw std::runtime_error(path + ":" + std::to_string(number) + ": " + e.what());
    }
  }
  // These checks run after the whole file is read, so statements may come in any order. Their
  // errors name the path but no line.
  if (!d.placed || !styled) throw std::runtime_error(path + ": a dialog needs its dialog and style statements");
  if (d.hasFont != ((d.style & DS_SETFONT) != 0))
    throw std::runtime_error(path + ": a font statement goes with DS_SETFONT in the style, and only with it");
  // The count is written as one 16-bit word.
  if (d.controls.size() > 65535) throw std::runtime_error(path + ": too many controls");
  return d;
}

}  // namespace

// Parse has already checked every range, so the casts below only narrow values to their field
// widths.
std::vector<unsigned char> CompileDialog(const std::string& path) {
  const Dialog d = Parse(path);
  Writer w;
  w.Word(1);
  // Version 1 followed by 0xFFFF marks the template as the extended form.
  w.Word(0xFFFF);
  // The help id is always 0, since the description has no statement for it.
  w.Dword(0);
  w.Dword(d.exStyle);
  w.Dword(d.style);
  w.Word(static_cast<unsigned>(d.controls.size()));
  // Masking keeps the two's-complement low 16 bits, so an x of -10 is written as 0xFFF6.
  for (long v : {d.x, d.y, d.cx, d.cy}) w.Word(static_cast<unsigned>(v & 0xFFFF));
  w.Word(0);
  w.Word(0);
  // The title is always written; with no caption statement it is just 0x0000.
  w.String(d.caption);
  if (d.hasFont) {
    w.Word(static_cast<unsigned>(d.points));
    w.Word(static_cast<unsigned>(d.weight));
    w.Byte(static_cast<unsigned>(d.italic));
    w.Byte(static_cast<unsigned>(d.charset));
    w.String(d.face);
  }
  for (const Control& c : d.controls) {
    // Variable-length strings leave the size arbitrary, so padding is needed: at 47 bytes, one
    // zero byte brings the next item to offset 48.
    w.AlignDword();
    w.Dword(0);
    w.Dword(c.exStyle);
    w.Dword(c.style);
    for (long v : {c.x, c.y, c.cx, c.cy}) w.Word(static_cast<unsigned>(v & 0xFFFF));
    // The extended item stores its id as a full 32-bit field.
    w.Dword(static_cast<std::uint32_t>(c.id));
    if (c.classOrdinal)
      w.Ordinal(c.classNumber);
    else
      w.String(c.cls);
    if (c.text.quoted)
      w.String(c.text.text);
    else
      w.Ordinal(static_cast<unsigned>(Number({c.text.text.substr(1), false}, 0, 65535, "the ordinal")));
    // No creation data follows any control.
    w.Word(0);
  }
  return w.Bytes();
}

}  // namespace winplat::rc
