/*
 * Splits a wide command line into tokens in two passes. Tokenize finds each token's span,
 * honouring double quotes and, with kBackslashEscapes, escaped quotes. AddToken unquotes the span
 * and files it either as a word or as an option kept by name in a map ordered by NameOrder. Each
 * constructor first keeps both a wide and an ANSI copy of the line, then calls Init, which must
 * set the map's comparator before any token is added. Lookups mark tokens used and ExcludeRange
 * hides them; CheckNoCommand and CheckAllUsed then throw Err for whatever stayed unmarked.
 */
#include "installer/cmd_line.h"

#include "VoRarEzu/crypto/wipe.h"
#include "VoRarEzu/text/text_convert.h"
#include "win/crt.h"
#include "win/win.h"

namespace {

// Zeroes the units in place; the size stays, so the string afterwards holds that many zero units.
void WipeUnits(std::u16string& units) { SecureZero(units.data(), units.size() * sizeof(char16_t)); }

// The C locale's case-insensitive order: letters compared as lower case.
char16_t LowerUnit(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Reads a narrow name as ANSI code page text and widens it, so the char* lookups compare against
// the wide option names.
Utf16Text Wide(const char* narrow) {
  Utf16Text wide;
  CodePageToUtf16(CodePageText(narrow, kTextAll, GetACP()), wide);
  return wide;
}

// The reverse conversion, used by the narrow overloads and by the error texts.
CodePageText Narrow(const std::u16string& wide) {
  CodePageText narrow(GetACP());
  Utf16ToCodePage(Utf16Text(wide), narrow);
  return narrow;
}

}  // namespace

CmdLine::Err::Err(const std::string& message) : TException(CodePageText(message, 0, kTextAll, GetACP())) {}

bool CmdLine::NameOrder::operator()(const std::u16string& a, const std::u16string& b) const {
  if (caseSensitive) return a < b;
  // Compares unit by unit with only A to Z folded, so "Abc" sorts before "abd" (c < d) and "ab"
  // equals "AB"; when one name is a prefix of the other, the shorter sorts first.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = LowerUnit(a[i]), y = LowerUnit(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

CmdLine::CmdLine(WCHAR* line, int flags) : m_flags(flags), m_lineNarrow(GetACP()), m_line(line) {
  Utf16ToCodePage(m_line, m_lineNarrow);
  // The caller's buffer is zeroed up to its terminator only after both copies exist.
  if ((flags & kWipe) && line)
    for (WCHAR* p = line; *p; ++p) *p = 0;
  Init(flags);
}

CmdLine::CmdLine(char* line, int flags) : m_flags(flags), m_lineNarrow(line, kTextAll, GetACP()) {
  CodePageToUtf16(m_lineNarrow, m_line);
  // The ANSI copy's Length() gives the number of bytes to zero in the caller's buffer.
  if ((flags & kWipe) && line) SecureZero(line, m_lineNarrow.Length());
  Init(flags);
}

CmdLine::CmdLine(Utf16Text& line, int flags) : m_flags(flags), m_lineNarrow(GetACP()), m_line(line) {
  Utf16ToCodePage(m_line, m_lineNarrow);
  if (flags & kWipe) WipeWideText(line);
  Init(flags);
}

CmdLine::CmdLine(CodePageText& line, int flags) : m_flags(flags), m_lineNarrow(line) {
  CodePageToUtf16(m_lineNarrow, m_line);
  if (flags & kWipe) WipeNarrowText(line);
  Init(flags);
}

CmdLine::~CmdLine() {
  if (!(m_flags & kWipe)) return;
  WipeWideText(m_line);
  for (Token& token : m_tokens) {
    WipeUnits(token.m_name);
    WipeUnits(token.m_value);
  }
}

void CmdLine::Init(int flags) {
  // The comparator is fixed here, before Tokenize inserts any name; with kCaseSensitive the plain
  // unit order is used, otherwise A to Z are folded.
  m_options = OptionMap(NameOrder{(flags & kCaseSensitive) != 0});
  // Both cursors start at the end, so NextOption before FirstOption answers false.
  m_lookupCursor = m_options.end();
  m_optionCursor = m_options.end();
  Tokenize();
}

// Finds spans only: runs not broken by space, tab, CR or LF outside quotes. Quotes stay inside the
// span, so a "b c" d gives the spans a, "b c" and d, and AddToken strips the quotes.
void CmdLine::Tokenize() {
  const std::u16string& line = m_line.Str();
  const size_t n = line.size();
  size_t start = 0;
  size_t pos = 0;
  bool inQuotes = false;
  for (;;) {
    size_t i = pos;
    for (; i < n; ++i) {
      const char16_t c = line[i];
      if (c == u'"') break;
      if (!inQuotes && (c == u'\r' || c == u'\n' || c == u'\t' || c == u' ')) break;
    }
    if (i >= n) {
      // The last span runs to the end of the line; an unclosed quote also just runs to the end.
      if (start < n) AddToken(static_cast<int>(start), static_cast<int>(n));
      return;
    }
    pos = i + 1;
    if (line[i] != u'"') {
      // Consecutive whitespace gives empty spans, which are skipped.
      if (i != start) AddToken(static_cast<int>(start), static_cast<int>(i));
      start = i + 1;
      continue;
    }
    // A quote after an odd number of backslashes in the token is escaped.
    bool escaped = false;
    if ((m_flags & kBackslashEscapes) && i > start && line[i - 1] == u'\\') {
      size_t further = 0;
      // Counts the backslashes before the one at i-1, stopping at start. With x and three
      // backslashes before the quote, further is 2, which is even, so the quote is escaped and
      // inQuotes stays.
      for (size_t j = i - 1; j > start && line[j - 1] == u'\\'; --j) ++further;
      escaped = further % 2 == 0;
    }
    if (!escaped) inQuotes = !inQuotes;
  }
}

// Unquotes the span into text and files it as an option or a word; each temporary copy is zeroed
// before it is dropped.
void CmdLine::AddToken(int start, int end) {
  const std::u16string& line = m_line.Str();
  std::u16string text;
  bool escape = false;
  bool quotePending = false;
  bool quoted = false;  // inside a quoted part, as the tokenizer saw it
  for (int i = start; i < end; ++i) {
    const char16_t c = line[static_cast<size_t>(i)];
    if (c == u'\\') {
      // The second backslash of a pair is dropped, so two backslashes give one when escapes are
      // on; without the flag, escape never becomes true.
      if (escape) {
        escape = false;
      } else {
        text += c;
        quotePending = false;
        escape = (m_flags & kBackslashEscapes) != 0;
      }
    } else if (c == u'"') {
      if (escape) {
        escape = false;
        // The backslash already appended becomes the quote, so an escaped quote is literal and
        // does not toggle quoted.
        text.back() = u'"';
      } else if (quotePending) {
        // A quote right after a closing one is a literal quote, and opens again.
        quotePending = false;
        quoted = true;
        text += c;
      } else {
        // Dropped; a closing quote may start a doubled pair ("" alone stays empty).
        quotePending = quoted && (m_flags & kDoubledQuotes) != 0;
        quoted = !quoted;
      }
    } else {
      escape = false;
      quotePending = false;
      text += c;
    }
  }
  // A token that unquotes to nothing, such as "" alone, yields no token, so it takes no word
  // index.
  if (text.empty()) return;

  // A lone - or / is a word. The test looks at the unquoted text, so a quoted "-x" is still an
  // option.
  const bool option = text.size() > 1 && (text[0] == u'-' || ((m_flags & kSlashOptions) && text[0] == u'/'));
  if (!option) {
    Token word;
    word.m_start = start;
    word.m_end = end;
    word.m_name = text;
    m_words.push_back(static_cast<int>(m_tokens.size()));
    m_tokens.push_back(std::move(word));
  } else {
    const size_t equals = text.find(u'=');
    // The name runs from after the prefix to the first '='. So -a=b=c gives the name a and the
    // value b=c, and -=v gives an empty name.
    std::u16string name = text.substr(1, equals == std::u16string::npos ? std::u16string::npos : equals - 1);
    // -a= has a value, an empty one, so HasOption("a") is false while GetOptionValue gives an
    // empty string.
    const bool hasValue = equals != std::u16string::npos;
    std::u16string value = hasValue ? text.substr(equals + 1) : std::u16string();
    auto found = m_options.find(name);
    if (found != m_options.end()) {
      // A repeated option keeps its first place; the last value holds.
      Token& token = m_tokens[static_cast<size_t>(found->second)];
      // The old value is zeroed before it is replaced. The token keeps the first occurrence's
      // place, so ExcludeRange over a later occurrence does not reach it.
      WipeUnits(token.m_value);
      token.m_hasValue = hasValue;
      token.m_value = value;
      WipeUnits(name);
    } else {
      Token token;
      token.m_start = start;
      token.m_end = end;
      token.m_name = name;
      token.m_hasValue = hasValue;
      token.m_value = value;
      // The map stores the token's index, which stays valid as m_tokens grows and reallocates.
      m_options.emplace(name, static_cast<int>(m_tokens.size()));
      m_tokens.push_back(std::move(token));
    }
    WipeUnits(value);
  }
  WipeUnits(text);
}

CmdLine::Token* CmdLine::FindOption(const std::u16string& name) {
  // An excluded option reads as missing.
  m_lookupCursor = m_options.find(name);
  if (m_lookupCursor == m_options.end()) return nullptr;
  Token& token = m_tokens[static_cast<size_t>(m_lookupCursor->second)];
  return token.m_excluded ? nullptr : &token;
}

// Always true, so each lookup can end by returning it.
bool CmdLine::Found(Token& token, Position* pos, bool mark) {
  if (pos) *pos = {token.m_start, token.m_end};
  if (mark) token.m_used = true;
  return true;
}

// Each name is tried on its own; with kSlashOptions /? counts, and without kCaseSensitive so does
// -HELP.
bool CmdLine::IsHelpRequested() { return HasOption("?") || HasOption("h") || HasOption("help"); }

bool CmdLine::HasOption(const Utf16Text& name, Position* pos, bool mark) {
  Token* token = FindOption(name.Str());
  // An option given with '=' does not count here, even when its value is empty.
  if (!token || token->m_hasValue) return false;
  return Found(*token, pos, mark);
}

bool CmdLine::HasOption(const char* name, Position* pos, bool mark) { return HasOption(Wide(name), pos, mark); }

bool CmdLine::GetOptionValue(const Utf16Text& name, Utf16Text& value, Position* pos, bool mark) {
  Token* token = FindOption(name.Str());
  if (!token || !token->m_hasValue) return false;
  value.Assign(token->m_value);
  return Found(*token, pos, mark);
}

bool CmdLine::GetOptionValue(const char* name, CodePageText& value, Position* pos, bool mark) {
  Utf16Text wide;
  if (!GetOptionValue(Wide(name), wide, pos, mark)) return false;
  value = CodePageText(GetACP());
  Utf16ToCodePage(wide, value);
  return true;
}

bool CmdLine::GetOptionValue(const char* name, LONG& value, Position* pos, bool mark) {
  Utf16Text wide;
  if (!GetOptionValue(Wide(name), wide, pos, mark)) return false;
  value = _wtol(wide.Data());
  return true;
}

bool CmdLine::GetCommand(Utf16Text& command, Position* pos, bool mark) {
  // Only token 0 can be the command. If the line starts with an option, m_words[0] is not 0 and
  // there is no command.
  if (m_words.empty() || m_words[0] != 0 || m_tokens[0].m_excluded) return false;
  command.Assign(m_tokens[0].m_name);
  return Found(m_tokens[0], pos, mark);
}

bool CmdLine::GetCommand(CodePageText& command, Position* pos, bool mark) {
  Utf16Text wide;
  if (!GetCommand(wide, pos, mark)) return false;
  command = Narrow(wide.Str());
  return true;
}

bool CmdLine::GetWord(unsigned index, Utf16Text& word, Position* pos, bool mark) {
  // The index counts words only, so options between words do not shift it.
  if (index >= m_words.size()) return false;
  Token& token = m_tokens[static_cast<size_t>(m_words[index])];
  if (token.m_excluded) return false;
  word.Assign(token.m_name);
  return Found(token, pos, mark);
}

bool CmdLine::GetWord(unsigned index, CodePageText& word, Position* pos, bool mark) {
  Utf16Text wide;
  if (!GetWord(index, wide, pos, mark)) return false;
  word = Narrow(wide.Str());
  return true;
}

bool CmdLine::CurrentOption(Utf16Text& name, bool& hasValue, Utf16Text& value, Position* pos, bool mark) {
  if (m_optionCursor == m_options.end()) return false;
  Token& token = m_tokens[static_cast<size_t>(m_optionCursor->second)];
  if (token.m_excluded) return false;
  name.Assign(token.m_name);
  hasValue = token.m_hasValue;
  value.Assign(token.m_value);
  return Found(token, pos, mark);
}

bool CmdLine::FirstOption(Utf16Text& name, bool& hasValue, Utf16Text& value, Position* pos, bool mark) {
  m_optionCursor = m_options.begin();
  return CurrentOption(name, hasValue, value, pos, mark);
}

bool CmdLine::NextOption(Utf16Text& name, bool& hasValue, Utf16Text& value, Position* pos, bool mark) {
  // Stays on an excluded option, so every later call keeps answering false.
  if (m_optionCursor == m_options.end() || m_tokens[static_cast<size_t>(m_optionCursor->second)].m_excluded)
    return false;
  ++m_optionCursor;
  return CurrentOption(name, hasValue, value, pos, mark);
}

bool CmdLine::FirstOption(CodePageText& name, bool& hasValue, CodePageText& value, Position* pos, bool mark) {
  Utf16Text wideName, wideValue;
  if (!FirstOption(wideName, hasValue, wideValue, pos, mark)) return false;
  name = Narrow(wideName.Str());
  value = Narrow(wideValue.Str());
  return true;
}

bool CmdLine::NextOption(CodePageText& name, bool& hasValue, CodePageText& value, Position* pos, bool mark) {
  Utf16Text wideName, wideValue;
  if (!NextOption(wideName, hasValue, wideValue, pos, mark)) return false;
  name = Narrow(wideName.Str());
  value = Narrow(wideValue.Str());
  return true;
}

int CmdLine::ExcludeRange(const Position& range) {
  // The range may come reversed: {5, 2} covers units 2 to 5.
  const int low = std::min(range.start, range.end);
  const int high = std::max(range.start, range.end);
  int count = 0;
  for (Token& token : m_tokens) {
    if (token.m_excluded) continue;
    // A token is hit when range.start lies inside it (end exclusive) or when the token begins
    // within [low, high] inclusive. With {5, 2}, a token at 0..4 escapes and a token at 3..7 is
    // hit.
    const bool startInside = range.start >= token.m_start && range.start < token.m_end;
    const bool tokenInside = token.m_start >= low && token.m_start <= high;
    if (startInside || tokenInside) {
      token.m_excluded = true;
      ++count;
    }
  }
  return count;
}

void CmdLine::CheckNoCommand() {
  // Nothing to check when the line is empty or starts with an option.
  if (m_words.empty() || m_words[0] != 0) return;
  const Token& first = m_tokens[0];
  if (first.m_used || first.m_excluded) return;
  throw Err(std::string("Invalid command: ") + Narrow(first.m_name).Str() + ".");
}

void CmdLine::CheckAllUsed(bool includeFirst) {
  std::string message;
  auto add = [&message](const std::string& line) { message += (message.empty() ? "" : "\n") + line; };
  for (int index : m_words) {
    const Token& word = m_tokens[static_cast<size_t>(index)];
    // Token 0 is skipped unless includeFirst, so a program path is not reported.
    if ((index == 0 && !includeFirst) || word.m_used || word.m_excluded) continue;
    add("Invalid command option: " + Narrow(word.m_name).Str() + ".");
  }
  for (const auto& entry : m_options) {
    const Token& option = m_tokens[static_cast<size_t>(entry.second)];
    if (option.m_used || option.m_excluded) continue;
    // Options are reported with '-' whatever prefix was typed, and in name order rather than line
    // order.
    std::string line = "Invalid command parameter: -" + Narrow(option.m_name).Str();
    if (option.m_hasValue) line += "=" + Narrow(option.m_value).Str();
    add(line + ".");
  }
  // Everything unused is gathered first, so one Err lists it all.
  if (!message.empty()) throw Err(message);
}
