/*
 * Clears, prints and compares the typed value of an expression. The type chooses whether m_value
 * or m_text carries the value.
 */
#include "evaluators/expression_result.h"

#include "VoRarEzu/text/number_text.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/language_text.h"

void ExpressionResult::Clear() {
  m_type = kNumber;
  m_isMemberPath = false;
  m_value = 0;
  m_text.clear();
}

WString& ExpressionResult::ToString(WString& out, bool quoted) const {
  switch (m_type) {
    case kNumber:
      out = UIntToWideString(m_value);
      break;
    case kIpAddress:
      FormatIpAddressW(m_value, out);
      break;
    case kString:
      // Only strings take the quoted form; a literal prints bare even when `quoted` is set.
      out = quoted ? EscapeForDisplay(m_text) : m_text;
      break;
    case kLiteral:
      out = m_text;
      break;
    default:
      // m_type is a plain int32_t, so any value outside 0 to 3 lands here.
      throw EvaluationErr(u"ExpressionResult::ToString(): unrecognized value type " + IntToWideString(m_type));
  }
  return out;
}

bool ExpressionResult::Equals(const ExpressionResult& other) const {
  if (m_type != other.m_type) return false;
  switch (m_type) {
    case kNumber:
    case kIpAddress:
      return m_value == other.m_value;
    case kString:
    case kLiteral:
      return m_text == other.m_text;
    default:
      // Two results of the same unknown type never compare equal.
      return false;
  }
}
