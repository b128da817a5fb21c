// Dialog lines of UI scripts (ui_script.h reads them). A line serves the first idle
// modal run whose caption it names (any run without a caption), once; its actions run
// in order:
//   click ID | settext ID "TEXT" | type "TEXT" | press [shift+|ctrl+|alt+]KEY |
//   alt CHARACTER | picture "NAME" | end RESULT
// Texts run to the next double quote; nothing in them is escaped ("C:\X" is C:\X).
// A picture of the dialog and the windows it owns goes to ROOT/NAME.png (".png" added
// unless the name has it); the transcript names the file ("Picture").
#include "platform/user/dialog_script.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "platform/user/window_manager.h"
#include "platform/user_base/ui_script.h"
#include "winplat/ini.h"
#include "winplat/machine.h"
#include "winplat/transcript.h"
#include "winplat/ui.h"

namespace winplat {
// SavePng of the pictures, reached through script_pictures.cpp, an object every program
// that links the user area links before the areas.
bool ScriptPicture(HWND window, const std::string& path);
}  // namespace winplat

namespace winplat::user {

namespace {

class Cursor {
 public:
  explicit Cursor(const std::string& text) : m_text(text) {}
  void Blanks() {
    while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at]))) ++m_at;
  }
  bool Done() {
    Blanks();
    return m_at >= m_text.size();
  }
  bool Literal(const std::string& word) {
    Blanks();
    if (m_text.compare(m_at, word.size(), word) != 0) return false;
    m_at += word.size();
    return true;
  }
  // A word up to a blank, ';' or ':'.
  std::string Word() {
    Blanks();
    const size_t start = m_at;
    while (m_at < m_text.size() && !std::isspace(static_cast<unsigned char>(m_text[m_at])) && m_text[m_at] != ';' &&
           m_text[m_at] != ':')
      ++m_at;
    return m_text.substr(start, m_at - start);
  }
  bool Quoted(std::string* out) {
    Blanks();
    if (m_at >= m_text.size() || m_text[m_at] != '"') return false;
    const size_t end = m_text.find('"', m_at + 1);
    if (end == std::string::npos) return false;
    *out = m_text.substr(m_at + 1, end - m_at - 1);
    m_at = end + 1;
    return true;
  }

 private:
  const std::string& m_text;
  size_t m_at = 0;
};

struct KeyName {
  const char* name;
  UINT key;
};
const KeyName kKeys[] = {
    {"enter", VK_RETURN}, {"return", VK_RETURN}, {"escape", VK_ESCAPE}, {"esc", VK_ESCAPE},     {"tab", VK_TAB},
    {"space", VK_SPACE},  {"up", VK_UP},         {"down", VK_DOWN},     {"left", VK_LEFT},      {"right", VK_RIGHT},
    {"home", VK_HOME},    {"end", VK_END},       {"delete", VK_DELETE}, {"backspace", VK_BACK},
};

bool ParseKey(std::string word, UINT* key, unsigned* modifiers) {
  *modifiers = kNoModifiers;
  for (;;) {
    const size_t plus = word.find('+');
    if (plus == std::string::npos || plus + 1 == word.size()) break;
    const std::string modifier = word.substr(0, plus);
    if (EqualNoCase(modifier, "shift"))
      *modifiers |= kShift;
    else if (EqualNoCase(modifier, "ctrl"))
      *modifiers |= kControl;
    else if (EqualNoCase(modifier, "alt"))
      *modifiers |= kAlt;
    else
      return false;
    word = word.substr(plus + 1);
  }
  for (const KeyName& k : kKeys)
    if (EqualNoCase(word, k.name)) {
      *key = k.key;
      return true;
    }
  if (word.size() == 1 && std::isalnum(static_cast<unsigned char>(word[0]))) {
    *key = static_cast<UINT>(std::toupper(static_cast<unsigned char>(word[0])));
    return true;
  }
  return false;
}

HWND Control(HWND dialog, const std::string& word) {
  if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos || word.size() > 9) return nullptr;
  return Ui().FindChild(dialog, std::stoi(word));
}

void Complain(const std::string& what) { Transcript().Append("UiScript", what); }

// A name stays in the root folder: no separators, drive or parent folder in it.
bool PictureNameAllowed(const std::string& name) {
  if (name.empty() || name.find("..") != std::string::npos) return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

void TakePicture(HWND dialog, const std::string& name, const std::string& action) {
  if (!PictureNameAllowed(name)) {
    Complain("a picture's name is a file name in the root folder: " + action);
    return;
  }
  const bool png = name.size() >= 4 && EqualNoCase(name.substr(name.size() - 4), ".png");
  const std::string path = RootFile(png ? name : name + ".png");
  if (ScriptPicture(dialog, path))
    Transcript().Append("Picture", path);
  else
    Complain("picture not written: " + path);
}

void RunActions(HWND dialog, const std::string& actions) {
  std::stringstream parts(actions);
  std::string action;
  while (std::getline(parts, action, ';')) {
    if (!Find(dialog)) return;
    Cursor c(action);
    if (c.Done()) continue;
    const std::string verb = c.Word();
    std::string text;
    if (verb == "click") {
      const std::string id = c.Word();
      if (HWND control = Control(dialog, id))
        Ui().Click(control);
      else
        Complain("no control " + id + ": " + action);
    } else if (verb == "settext") {
      const std::string id = c.Word();
      HWND control = Control(dialog, id);
      if (control && c.Quoted(&text))
        SetWindowTextA(control, text.c_str());
      else
        Complain("cannot set a text: " + action);
    } else if (verb == "type" && c.Quoted(&text)) {
      Ui().Type(text);
    } else if (verb == "press") {
      UINT key = 0;
      unsigned modifiers = 0;
      if (ParseKey(c.Word(), &key, &modifiers))
        Ui().Press(key, modifiers);
      else
        Complain("unknown key: " + action);
    } else if (verb == "alt") {
      const std::string word = c.Word();
      if (word.size() == 1)
        Ui().Alt(word[0]);
      else
        Complain("alt needs one character: " + action);
    } else if (verb == "picture") {
      if (c.Quoted(&text))
        TakePicture(dialog, text, action);
      else
        Complain("a picture needs a name: " + action);
    } else if (verb == "end") {
      const std::string word = c.Word();
      EndDialog(dialog, static_cast<INT_PTR>(std::strtol(word.c_str(), nullptr, 10)));
    } else {
      Complain("unknown action: " + action);
    }
  }
}

}  // namespace

bool RunDialogScript(HWND dialog, const std::string& caption) {
  std::optional<std::string> actions = TakeUiScriptLine("dialog", caption);
  if (!actions) return false;
  RunActions(dialog, *actions);
  return true;
}

}  // namespace winplat::user

void winplat::UiDriver::RunScript(const std::string& text) { AddUiScriptText(text); }
