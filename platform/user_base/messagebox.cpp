// Message boxes: there is no screen. The box goes to the transcript and standard
// error; the answer comes from the test's queue, else ROOT/ui-script.txt, else the
// box's default button.
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/user_base/message_box_answers.h"
#include "platform/user_base/ui_script.h"
#include "win/kernel.h"
#include "win/user_message_box.h"
#include "winplat/faults.h"
#include "winplat/ini.h"
#include "winplat/machine.h"
#include "winplat/transcript.h"

namespace {

// Answers a test has queued. Each box consumes them front first, and every access to `answers`
// holds `lock`.
struct QueuedAnswers {
  std::mutex lock;
  std::deque<int> answers;
};

// Created on first use and never freed. It registers a "message-boxes" reset that empties the
// queue, so answers queued on one machine are not given on the next. ANewMachineForgetsTheQueue
// checks this.
QueuedAnswers& Queued() {
  static QueuedAnswers* const queued = [] {
    auto* q = new QueuedAnswers;
    winplat::RegisterReset("message-boxes", [q] {
      std::lock_guard<std::mutex> guard(q->lock);
      q->answers.clear();
    });
    return q;
  }();
  return *queued;
}

// The buttons of a box type (the low four bits of its flags), left to right.
std::vector<int> Buttons(UINT type) {
  // Only the low type bits choose the buttons, so icon and default-button flags do not matter
  // here. MB_OK and any unlisted type give the single IDOK button, so the list is never empty.
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
      return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default:
      return {IDOK};
  }
}

// Rejects a queued or scripted answer that the box could not have given.
bool IsButton(UINT type, int id) {
  for (int b : Buttons(type))
    if (b == id) return true;
  return false;
}

// MB_DEFBUTTONn picks the nth button; one the box does not have gives the first.
int DefaultButton(UINT type) {
  std::vector<int> buttons = Buttons(type);
  // MB_DEFBUTTONn sits in bits 8 and up. MB_DEFBUTTON2 gives index 1, and MB_OKCANCEL |
  // MB_DEFBUTTON3 gives index 2, which is past both buttons, so the result is IDOK.
  size_t index = (type & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons[0];
}

struct ButtonName {
  const char* name;
  int id;
};
// Button words a script may use, matched in any case by ButtonOfWord.
const ButtonName kButtonNames[] = {
    {"ok", IDOK},   {"cancel", IDCANCEL}, {"abort", IDABORT},       {"retry", IDRETRY},       {"ignore", IDIGNORE},
    {"yes", IDYES}, {"no", IDNO},         {"tryagain", IDTRYAGAIN}, {"continue", IDCONTINUE},
};

// "yes", "No", "6": the button id a script names; nullopt for anything else.
std::optional<int> ButtonOfWord(const std::string& word) {
  for (const ButtonName& b : kButtonNames)
    if (winplat::EqualNoCase(word, b.name)) return b.id;
  // Accepts only all-digit words of at most five characters, so stoi cannot overflow. "6" gives 6,
  // while "123456", "" and "-1" give nullopt.
  if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos && word.size() < 6)
    return std::stoi(word);
  return std::nullopt;
}

}  // namespace

namespace winplat {

// Appends, so answers from several calls are given in call order.
void QueueMessageBoxAnswers(const std::vector<int>& answers) {
  QueuedAnswers& q = Queued();
  std::lock_guard<std::mutex> guard(q.lock);
  q.answers.insert(q.answers.end(), answers.begin(), answers.end());
}

std::optional<int> TakeQueuedMessageBoxAnswer() {
  QueuedAnswers& q = Queued();
  std::lock_guard<std::mutex> guard(q.lock);
  if (q.answers.empty()) return std::nullopt;
  const int answer = q.answers.front();
  q.answers.pop_front();
  return answer;
}

}  // namespace winplat

// A null caption is recorded and matched as "Error", and a null text as empty.
int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  const std::string c = caption ? caption : "Error";
  const std::string t = text ? text : "";
  // An injected fault, keyed by caption, fails the box with 0 and the fault's last error before
  // anything is logged or any answer is consumed.
  if (auto code = winplat::Faults().Check("MessageBoxA", c)) {
    SetLastError(*code);
    return 0;
  }
  char flags[16];
  // MB_YESNO is recorded as "0x00000004", as the test expects.
  std::snprintf(flags, sizeof flags, "0x%08X", static_cast<unsigned>(type));
  winplat::Transcript().Append("MessageBox", c + " | " + t + " | " + flags);
  std::cerr << c << ": " << t << std::endl;

  std::string source = "queued";
  std::optional<int> answer = winplat::TakeQueuedMessageBoxAnswer();
  // The script is consulted only when the queue is empty, so a queued answer leaves the script
  // lines for later boxes.
  if (!answer) {
    std::optional<std::string> line = winplat::TakeUiScriptLine("messagebox", c);
    if (line) answer = ButtonOfWord(*line);
    // A parsed word gives "scripted". A script line with an unreadable word names that word, and
    // having no line at all gives plain "unscripted".
    source = answer ? "scripted" : line ? "unscripted: the script's \"" + *line + "\" names no button" : "unscripted";
  }
  // Whether queued or scripted, an answer the box lacks is still consumed but falls back to the
  // default button. For example, IDNO queued for MB_OK gives IDOK.
  if (answer && !IsButton(type, *answer)) {
    source = "unscripted: " + std::to_string(*answer) + " is not a button of the box";
    answer.reset();
  }
  const int result = answer ? *answer : DefaultButton(type);
  // Records "id source", such as "2 unscripted", which the tests compare.
  winplat::Transcript().Append("MessageBoxAnswer", std::to_string(result) + " " + source);
  return result;
}
