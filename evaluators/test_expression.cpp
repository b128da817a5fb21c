#include "evaluators/test_expression.h"

#include "VoRarEzu/text/string_helpers.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/evaluator.h"
#include "evaluators/expression_result.h"
#include "evaluators/language_text.h"
#include "evaluators/root_evaluator.h"

namespace {

enum class Relation { kGreaterEqual, kLessEqual, kGreater, kLess, kEqual, kNotEqual };

struct SymbolOperator {
  const char16_t* text;
  Relation relation;
};

// Tried in this order after white space.
const SymbolOperator kSymbols[] = {
    {u">=", Relation::kGreaterEqual}, {u"<=", Relation::kLessEqual}, {u">", Relation::kGreater},
    {u"<", Relation::kLess},          {u"==", Relation::kEqual},     {u"!=", Relation::kNotEqual},
};

const SymbolOperator kWords[] = {
    {u"ge", Relation::kGreaterEqual}, {u"le", Relation::kLessEqual}, {u"gt", Relation::kGreater},
    {u"lt", Relation::kLess},         {u"eq", Relation::kEqual},     {u"ne", Relation::kNotEqual},
};

bool Holds(Relation relation, int order) {
  switch (relation) {
    case Relation::kGreaterEqual:
      return order >= 0;
    case Relation::kLessEqual:
      return order <= 0;
    case Relation::kGreater:
      return order > 0;
    case Relation::kLess:
      return order < 0;
    case Relation::kEqual:
      return order == 0;
    case Relation::kNotEqual:
      return order != 0;
  }
  return false;
}

[[noreturn]] void Invalid(const WString& test, const WString& why) {
  throw EvaluationErr(u"Invalid test expression '" + test + u"' - " + why);
}

}  // namespace

bool IsolatedEvaluator::Test(const WString& test, RootEvaluator& root) {
  if (test.empty()) throw EvaluationErr(u"Test expression is empty");
  if (IsLanguageWhitespace(test.front()) || IsLanguageWhitespace(test.back()))
    throw EvaluationErr(u"Test expression '" + test + u"' is not trimmed");

  WString left;
  WString rest;
  const size_t at = test.find_first_of(u"!=<> \t");
  const WCHAR start = SplitTextAt(test, at == WString::npos ? -1 : static_cast<ptrdiff_t>(at), left, rest);
  if (left.empty()) Invalid(test, u"left-hand part is empty");
  if (rest.empty()) Invalid(test, u"no operator supplied");

  Relation relation = Relation::kEqual;
  bool stringKind = false;
  bool foldCase = false;
  WString right;
  const WCHAR second = rest.front();
  if ((start == u'>' || start == u'<') && second == u'=') {
    relation = start == u'>' ? Relation::kGreaterEqual : Relation::kLessEqual;
    right = rest.substr(1);
  } else if (start == u'>' || start == u'<') {
    relation = start == u'>' ? Relation::kGreater : Relation::kLess;
    right = rest;
  } else if ((start == u'=' || start == u'!') && second == u'=') {
    relation = start == u'=' ? Relation::kEqual : Relation::kNotEqual;
    right = rest.substr(1);
  } else if (start != u' ' && start != u'\t') {
    Invalid(test, u"unrecognized operator type");
  } else {
    const WString trimmed = TrimLeft(rest);
    bool found = false;
    for (const SymbolOperator& symbol : kSymbols) {
      const WString text(symbol.text);
      if (trimmed.compare(0, text.size(), text) == 0) {
        relation = symbol.relation;
        right = trimmed.substr(text.size());
        found = true;
        break;
      }
    }
    if (!found) {
      WString word;
      const size_t blank = trimmed.find_first_of(u" \t");
      SplitTextAt(trimmed, blank == WString::npos ? -1 : static_cast<ptrdiff_t>(blank), word, right);
      if (word.size() == 3 && word.back() == u'i') {
        foldCase = true;
        word.pop_back();
      }
      for (const SymbolOperator& named : kWords) {
        if (word.size() == 2 && word == named.text) {
          relation = named.relation;
          stringKind = true;
          found = true;
        }
      }
      if (!found) Invalid(test, u"no recognized operator present");
    }
  }
  right = TrimLeft(right);

  ExpressionResult l;
  m_entry.Query(left, root, WString(), WString(), l);
  ExpressionResult r;
  root.Evaluate(right, r, RootEvaluator::kValueContext);

  if (stringKind) {
    if (l.m_type != ExpressionResult::kString || r.m_type != ExpressionResult::kString)
      Invalid(test, u"string comparison attempted with non-string arguments");
    WString a;
    WString b;
    l.ToString(a, false);
    r.ToString(b, false);
    return Holds(relation, CompareUnitsFoldingAZ(a, b, foldCase));
  }
  if (l.m_type == ExpressionResult::kLiteral) {
    if (r.m_type != ExpressionResult::kLiteral)
      throw EvaluationErr(
          u"The left-hand side of test expression '" + test +
          u"' is a literal, while the right-hand side is not; literal can only be compared to a literal");
    if (relation != Relation::kEqual && relation != Relation::kNotEqual)
      Invalid(test, u"invalid operator for comparison of literal values");
    return (l.m_text == r.m_text) == (relation == Relation::kEqual);
  }
  if (r.m_type == ExpressionResult::kLiteral)
    throw EvaluationErr(u"The right-hand side of test expression '" + test +
                        u"' is a literal, while the left-hand side is not; literal can only be compared to a literal");
  if (l.m_type == ExpressionResult::kString)
    throw EvaluationErr(u"The left-hand side of test expression '" + test +
                        u"' is a string and cannot be compared numerically; use a string comparison operator");
  if (r.m_type == ExpressionResult::kString)
    throw EvaluationErr(u"The right-hand side of test expression '" + test +
                        u"' is a string and cannot be compared numerically; use a string comparison operator");
  const int order = l.m_value < r.m_value ? -1 : (l.m_value > r.m_value ? 1 : 0);
  return Holds(relation, order);
}

WString AppendTestExpressionHelp(const WString& indent) {
  static const char16_t* const kLines[] = {
      u"Example test expression:",
      u"  someType.someList.(name eqi \"steve\").someValue 123",
      u"affects the first entry of someList where the 'name' member is \"Steve\".",
      u"Numeric comparison operators: > < >= <= == !=",
      u"String comparison operators: gt lt ge le eq ne",
      u"Case-insensitive string comparison operators: gti lti gei lei eqi nei",
  };
  WString out;
  for (const char16_t* line : kLines) out += indent + line + u"\r\n";
  return out;
}
