/*
 * Holds one instruction or query line while a single evaluator parses it. The constructor refuses
 * empty or untrimmed input. SplitVerb cuts the line into verb, separator, an optional
 * parenthesised argument and the rest, and EvaluateArgument hands the rest to the root evaluator.
 * Every error leaves through ErrorText, which prefixes the evaluator name and the quoted line,
 * with the secret part replaced once MaskFrom has been set.
 */
#include "evaluators/parse_context.h"

#include "VoRarEzu/text/string_helpers.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/language_text.h"
#include "evaluators/masked_value.h"
#include "evaluators/root_evaluator.h"

ParseContext::ParseContext(const WString& line, RootEvaluator& root, const WCHAR* evaluatorName)
    : ParseContext(line, root, evaluatorName, WString::npos) {}

ParseContext::ParseContext(const WString& line, RootEvaluator& root, const WCHAR* evaluatorName, size_t maskFrom)
    : m_input(line),
      m_root(root),
      m_evaluatorName(evaluatorName != nullptr ? evaluatorName : u""),
      m_maskFrom(maskFrom) {
  if (line.empty()) RaiseError(u"No processable input");
  if (IsLanguageWhitespace(line.front()) || IsLanguageWhitespace(line.back())) RaiseError(u"Not trimmed");
}

void ParseContext::SplitVerb(const WCHAR* separators) {
  const size_t at = m_input.find_first_of(separators != nullptr ? separators : u"");
  // A line with no separator is passed to SplitTextAt as index -1.
  const ptrdiff_t index = at == WString::npos ? -1 : static_cast<ptrdiff_t>(at);
  m_separator = SplitTextAt(m_input, index, m_verb, m_rest);
  m_argument.clear();
  // At "(" the verb is right-trimmed and the argument runs to the first unquoted ")", so "Add (a,
  // \")\") x" keeps the quoted parenthesis in the argument.
  if (m_separator == u'(') {
    m_verb = TrimRight(m_verb);
    WString argument;
    WString rest;
    SplitTextAt(m_rest, FindFirstOfUnquoted(m_rest, u")"), argument, rest);
    m_argument = TrimWhitespace(argument);
    m_rest = rest;
    return;
  }
  // An empty verb is allowed only before "(".
  if (m_verb.empty()) RaiseError(u"Missing verb");
}

void ParseContext::EvaluateArgument() {
  try {
    // The value stays in m_result for callers to read through Result().
    m_root.Evaluate(m_rest, m_result, 1);
  } catch (const EvaluationErr& error) {
    const WString message = m_maskFrom == WString::npos ? error.Message() : MaskedMessage(error.Message());
    // A range error is thrown again as NumberRangeErr, so callers can still catch it by type.
    if (dynamic_cast<const NumberRangeErr*>(&error) != nullptr) throw NumberRangeErr(ErrorText(message));
    RaiseError(message);
  }
}

void ParseContext::RaiseError(const WString& message) const { throw EvaluationErr(ErrorText(message)); }

WString ParseContext::ErrorText(const WString& message) const {
  WString text(m_evaluatorName);
  text += u": ";
  if (!m_input.empty())
    text += u"Input '" + (m_maskFrom == WString::npos ? m_input : MaskedLine(m_input, m_maskFrom)) + u"': ";
  return text + message;
}
