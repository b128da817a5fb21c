// cfgshell: drives one configuration store (throw flag off) of the machine named by
// WINPLAT_ROOT from standard input, as the settings window's query pane does: a line
// whose first word is "q" is a query, and its answer is printed unquoted; any other
// line is an instruction. A failed line prints the error's message. Lines are UTF-8
// both ways (a line that is not is refused, not run). "save <file>", "load <file>",
// "regsave" and "regload" move the settings stream to and from a file or the registry
// value "Settings": nothing is printed on success, the status text on failure. A file
// name goes to the machine in its ANSI code page; one that code page cannot carry is
// refused, naming the character.
#include <iostream>
#include <optional>
#include <string>

#include "VoRarEzu/crypto/nocrt_random.h"
#include "VoRarEzu/text/text_convert.h"
#include "VoRarEzu/text/utf8_decoder.h"
#include "config/store/config_store.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/expression_result.h"
#include "win/kernel.h"

namespace {

const char kUsage[] =
    "usage: cfgshell < LINES\n"
    "Drives the server's configuration store of the machine WINPLAT_ROOT names (else the\n"
    "default one), one line of standard input (UTF-8) at a time; each answer or error is\n"
    "one line out.\n"
    "  q QUERY         prints the query's answer (q server.acceptDelayMs)\n"
    "  save FILE       writes the settings stream to a file (a Windows path, C:\\s.hsf)\n"
    "  load FILE       reads the settings stream from a file\n"
    "  regsave         writes it to the registry value \"Settings\" of the server's key\n"
    "  regload         reads it from there\n"
    "  anything else   an instruction (server.acceptDelayMs 350, proxyProfiles.Clear)\n";

// A UTF-8 line in UTF-16, a character beyond U+FFFF as a surrogate pair; nullopt for
// bytes that are not UTF-8.
std::optional<WString> FromUtf8(const std::string& line) {
  WString wide;
  Utf8DecodeState state;
  for (const char byte : line) {
    UCS4 c = 0;
    bool complete = false;
    if (!DecodeUtf8Char(state, static_cast<unsigned char>(byte), c, complete)) return std::nullopt;
    if (!complete) continue;
    if (c > 0xFFFF) {
      c -= 0x10000;
      wide += static_cast<WCHAR>(0xD800 + (c >> 10));
      wide += static_cast<WCHAR>(0xDC00 + (c & 0x3FF));
    } else {
      wide += static_cast<WCHAR>(c);
    }
  }
  if (state.m_remaining != 0) return std::nullopt;
  return wide;
}

// UTF-16 as UTF-8, a surrogate pair as the one character it stands for (the machine's
// UTF-8 code page).
std::string ToUtf8(const WString& text) {
  if (text.empty()) return "";
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

void PrintUtf8(const WString& text) { std::cout << ToUtf8(text) << '\n' << std::flush; }

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }

// A file name in the machine's ANSI code page; nullopt, with the reason printed, when
// the code page cannot carry one of its characters.
std::optional<CodePageText> AnsiFileName(const WString& verb, const WString& name) {
  const UINT codePage = GetACP();
  if (codePage == CP_UTF8) {
    const std::string bytes = ToUtf8(name);  // carries every character
    return CodePageText(bytes.c_str(), bytes.size(), codePage);
  }
  if (const size_t at = FirstUncarriedChar(name, codePage); at != WString::npos) {
    const bool pair = at + 1 < name.size() && name[at] >= 0xD800 && name[at] <= 0xDBFF;
    PrintUtf8(verb + u": the file name " + name + u" holds " + name.substr(at, pair ? 2 : 1) + u", which code page " +
              Utf8ToWide(std::to_string(codePage)) + u" cannot carry" +
              (verb == u"save" ? u"; nothing was written" : u"; the settings are as they were"));
    return std::nullopt;
  }
  std::string bytes;
  WideToBytes(name, bytes, codePage);
  return CodePageText(bytes.c_str(), bytes.size(), codePage);
}

// The store verbs; false when the line is none of them.
bool RunStoreVerb(ConfigStore& store, const WString& line) {
  bool ok = true;
  if (line.rfind(u"save ", 0) == 0 || line.rfind(u"load ", 0) == 0) {
    const WString verb = line.substr(0, 4);
    const std::optional<CodePageText> name = AnsiFileName(verb, line.substr(5));
    if (!name) return true;
    ok = verb == u"save" ? store.SaveToFile(*name) : store.LoadFromFile(*name);
  } else if (line == u"regsave") {
    ok = store.SaveSettingsToRegistry();
  } else if (line == u"regload") {
    ok = store.LoadSettingsFromRegistry();
  } else {
    return false;
  }
  if (!ok) PrintUtf8(store.Status());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string option = argv[1];
    const bool help = argc == 2 && (option == "--help" || option == "-h");
    (help ? std::cout : std::cerr) << kUsage << std::flush;
    return help ? 0 : 64;
  }
  NoCrtRandomScope random;
  if (!random.Error().empty()) {
    std::cerr << random.Error() << '\n';
    return 1;
  }
  ConfigStore store(false);
  std::string bytes;
  while (std::getline(std::cin, bytes)) {
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    const std::optional<WString> line = FromUtf8(bytes);
    if (!line) {
      std::cout << "cfgshell: the line is not UTF-8; it was not run\n" << std::flush;
      continue;
    }
    try {
      if (RunStoreVerb(store, *line)) continue;
      if (!line->empty() && (*line)[0] == u'q' && (line->size() == 1 || IsBlank((*line)[1]))) {
        size_t start = 1;
        while (start < line->size() && IsBlank((*line)[start])) ++start;
        ExpressionResult result;
        store.Evaluate(line->substr(start), result, RootEvaluator::kQueryContext);
        WString answer;
        PrintUtf8(result.ToString(answer, false));
      } else {
        store.Process(*line);
      }
    } catch (const EvaluationErr& error) {
      PrintUtf8(error.Message());
    }
  }
  return 0;
}
