// Hand-written evaluators for the language tests: a small tree that answers a few
// paths, and a list entry with one member of each value type.
#pragma once

#include <map>
#include <vector>

#include "evaluators/evaluation_err.h"
#include "evaluators/evaluator.h"
#include "evaluators/expression_result.h"
#include "evaluators/root_evaluator.h"

// Leaves the model operations that the tests do not reach neutral.
class StubBase : public Evaluator {
 public:
  WString& GetTypeName(WString& out) override { return out = u"stub"; }
  bool GetSummary(WString& out) override {
    out.clear();
    return false;
  }
  void SetDefaults(bool) override {}
  bool IsDefault() override { return true; }
  void Process(const WString& line, RootEvaluator&) override { processed.push_back(line); }

  std::vector<WString> processed;
};

// Answers "num" (42), "str" ("hello"), "a.b.port" (22) and the nested nodes "a",
// "a.b", "a.b.c" and "sec.(x)" (canonically "sec.7") with their member paths.
class StubTree : public StubBase {
 public:
  void Query(const WString& query, RootEvaluator&, const WString&, const WString&, ExpressionResult& result) override {
    queries.push_back(query);
    static const std::map<WString, WString> nodes = {
        {u"a", u"a"}, {u"a.b", u"a.b"}, {u"a.b.c", u"a.b.c"}, {u"sec.(x)", u"sec.7"}};
    result.Clear();
    if (const auto node = nodes.find(query); node != nodes.end()) {
      result.m_type = ExpressionResult::kString;
      result.m_isMemberPath = true;
      result.m_text = node->second;
    } else if (query == u"num") {
      result.m_value = 42;
    } else if (query == u"a.b.port") {
      result.m_value = 22;
    } else if (query == u"str") {
      result.m_type = ExpressionResult::kString;
      result.m_text = u"hello";
    } else {
      throw EvaluationErr(u"Stub: no member '" + query + u"'");
    }
  }

  std::vector<WString> queries;
};

// One list entry: "port" a number, "name" a string, "addr" an address, "flag" a literal.
class StubEntry : public StubBase {
 public:
  void Query(const WString& query, RootEvaluator&, const WString&, const WString&, ExpressionResult& result) override {
    result.Clear();
    if (query == u"port") {
      result.m_value = port;
    } else if (query == u"addr") {
      result.m_type = ExpressionResult::kIpAddress;
      result.m_value = addr;
    } else if (query == u"name") {
      result.m_type = ExpressionResult::kString;
      result.m_text = name;
    } else if (query == u"flag") {
      result.m_type = ExpressionResult::kLiteral;
      result.m_text = flag;
    } else {
      throw EvaluationErr(u"Stub: no member '" + query + u"'");
    }
  }

  uint32_t port = 22;
  uint32_t addr = 0x0A000005;  // 10.0.0.5
  WString name = u"steve";
  WString flag = u"true";
};

// The message of the EvaluationErr that `action` throws; "(no error)" when none.
template <class Action>
std::string ErrorOf(Action action) {
  try {
    action();
  } catch (const EvaluationErr& error) {
    const WString& text = error.Message();
    std::string narrow;
    for (WCHAR unit : text) narrow += unit < 128 ? static_cast<char>(unit) : '?';
    return narrow;
  }
  return "(no error)";
}

inline std::string Narrow(const WString& text) {
  std::string out;
  for (WCHAR unit : text) out += unit < 128 ? static_cast<char>(unit) : '?';
  return out;
}
