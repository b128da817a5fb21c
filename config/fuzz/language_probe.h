// The property every text given to the instruction and query language must keep, shared
// by the fuzz target and the seed-corpus test. The text is read as UTF-8 lines into a
// fresh settings tree, as the query pane takes them: a line whose first word is "q" is
// a query, any other an instruction; only EvaluationErr is caught. A query, and an
// instruction that fails, leave the tree as it was (its encoding the same bytes); the
// tree the lines leave behind passes the settings decoder's property.
#pragma once

#include <cstdint>
#include <string>

#include "VoRarEzu/text/text_convert.h"
#include "config/fuzz/settings_decode_probe.h"
#include "config/store/halvern_cfg.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/expression_result.h"

namespace languageprobe {

// At most this many lines of a text are run.
inline constexpr int kMaxLines = 64;

// The encoding, or a mark when the tree does not encode.
inline std::string State(HalvernCfg& cfg) {
  bool ok = false;
  const std::string bytes = settingsprobe::EncodeOf(cfg, ok);
  return ok ? bytes : "(does not encode)";
}

// Runs one line; false when it failed with EvaluationErr. `query` tells what it was.
inline bool RunLine(HalvernCfg& cfg, const std::string& line, bool& query) {
  // A line that is not UTF-8 runs as an empty line.
  const WString wide = Utf8ToWide(line);
  query = !wide.empty() && wide[0] == u'q' && (wide.size() == 1 || wide[1] == u' ' || wide[1] == u'\t');
  try {
    if (query) {
      size_t start = 1;
      while (start < wide.size() && (wide[start] == u' ' || wide[start] == u'\t')) ++start;
      ExpressionResult result;
      cfg.Evaluate(wide.substr(start), result, RootEvaluator::kQueryContext);
      WString answer;
      result.ToString(answer, false);
    } else {
      cfg.Process(wide);
    }
    return true;
  } catch (const EvaluationErr&) {
    return false;
  }
}

// "" when the property holds, else what broke it.
inline std::string Probe(const uint8_t* data, size_t size) {
  HalvernCfg cfg(false);
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  for (int n = 0; n < kMaxLines && start <= text.size(); ++n) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string before = State(cfg);
    bool query = false;
    const bool ok = RunLine(cfg, line, query);
    if ((query || !ok) && State(cfg) != before)
      return (query ? "a query changed the tree: " : "a failed instruction changed the tree: ") + line;
  }
  bool encodes = false;
  const std::string bytes = settingsprobe::EncodeOf(cfg, encodes);
  if (!encodes) return "";
  return settingsprobe::Probe(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace languageprobe
