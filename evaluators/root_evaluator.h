// RootEvaluator: the entry point of the instruction and query language for one
// settings tree: With clauses, instruction lines and the value expressions (numbers,
// IPv4 addresses, quoted strings, literals, "$" paths). Every error is EvaluationErr.
#pragma once

#include <cstdint>
#include <vector>

#include "evaluators/expression_result.h"
#include "win/types.h"

class Evaluator;

class RootEvaluator {
 public:
  // Query lines: a bare word is a member path, an empty line the general help.
  static constexpr int32_t kQueryContext = 0;
  // Values: a bare word is a literal, an empty expression an error.
  static constexpr int32_t kValueContext = 1;

  // The root node is not owned and must outlive this object.
  explicit RootEvaluator(Evaluator& rootNode);
  RootEvaluator(const RootEvaluator&) = delete;
  RootEvaluator& operator=(const RootEvaluator&) = delete;

  // Runs one instruction line: "With <path> [{]", "EndWith" or "}", or a line for the
  // root node under the innermost clause. A failed line changes no clause.
  void Process(const WString& line);
  // Evaluates a query (context 0) or a value (context 1) into `result`.
  void Evaluate(const WString& expression, ExpressionResult& result, int32_t context);
  // The normalising step of both operations: copies the text; true.
  bool FoldString(WString& out, const WString& in);

  // The active clauses, innermost last, each a canonical member path and ".".
  const std::vector<WString>& WithClauses() const { return m_withClauses; }
  Evaluator& RootNode() const { return m_rootNode; }

  // The general help text of the language (an empty query).
  static WString GeneralHelpText();

 private:
  const WString& CurrentPrefix() const;
  void OpenWithClause(const WString& line);
  void EvaluateNumber(const WString& expression, ExpressionResult& result);
  void EvaluateString(const WString& expression, ExpressionResult& result);

  Evaluator& m_rootNode;
  std::vector<WString> m_withClauses;
};
