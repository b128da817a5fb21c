/*
 * Holds the UI script's action lines and hands them out one at a time. Lines come from two lists
 * behind one mutex: lines added by a test through AddUiScriptText, which are searched first, and
 * lines from ROOT/ui-script.txt. The file is loaded only when a take finds no match in the added
 * lines and the file has not yet been loaded. A taken line is marked used rather than removed, so
 * it is never given again. A registered "ui-script" reset clears both lists and the loaded flag,
 * so a new machine reads the file afresh.
 */
#include "platform/user_base/ui_script.h"

#include <cctype>
#include <cerrno>
#include <mutex>
#include <sstream>
#include <vector>

#include "winplat/ini.h"
#include "winplat/machine.h"
#include "winplat/transcript.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

// hasCaption tells an absent caption (matches any box) from an empty quoted one (matches only an
// empty caption).
struct ScriptLine {
  std::string kind;
  bool hasCaption = false;
  std::string caption;
  std::string actions;
  bool used = false;
};

struct ScriptState {
  std::mutex lock;
  // Set before reading, so a file that fails to read is not retried until the next reset.
  bool loaded = false;
  std::vector<ScriptLine> added;  // from the test, before the file's
  std::vector<ScriptLine> lines;
};

ScriptState& State() {
  static ScriptState* const state = [] {
    auto* s = new ScriptState;
    RegisterReset("ui-script", [s] {
      std::lock_guard<std::mutex> guard(s->lock);
      s->loaded = false;
      s->added.clear();
      s->lines.clear();
    });
    return s;
  }();
  return *state;
}

// Trims spaces, tabs and carriage returns, so CRLF files parse. Text that is all whitespace gives
// "".
std::string Trim(const std::string& text) {
  size_t b = text.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = text.find_last_not_of(" \t\r");
  return text.substr(b, e - b + 1);
}

// One line of the script; false for a line that is not an action line.
bool ParseLine(const std::string& raw, ScriptLine& out) {
  // For `messagebox "Setup": retry`, kind is "messagebox", caption is "Setup" and actions is
  // "retry". Kind is letters, digits and underscores, and only spaces may separate it from the
  // caption or colon.
  std::string line = Trim(raw);
  size_t at = 0;
  while (at < line.size() && (std::isalnum(static_cast<unsigned char>(line[at])) || line[at] == '_')) ++at;
  if (at == 0) return false;
  out.kind = line.substr(0, at);
  while (at < line.size() && line[at] == ' ') ++at;
  if (at < line.size() && line[at] == '"') {
    // The caption ends at the first `":`, so it may hold quotes but never that pair.
    size_t end = line.find("\":", at + 1);
    if (end == std::string::npos) return false;
    out.hasCaption = true;
    out.caption = line.substr(at + 1, end - at - 1);
    // This leaves `at` on the colon of `":`, which the check below requires.
    at = end + 1;
  }
  // "messagebox yes" fails here: no colon follows the kind.
  if (at >= line.size() || line[at] != ':') return false;
  out.actions = Trim(line.substr(at + 1));
  return true;
}

// Adds the action lines of a script text; the others are recorded as not understood.
void AddLines(const std::string& text, std::vector<ScriptLine>* to) {
  std::istringstream in(text);
  std::string raw;
  // The number counts every line, including skipped ones, so reports cite the file's own line
  // numbers.
  for (int number = 1; std::getline(in, raw); ++number) {
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    ScriptLine parsed;
    if (ParseLine(line, parsed))
      to->push_back(parsed);
    else
      Transcript().Append("UiScript", "line " + std::to_string(number) + " not understood: " + line);
  }
}

void Load(ScriptState& st) {
  st.loaded = true;
  // Read as every machine file is: one that cannot be read is named and gives no line.
  std::string text;
  // A missing file is simply no script and reports nothing.
  if (const int error = ReadFileWhole(RootFile("ui-script.txt"), text); error && error != ENOENT)
    MachineFileFailure("read", RootFile("ui-script.txt"), error);
  AddLines(text, &st.lines);
}

// The first unused line in list order wins. Kind matches in any case, but the caption must match
// exactly, case included.
std::optional<std::string> Take(std::vector<ScriptLine>& lines, const std::string& kind, const std::string& caption) {
  for (ScriptLine& line : lines) {
    if (line.used || !EqualNoCase(line.kind, kind)) continue;
    if (line.hasCaption && line.caption != caption) continue;
    line.used = true;
    return line.actions;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> TakeUiScriptLine(const std::string& kind, const std::string& caption) {
  ScriptState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  // The added lines come first, and the file is read only when they have no match.
  if (std::optional<std::string> actions = Take(st.added, kind, caption)) return actions;
  if (!st.loaded) Load(st);
  return Take(st.lines, kind, caption);
}

void AddUiScriptText(const std::string& text) {
  ScriptState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  AddLines(text, &st.added);
}

}  // namespace winplat
