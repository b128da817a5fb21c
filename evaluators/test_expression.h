// Test expressions: "<member path> <operator> <value>" evaluated against one list
// entry, and the help text that describes them.
#pragma once

#include "win/types.h"

class Evaluator;
class RootEvaluator;

class IsolatedEvaluator {
 public:
  // The entry is not owned and must outlive this object.
  explicit IsolatedEvaluator(Evaluator& entry) : m_entry(entry) {}

  // Whether the test holds for the entry: the left side is answered by the entry's
  // own Query, the right side by the root in value context. Numeric operators
  // > < >= <= == != (blanks optional), string operators gt lt ge le eq ne and their
  // case-insensitive forms with a trailing "i" (blank or TAB on both sides).
  // Throws EvaluationErr for a malformed or ill-typed test; changes nothing.
  bool Test(const WString& test, RootEvaluator& root);

 private:
  Evaluator& m_entry;
};

// The six help lines on tests, each `indent` + line + CR LF.
WString AppendTestExpressionHelp(const WString& indent);
