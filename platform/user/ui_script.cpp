/*
 * Reads ui-script.txt from the machine's root on the first request. Each line has the form kind
 * "caption": actions or kind: actions. TakeUiScriptLine hands lines out once each: it takes the
 * first unused line whose kind matches, ignoring case, and whose caption, if it has one, matches
 * exactly. Blank lines and lines starting with # or ; are skipped. Lines that do not parse go to
 * the transcript with their line number. A reset clears the lines and the loaded flag, so the next
 * request reads the file again.
 */
#include "platform/user/ui_script.h"

#include <cctype>
#include <fstream>
#include <mutex>
#include <vector>

#include "winplat/ini.h"
#include "winplat/machine.h"
#include "winplat/transcript.h"

namespace winplat {

namespace {

struct ScriptLine {
  std::string kind;
  bool hasCaption = false;
  std::string caption;
  std::string actions;
  bool used = false;
};

struct ScriptState {
  std::mutex lock;
  bool loaded = false;
  std::vector<ScriptLine> lines;
};

ScriptState& State() {
  static ScriptState* const state = [] {
    auto* s = new ScriptState;
    RegisterReset("ui-script", [s] {
      std::lock_guard<std::mutex> guard(s->lock);
      s->loaded = false;
      s->lines.clear();
    });
    return s;
  }();
  return *state;
}

std::string Trim(const std::string& text) {
  size_t b = text.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = text.find_last_not_of(" \t\r");
  return text.substr(b, e - b + 1);
}

// One line of the script; false for a line that is not an action line.
bool ParseLine(const std::string& raw, ScriptLine& out) {
  std::string line = Trim(raw);
  size_t at = 0;
  while (at < line.size() && (std::isalnum(static_cast<unsigned char>(line[at])) || line[at] == '_')) ++at;
  if (at == 0) return false;
  out.kind = line.substr(0, at);
  while (at < line.size() && line[at] == ' ') ++at;
  if (at < line.size() && line[at] == '"') {
    size_t end = line.find("\":", at + 1);
    if (end == std::string::npos) return false;
    out.hasCaption = true;
    out.caption = line.substr(at + 1, end - at - 1);
    at = end + 1;
  }
  if (at >= line.size() || line[at] != ':') return false;
  out.actions = Trim(line.substr(at + 1));
  return true;
}

void Load(ScriptState& st) {
  // The flag is set before opening, so a missing file is not retried and simply yields no lines.
  st.loaded = true;
  std::ifstream in(RootFile("ui-script.txt"));
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    ScriptLine parsed;
    if (ParseLine(line, parsed))
      st.lines.push_back(parsed);
    else
      Transcript().Append("UiScript", "line " + std::to_string(number) + " not understood: " + line);
  }
}

}  // namespace

std::optional<std::string> TakeUiScriptLine(const std::string& kind, const std::string& caption) {
  ScriptState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  if (!st.loaded) Load(st);
  for (ScriptLine& line : st.lines) {
    if (line.used || !EqualNoCase(line.kind, kind)) continue;
    // A line without a caption matches any caption.
    if (line.hasCaption && line.caption != caption) continue;
    line.used = true;
    return line.actions;
  }
  return std::nullopt;
}

}  // namespace winplat
