/*
 * Parses instruction lines and value expressions for the root of a settings tree. Process handles
 * With, EndWith and "}" by keeping a stack of member-path prefixes, and passes every other line to
 * the root node under the innermost prefix. Evaluate dispatches on the first character to number
 * or IPv4 parsing, quoted-string unescaping, absolute "$" paths, literals or prefixed queries.
 * FoldString runs first in both. A With path is resolved through the root node's Query and must
 * come back as a canonical member path.
 */
#include "evaluators/root_evaluator.h"

#include <cerrno>
#include <cstdint>

#include "VoRarEzu/text/number_text.h"
#include "VoRarEzu/text/string_helpers.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/evaluator.h"
#include "evaluators/validators.h"
#include "win/crt.h"

namespace {

bool IsHexUnit(WCHAR unit) {
  return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') || (unit >= u'A' && unit <= u'F');
}

bool IsOctalUnit(WCHAR unit) { return unit >= u'0' && unit <= u'7'; }

// `count` units from `at` are all digits of the base, converted by the run time.
bool ConvertDigits(const WString& text, size_t at, size_t count, int base, WCHAR& unit) {
  if (at + count > text.size()) return false;
  for (size_t i = at; i < at + count; ++i) {
    if (!(base == 16 ? IsHexUnit(text[i]) : IsOctalUnit(text[i]))) return false;
  }
  const WString digits = text.substr(at, count);
  WCHAR* end = nullptr;
  const ULONG value = wcstoul(digits.c_str(), &end, base);
  if (end != digits.c_str() + digits.size()) return false;
  unit = static_cast<WCHAR>(value);
  return true;
}

}  // namespace

RootEvaluator::RootEvaluator(Evaluator& rootNode) : m_rootNode(rootNode) {
  m_window.m_owner = &rootNode;
  Clear();
}

bool RootEvaluator::FoldString(WString& out, const WString& in) {
  out = in;
  return true;
}

// A static empty string is returned when no clause is open, so the reference stays valid.
const WString& RootEvaluator::CurrentPrefix() const {
  static const WString none;
  return m_withClauses.empty() ? none : m_withClauses.back();
}

void RootEvaluator::Process(const WString& line) {
  WString folded;
  FoldString(folded, line);
  const WString text = TrimWhitespace(folded);
  if (text.empty()) throw EvaluationErr(u"RootEvaluator: instruction is empty");
  // "With" counts only when followed by a space or tab, so "WithClauses" or "Without" reach the
  // root node as ordinary lines; size > 4 guarantees that text[4] exists.
  if (text.size() > 4 && text.compare(0, 4, u"With") == 0 && (text[4] == u' ' || text[4] == u'\t')) {
    OpenWithClause(text);
    return;
  }
  if (text != u"EndWith" && text != u"}") {
    m_rootNode.Process(CurrentPrefix() + text, *this);
    return;
  }
  // The stack is checked before popping, so an extra EndWith throws and leaves the clauses
  // unchanged.
  if (m_withClauses.empty()) throw EvaluationErr(u"RootEvaluator: EndWith: there is no with clause to end");
  m_withClauses.pop_back();
}

void RootEvaluator::OpenWithClause(const WString& line) {
  // substr(5) skips "With" and its separator. A trailing "{" is dropped, so "With a.b {" and "With
  // a.b" are equal. A leading "$" makes the path absolute; otherwise it is relative, so "With y"
  // inside clause "x." queries "x.y".
  WString path = TrimWhitespace(line.substr(5));
  if (path.empty() || path == u"$" || path == u"{")
    throw EvaluationErr(u"RootEvaluator: the With clause requires a non-empty path parameter");
  if (path.back() == u'{') {
    path.pop_back();
    path = TrimRight(path);
  }
  if (!path.empty() && path.front() == u'$')
    path.erase(0, 1);
  else
    path = CurrentPrefix() + path;
  ExpressionResult target;
  m_rootNode.Query(path, *this, WString(), WString(), target);
  // The clause pushed is the canonical path the query returned plus ".", not the text as typed.
  if (target.m_type != ExpressionResult::kString || !target.m_isMemberPath)
    throw EvaluationErr(u"RootEvaluator: the With expression must resolve to a canonical member path");
  m_withClauses.push_back(target.m_text + u".");
}

void RootEvaluator::Evaluate(const WString& expression, ExpressionResult& result, int32_t context) {
  WString folded;
  FoldString(folded, expression);
  const WString text = TrimWhitespace(folded);
  result.Clear();
  // An empty value is an error, but an empty query answers the general help.
  if (text.empty()) {
    if (context == kValueContext) throw EvaluationErr(u"RootEvaluator: expression is empty");
    result.m_type = ExpressionResult::kString;
    result.m_text = GeneralHelpText();
    return;
  }
  const WCHAR first = text.front();
  // Only a digit or '+' starts a number; '-' does not. A '$' path skips the With prefix. In a
  // value context any other text is a literal; in the query context it is a prefixed member path,
  // except "WithClauses", which lists one clause per CRLF line.
  if (first == u'+' || (first >= u'0' && first <= u'9')) {
    EvaluateNumber(text, result);
    return;
  }
  if (first == u'"') {
    EvaluateString(text, result);
    return;
  }
  if (first == u'$') {
    m_rootNode.Query(TrimLeft(text.substr(1)), *this, WString(), WString(), result);
    return;
  }
  if (context == kValueContext) {
    result.m_type = ExpressionResult::kLiteral;
    result.m_text = text;
    return;
  }
  if (context != kQueryContext) throw EvaluationErr(u"RootEvaluator: unrecognized context value");
  if (text == u"WithClauses") {
    result.m_type = ExpressionResult::kString;
    if (m_withClauses.empty()) {
      result.m_text = u"No With clauses are currently active.";
    } else {
      for (const WString& clause : m_withClauses) result.m_text += clause + u"\r\n";
    }
    return;
  }
  m_rootNode.Query(CurrentPrefix() + text, *this, WString(), WString(), result);
}

void RootEvaluator::EvaluateNumber(const WString& text, ExpressionResult& result) {
  WCHAR* end = nullptr;
  // errno is reset so that ERANGE can come only from this call. Base 0 reads "0x" as hexadecimal
  // and a leading 0 as octal.
  errno = 0;
  const ULONG value = wcstoul(text.c_str(), &end, 0);
  const bool beyond = errno == ERANGE;
  result.m_type = ExpressionResult::kNumber;
  result.m_value = value;
  const size_t taken = static_cast<size_t>(end - text.c_str());
  // Beyond 32 bits a number is out of every range: never taken saturated.
  if (taken == text.size() && beyond) throw NumberRangeErr(RangeValidator::Refusal(0, UINT32_MAX));
  if (taken == text.size()) return;
  if (text[taken] == u'.' && value < 256) {
    unsigned int b = 0;
    unsigned int c = 0;
    unsigned int d = 0;
    WCHAR after = 0;
    const int fields = swscanf(text.c_str() + taken, u".%u.%u.%u%c", &b, &c, &d, &after);
    if (fields == 3 && b <= 255 && c <= 255 && d <= 255) {
      result.m_type = ExpressionResult::kIpAddress;
      result.m_value = (value << 24) | (b << 16) | (c << 8) | d;
      return;
    }
    if (fields == 3) throw EvaluationErr(u"RootEvaluator: invalid IP address '" + text + u"'");
    throw EvaluationErr(u"RootEvaluator: invalid numeric expression or IP address '" + text + u"'");
  }
  throw EvaluationErr(u"RootEvaluator: invalid numeric expression '" + text + u"'");
}

// Only the last unit is checked for the closing quote, so a lone '"' fails on size and an inner
// quote stays literal. Text between backslashes is copied in runs. Two-unit escapes advance by 2,
// \xHHHH by 6 and \ooo by 4; "\101" gives 0101 octal, 65. Error positions are offsets into the
// text without the opening quote, read when the throw happens.
void RootEvaluator::EvaluateString(const WString& text, ExpressionResult& result) {
  if (text.size() < 2 || text.back() != u'"')
    throw EvaluationErr(u"RootEvaluator: unmatched quote in string expression '" + text + u"'");
  const WString content = text.substr(1, text.size() - 2);
  WString value;
  size_t p = 0;
  while (p < content.size()) {
    const size_t escape = content.find(u'\\', p);
    if (escape == WString::npos) {
      value.append(content, p, WString::npos);
      break;
    }
    value.append(content, p, escape - p);
    p = escape;
    auto position = [&] { return u"' at position " + UIntToWideString(static_cast<uint32_t>(p)); };
    if (p + 1 >= content.size())
      throw EvaluationErr(u"RootEvaluator: invalid escape sequence in string expression '" + content + position());
    const WCHAR next = content[p + 1];
    WCHAR unit = 0;
    switch (next) {
      case u'"':
      case u'\'':
      case u'\\':
        unit = next;
        break;
      case u'a':
        unit = 7;
        break;
      case u'b':
        unit = 8;
        break;
      case u'f':
        unit = 12;
        break;
      case u'n':
        unit = 10;
        break;
      case u'r':
        unit = 13;
        break;
      case u't':
        unit = 9;
        break;
      case u'v':
        unit = 11;
        break;
      case u'x':
        if (!ConvertDigits(content, p + 2, 4, 16, unit))
          throw EvaluationErr(u"RootEvaluator: invalid hexadecimal escape sequence in string expression '" + content +
                              position() + u" - must have four hexadecimal digits");
        value += unit;
        p += 6;
        continue;
      default:
        if (IsOctalUnit(next)) {
          if (!ConvertDigits(content, p + 1, 3, 8, unit))
            throw EvaluationErr(u"RootEvaluator: invalid octal escape sequence in string expression '" + content +
                                position() + u" - must have three octal digits");
          value += unit;
          p += 4;
          continue;
        }
        throw EvaluationErr(u"RootEvaluator: unrecognized escape sequence in expression '" + content + position());
    }
    value += unit;
    p += 2;
  }
  result.m_type = ExpressionResult::kString;
  result.m_text = value;
}
