// Trimming, lower-casing, replacing and tag pairing.
#include "VoRarEzu/text/string_helpers.h"

namespace {

// The whitespace set, built at first use.
const WString& Whitespace() {
  // A function-local static is built once, on the first call, so the set exists before any use,
  // even from other static initialisers.
  static const WString units = u"\t\n\r ";
  return units;
}

template <class String>
String TrimLeftOf(const String& text, const String& whitespace) {
  const size_t first = text.find_first_not_of(whitespace);
  // npos means the text is empty or all whitespace, which gives an empty string.
  return first == String::npos ? String() : text.substr(first);
}

template <class String>
String TrimRightOf(const String& text, const String& whitespace) {
  const size_t last = text.find_last_not_of(whitespace);
  // last + 1 is the length that keeps the last non-whitespace unit.
  return last == String::npos ? String() : text.substr(0, last + 1);
}

const std::string kNarrowWhitespace = "\t\n\r ";

template <class String>
bool ReplaceAllIn(String& text, const String& from, const String& to) {
  // An empty from would be found at every position and the loop would never finish. A from equal
  // to to would change nothing yet still report true.
  if (from.empty() || text.empty() || from == to) return false;
  bool changed = false;
  // The next search starts after the inserted to, so a to that contains from is not replaced
  // again. In "aa" with from "a" and to "aa", hits at 0 and then 2 give "aaaa", and the loop ends.
  for (size_t at = text.find(from); at != String::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
    changed = true;
  }
  return changed;
}

template <class String>
bool MatchSeparatedIn(const String& text, const String& open, const String& close) {
  if (open.empty() && close.empty()) return true;
  if (open.empty() || close.empty() || open == close) return false;
  // o is the next opening tag still to be paired, and start is where the next closing tag may be
  // sought. Each round pairs one opening tag with the first closing tag after the previous pair.
  size_t o = text.find(open);
  size_t start = 0;
  while (true) {
    const size_t c = text.find(close, start);
    if (o == String::npos || c == String::npos) return o == String::npos && c == String::npos;
    // With "[" and "]": "][" fails here because the close comes first. "[[]]" fails on the inner
    // "[". "[][" fails because an opening tag is left over. "[]" passes once both searches run
    // out.
    if (c < o) return false;
    // A second opening tag that starts before the closing tag ends.
    const size_t again = text.find(open, o + 1);
    if (again != String::npos && again + open.size() <= c + 1) return false;
    o = text.find(open, c + 1);
    start = c + 1;
  }
}

}  // namespace

WString TrimLeft(const WString& text) { return TrimLeftOf(text, Whitespace()); }

WString TrimRight(const WString& text) { return TrimRightOf(text, Whitespace()); }

std::string TrimLeft(const std::string& text) { return TrimLeftOf(text, kNarrowWhitespace); }

std::string TrimRight(const std::string& text) { return TrimRightOf(text, kNarrowWhitespace); }

std::vector<std::string> SplitText(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    // substr with npos takes the rest of the text. When the text ends in a separator, start equals
    // the size, so the last part is empty rather than an error. "a;;b" gives "a", "", "b".
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

WString TrimWhitespace(const WString& text) { return TrimLeft(TrimRight(text)); }

bool StartsWithoutWhitespace(const WString& text) {
  // Only the first unit is checked.
  return text.empty() || Whitespace().find(text[0]) == WString::npos;
}

// A null pointer is compared as the empty literal instead of being read.
bool WideStringEquals(const WString& text, const WCHAR* units) { return text == (units ? units : u""); }

void TruncateAtNul(WString& text) {
  // resize drops the zero unit and everything after it; a text without a zero unit is left as it
  // is.
  const size_t nul = text.find(u'\0');
  if (nul != WString::npos) text.resize(nul);
}

char ToLowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

std::string ToLowerCopy(const std::string& text) {
  std::string out(text);
  for (char& c : out) c = ToLowerChar(c);
  return out;
}

bool ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  return ReplaceAllIn(text, from, to);
}

bool ReplaceAll(WString& text, const WString& from, const WString& to) { return ReplaceAllIn(text, from, to); }

bool MatchSeparated(const std::string& text, const std::string& open, const std::string& close) {
  return MatchSeparatedIn(text, open, close);
}

bool MatchSeparated(const WString& text, const WString& open, const WString& close) {
  return MatchSeparatedIn(text, open, close);
}
