// ParseContext: one instruction or query line being taken apart by one node parser,
// with the error form every parser shares.
#pragma once

#include <cstddef>

#include "evaluators/expression_result.h"
#include "win/types.h"

class RootEvaluator;

class ParseContext {
 public:
  // Keeps references to the line, the root and the name (a zero-terminated text such
  // as u"MemberMapEvaluator"); all three must outlive the context. Throws
  // EvaluationErr through RaiseError: "No processable input" for an empty line,
  // "Not trimmed" when it begins or ends with TAB, LF, CR or blank.
  ParseContext(const WString& line, RootEvaluator& root, const WCHAR* evaluatorName);
  // The same for a line that carries a secret from `maskFrom` on (see MaskFrom).
  ParseContext(const WString& line, RootEvaluator& root, const WCHAR* evaluatorName, size_t maskFrom);
  ParseContext(const ParseContext&) = delete;
  ParseContext& operator=(const ParseContext&) = delete;

  // Splits the line at its first unit of `separators` into verb, separator and rest;
  // at "(" the argument runs to the first unquoted ")" and the rest follows it.
  // Throws "Missing verb" when the verb is empty and the separator is not "(".
  void SplitVerb(const WCHAR* separators);
  // Evaluates the rest as a value (context 1) into the result; an error is raised
  // again with this context's prefix (masked, see MaskFrom, when the line holds a secret),
  // a NumberRangeErr as one, so that a member can answer with its own range.
  void EvaluateArgument();
  // From unit `position` on, the line holds a secret: messages show the line with
  // "********" in its place, and errors of evaluating the rest show no quoted text and
  // no position.
  void MaskFrom(size_t position) { m_maskFrom = position; }
  // Throws EvaluationErr: name + ": " + ("Input '" + line + "': " when the line is
  // not empty) + message.
  [[noreturn]] void RaiseError(const WString& message) const;
  // The text RaiseError throws.
  WString ErrorText(const WString& message) const;

  WCHAR Separator() const { return m_separator; }
  const WString& Verb() const { return m_verb; }
  const WString& Argument() const { return m_argument; }
  const WString& Rest() const { return m_rest; }
  const ExpressionResult& Result() const { return m_result; }

 private:
  WCHAR m_separator = 0;
  WString m_verb;
  WString m_argument;
  WString m_rest;
  ExpressionResult m_result;
  const WString& m_input;
  RootEvaluator& m_root;
  const WCHAR* m_evaluatorName;
  size_t m_maskFrom = WString::npos;
};
