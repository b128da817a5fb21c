// ROOT/ui-script.txt: scripted answers of the user interface for runs that no test
// drives from inside (a product program started as a process). One action line each:
//
//   messagebox "Quarvel Halvern": yes      a box with exactly this caption
//   messagebox: no                         any box
//   browse "<title>": "C:\Data"            the folder browser's answer (or: cancel)
//   openfile "<title>": "C:\Data\a.txt"    the open-file dialog's answer (or: cancel)
//
// `kind` first, an optional caption in double quotes (it ends at the first `":`),
// then a colon and the actions. Blank lines and lines starting with "#" or ";" are
// skipped. Each line is used once, in file order.
#pragma once

#include <optional>
#include <string>

namespace winplat {

// The actions of the first unused line of `kind` (any case) whose caption is absent
// or equals `caption`, and that line is used up; nullopt when none matches or there
// is no script. The file is read on first use on each machine.
// Lines added by a test (Ui().RunScript) come before the file's.
std::optional<std::string> TakeUiScriptLine(const std::string& kind, const std::string& caption);

// Adds the action lines of a text, in the file's grammar, before the file's lines; a
// line it does not understand is recorded in the transcript ("UiScript").
void AddUiScriptText(const std::string& text);

}  // namespace winplat
