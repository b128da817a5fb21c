/*
 * Text helpers of the language parsers, working on UTF-16 units. They split text at an index, find
 * the first unquoted unit of a set, escape text for display, name code pages, join member paths
 * and compare with optional A-Z folding.
 */
#include "evaluators/language_text.h"

#include "VoRarEzu/text/number_text.h"

const WString& LanguageWhitespace() {
  static const WString set(u"\t\n\r ");
  return set;
}

bool IsLanguageWhitespace(WCHAR unit) { return unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u' '; }

WCHAR SplitTextAt(const WString& text, ptrdiff_t index, WString& head, WString& tail) {
  // For example, index 5 in "abc" gives head "abc", an empty tail and the result 0.
  if (index < 0 || static_cast<size_t>(index) >= text.size()) {
    head = text;
    tail.clear();
    return 0;
  }
  const size_t at = static_cast<size_t>(index);
  const WCHAR unit = text[at];
  WString after = text.substr(at + 1);  // copies first: head or tail may be the text itself
  head = text.substr(0, at);
  tail = std::move(after);
  return unit;
}

ptrdiff_t FindFirstOfUnquoted(const WString& text, const WCHAR* set) {
  // A null set matches nothing, so the scan only follows the quotes and returns -1.
  const WString units(set != nullptr ? set : u"");
  bool quoted = false;
  bool escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const WCHAR unit = text[i];
    // In the text a"b;c";d with the set ";", the first ';' lies inside quotes, so the result is 6.
    if (!quoted) {
      if (unit == u'"')
        quoted = true;
      else if (units.find(unit) != WString::npos)
        return static_cast<ptrdiff_t>(i);
    } else if (escaped) {
      // The escaped unit, even a quote, leaves the quoted part open.
      escaped = false;
    } else if (unit == u'\\') {
      escaped = true;
    } else if (unit == u'"') {
      quoted = false;
    }
  }
  return -1;
}

WString EscapeForDisplay(const WString& text) {
  WString out(1, u'"');
  for (WCHAR unit : text) {
    switch (unit) {
      case u'\t':
        out += u"\\t";
        break;
      case u'\n':
        out += u"\\n";
        break;
      case u'\r':
        out += u"\\r";
        break;
      case u'"':
        out += u"\\\"";
        break;
      case u'\\':
        out += u"\\\\";
        break;
      default:
        // For example, U+00E9 becomes \x00e9, four hex digits.
        if (unit > 127)
          out += u"\\x" + UIntToWideString(unit, 16, 4);
        else
          out += unit;
    }
  }
  out += u'"';
  return out;
}

WString CodePageName(uint32_t codePage) {
  if (codePage == 65001) return u"UTF-8";
  if (codePage == 65502) return u"ASCII";
  return u"code page " + UIntToWideString(codePage);
}

WString JoinMemberPath(const WString& path, const WString& name) {
  if (path.empty()) return name;
  return path + u"." + name;
}

int CompareUnitsFoldingAZ(const WString& a, const WString& b, bool foldAZ) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    uint32_t x = a[i];
    uint32_t y = b[i];
    if (foldAZ) {
      // Adding 0x20 maps only 'A'..'Z' to 'a'..'z'; other letters are compared as they are.
      if (x >= u'A' && x <= u'Z') x += 0x20;
      if (y >= u'A' && y <= u'Z') y += 0x20;
    }
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // When the common part is equal, the shorter text sorts first, so "ab" sorts before "abc".
  return a.size() < b.size() ? -1 : 1;
}
