// ExpressionResult: the typed value of an expression or the answer of a query.
#pragma once

#include <cstdint>

#include "win/types.h"

class ExpressionResult {
 public:
  enum Type : int32_t { kNumber = 0, kIpAddress = 1, kString = 2, kLiteral = 3 };

  // A new result is cleared: the number 0, no member-path flag, empty text.
  ExpressionResult() = default;

  void Clear();
  // Numbers in unsigned decimal, addresses as a dotted quad, strings as they are or,
  // with `quoted`, through EscapeForDisplay, literals as they are. Another type
  // throws EvaluationErr "ExpressionResult::ToString(): unrecognized value type N".
  WString& ToString(WString& out, bool quoted) const;
  // Same type (0 to 3) and, by type, the same value or the same UTF-16 units.
  bool Equals(const ExpressionResult& other) const;

  int32_t m_type = kNumber;
  // Set only by a query that ends at a nested node: m_text is then its canonical
  // member path.
  bool m_isMemberPath = false;
  // The number, or the address with its first octet in the most significant byte.
  uint32_t m_value = 0;
  // The string, the literal word or the canonical member path.
  WString m_text;
};
