// Helpers of the settings-section tests: run instructions and queries through a root
// evaluator over one node, and read the texts of EvaluationErr.
#pragma once

#include <string>

#include "evaluators/evaluation_err.h"
#include "evaluators/evaluator.h"
#include "evaluators/expression_result.h"
#include "evaluators/root_evaluator.h"

namespace cfgtest {

inline std::string Narrow(const WString& text) {
  std::string out;
  for (WCHAR unit : text) out += unit < 128 ? static_cast<char>(unit) : '?';
  return out;
}

inline WString Wide(const std::string& text) { return WString(text.begin(), text.end()); }

// The message of the EvaluationErr that `action` throws; "(no error)" when none.
template <class Action>
std::string ErrorOf(Action action) {
  try {
    action();
  } catch (const EvaluationErr& error) {
    return Narrow(error.Message());
  }
  return "(no error)";
}

// One node driven through the language, as the settings tree drives its sections.
class Driver {
 public:
  explicit Driver(Evaluator& node) : m_root(node) {}

  void Run(const std::string& line) { m_root.Process(Wide(line)); }
  std::string RunError(const std::string& line) {
    return ErrorOf([&] { Run(line); });
  }
  ExpressionResult Ask(const std::string& query) {
    ExpressionResult result;
    m_root.Evaluate(Wide(query), result, RootEvaluator::kQueryContext);
    return result;
  }
  // The text of a query's answer (a string, a literal or a number).
  std::string Text(const std::string& query) {
    WString text;
    return Narrow(Ask(query).ToString(text, false));
  }
  std::string AskError(const std::string& query) {
    return ErrorOf([&] { Ask(query); });
  }

 private:
  RootEvaluator m_root;
};

}  // namespace cfgtest
