// cfgshell: drives one configuration store (throw flag off) of the machine named by
// WINPLAT_ROOT from standard input, as the settings window's query pane does: a line
// whose first word is "q" is a query, and its answer is printed unquoted; any other
// line is an instruction. A failed line prints the error's message. Lines are UTF-8.
// "save <file>", "load <file>", "regsave" and "regload" move the settings stream to and
// from a file or the registry value "Settings": nothing is printed on success, the
// status text on failure.
#include <iostream>
#include <string>

#include "VoRarEzu/crypto/nocrt_random.h"
#include "VoRarEzu/text/text_convert.h"
#include "config/store/config_store.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/expression_result.h"

namespace {

WString FromUtf8(const std::string& line) {
  WString wide;
  Utf8ToWide(Utf8Text(line.data(), line.size()), wide);
  return wide;
}

void PrintUtf8(const WString& text) {
  Utf8Text utf8;
  WideToUtf8(text, utf8);
  std::cout << utf8.Str() << '\n' << std::flush;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The store verbs; false when the line is none of them.
bool RunStoreVerb(ConfigStore& store, const std::string& line) {
  bool ok = true;
  if (line.rfind("save ", 0) == 0) {
    const std::string name = line.substr(5);
    ok = store.SaveToFile(CodePageText(name.c_str(), name.size(), GetACP()));
  } else if (line.rfind("load ", 0) == 0) {
    const std::string name = line.substr(5);
    ok = store.LoadFromFile(CodePageText(name.c_str(), name.size(), GetACP()));
  } else if (line == "regsave") {
    ok = store.SaveSettingsToRegistry();
  } else if (line == "regload") {
    ok = store.LoadSettingsFromRegistry();
  } else {
    return false;
  }
  if (!ok) PrintUtf8(store.Status());
  return true;
}

}  // namespace

int main() {
  NoCrtRandomScope random;
  if (!random.Error().empty()) {
    std::cerr << random.Error() << '\n';
    return 1;
  }
  ConfigStore store(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    try {
      if (RunStoreVerb(store, line)) continue;
      if (line.size() >= 1 && line[0] == 'q' && (line.size() == 1 || IsBlank(line[1]))) {
        size_t start = 1;
        while (start < line.size() && IsBlank(line[start])) ++start;
        ExpressionResult result;
        store.Evaluate(FromUtf8(line.substr(start)), result, RootEvaluator::kQueryContext);
        WString answer;
        PrintUtf8(result.ToString(answer, false));
      } else {
        store.Process(FromUtf8(line));
      }
    } catch (const EvaluationErr& error) {
      PrintUtf8(error.Message());
    }
  }
  return 0;
}
