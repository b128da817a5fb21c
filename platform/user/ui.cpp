// The test driver of the headless user interface: message-box answers, reading back,
// the idle driver and the idle step of loops.
#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/user/dialog.h"
#include "platform/user/dialog_script.h"
#include "platform/user/queue.h"
#include "platform/user_base/message_box_answers.h"
#include "platform/user_base/ui_script.h"
#include "winplat/ini.h"
#include "winplat/machine.h"
#include "winplat/ui.h"

namespace winplat {

namespace {

// Queued answers for the folder and open-file dialogs, plus the idle driver. The mutex guards all
// three.
struct UiState {
  std::mutex lock;
  std::deque<std::optional<std::string>> browseAnswers;
  std::deque<std::optional<std::string>> openFileAnswers;
  std::function<void(ModalContext&)> driver;
};

UiState& State() {
  // Made once and never freed. The "ui" reset empties both queues and drops the driver, so each
  // fresh machine starts with none.
  static UiState* const state = [] {
    auto* s = new UiState;
    RegisterReset("ui", [s] {
      std::lock_guard<std::mutex> guard(s->lock);
      s->browseAnswers.clear();
      s->openFileAnswers.clear();
      s->driver = nullptr;
    });
    return s;
  }();
  return *state;
}

// Reading through window procedures without it counting as the program's activity.
class Observing {
 public:
  // Saves the previous flag and restores it on destruction, so nested observers leave it as they
  // found it.
  Observing() {
    user::Manager& m = user::Mgr();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    m_was = m.observing;
    m.observing = true;
  }
  ~Observing() {
    user::Manager& m = user::Mgr();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    m.observing = m_was;
  }

 private:
  bool m_was;
};

// A counter of the program's activity. DriveIdle compares it before and after the driver runs.
uint64_t Activity() {
  user::Manager& m = user::Mgr();
  std::lock_guard<std::recursive_mutex> guard(m.lock);
  return m.activity;
}

// Drops each '&' that has a character after it and keeps that character, so "&Remember" becomes
// "Remember" and "&&" becomes "&". A trailing '&' stays.
std::string WithoutMnemonics(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// All direct children are tested before any grandchild, so a direct match wins over a deeper one.
// Handles that no longer resolve are skipped.
HWND FindIn(HWND parent, const std::function<bool(const user::Window&)>& match) {
  std::shared_ptr<user::Window> p = user::Find(parent);
  if (!p) return nullptr;
  for (HWND child : p->children) {
    std::shared_ptr<user::Window> c = user::Find(child);
    if (c && match(*c)) return child;
  }
  for (HWND child : p->children)
    if (HWND found = FindIn(child, match)) return found;
  return nullptr;
}

}  // namespace

UiDriver& Ui() {
  static UiDriver* const driver = new UiDriver;
  return *driver;
}

void UiDriver::AnswerMessageBoxes(const std::vector<int>& answers) { QueueMessageBoxAnswers(answers); }

std::optional<int> UiDriver::TakeMessageBoxAnswer() { return TakeQueuedMessageBoxAnswer(); }

void UiDriver::AnswerBrowse(const std::optional<std::string>& folder) {
  UiState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  st.browseAnswers.push_back(folder);
}

void UiDriver::AnswerOpenFile(const std::optional<std::string>& file) {
  UiState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  st.openFileAnswers.push_back(file);
}

namespace {

// The queue's next answer, else the script's next `kind` line for the title: a path
// in double quotes, or the word cancel. `noun` names what the path should be.
UiDriver::PathAnswer TakePathAnswer(std::deque<std::optional<std::string>> UiState::*queue, const char* kind,
                                    const char* noun, const std::string& title) {
  // Queued answers come before the script. The lock is released before the script is read.
  UiDriver::PathAnswer answer;
  {
    UiState& st = State();
    std::lock_guard<std::mutex> guard(st.lock);
    std::deque<std::optional<std::string>>& answers = st.*queue;
    if (!answers.empty()) {
      answer.answered = true;
      answer.path = answers.front();
      answer.how = "queued";
      answers.pop_front();
      return answer;
    }
  }
  std::optional<std::string> line = TakeUiScriptLine(kind, title);
  if (!line) {
    answer.how = "unscripted";
    return answer;
  }
  // A quoted line yields the path without its quotes. "cancel" is answered with no path, and any
  // other text is left unanswered with the reason in how.
  if (line->size() >= 2 && line->front() == '"' && line->back() == '"') {
    answer.answered = true;
    answer.path = line->substr(1, line->size() - 2);
    answer.how = "scripted";
  } else if (EqualNoCase(*line, "cancel")) {
    answer.answered = true;
    answer.how = "scripted";
  } else {
    answer.how = "unscripted: the script's \"" + *line + "\" names no " + noun;
  }
  return answer;
}

}  // namespace

UiDriver::PathAnswer UiDriver::TakeBrowseAnswer(const std::string& title) {
  return TakePathAnswer(&UiState::browseAnswers, "browse", "folder", title);
}

UiDriver::PathAnswer UiDriver::TakeOpenFileAnswer(const std::string& title) {
  return TakePathAnswer(&UiState::openFileAnswers, "openfile", "file", title);
}

HWND UiDriver::FindChild(HWND parent, int id) {
  // Only windows that are children match, so a matching id on a top-level window is ignored.
  return FindIn(parent, [id](const user::Window& w) { return w.IsChild() && static_cast<int>(w.id) == id; });
}

HWND UiDriver::FindChild(HWND parent, const std::string& classOrText) {
  // Class names are tried first, ignoring case. Then texts are compared with mnemonics removed on
  // both sides, so "Remember" finds "&Remember".
  if (HWND found = FindIn(parent, [&](const user::Window& w) { return EqualNoCase(w.cls->name, classOrText); }))
    return found;
  return FindIn(parent,
                [&](const user::Window& w) { return WithoutMnemonics(w.text) == WithoutMnemonics(classOrText); });
}

std::string UiDriver::Text(HWND window) {
  Observing observing;
  if (!user::Find(window)) return "";
  const int length = GetWindowTextLengthA(window);
  // One extra byte is reserved for the terminator. The string is then cut to the copied count, so
  // a failed copy gives "".
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const int copied = GetWindowTextA(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
  return text;
}

UINT UiDriver::Checked(HWND window) {
  Observing observing;
  if (!user::Find(window)) return 0;
  return static_cast<UINT>(SendMessageA(window, BM_GETCHECK, 0, 0));
}

bool UiDriver::Enabled(HWND window) {
  std::shared_ptr<user::Window> w = user::Find(window);
  return w && user::EnabledChain(*w);
}

bool UiDriver::Visible(HWND window) { return IsWindowVisible(window) != FALSE; }

HWND UiDriver::Focus() { return GetFocus(); }

RECT UiDriver::Rect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

std::vector<DrawEntry> UiDriver::DrawLog(HWND window) {
  Observing observing;
  std::shared_ptr<user::Window> w = user::Find(window);
  if (!w) return {};
  // A pending paint or dirty frame is painted first, so the log is current. Setting needsPaint
  // makes a frame-only change paint too.
  if (w->needsPaint || w->frameDirty) {
    w->needsPaint = true;
    user::PaintNow(w, false);
  }
  // Window-log entries come first, marked nonClient, and the client-log entries follow.
  std::vector<DrawEntry> entries = w->windowLog->Entries();
  for (DrawEntry& e : entries) e.nonClient = true;
  for (const DrawEntry& e : w->clientLog->Entries()) entries.push_back(e);
  return entries;
}

COLORREF UiDriver::Pixel(HWND window, int x, int y) {
  Observing observing;
  std::shared_ptr<user::Window> w = user::Find(window);
  if (!w) return CLR_INVALID;
  if (w->needsPaint || w->frameDirty) {
    w->needsPaint = true;
    user::PaintNow(w, false);
  }
  const RECT client = user::ClientRectOf(*w);
  COLORREF color = CLR_INVALID;
  // Points outside the client rectangle, or that the surface cannot read, give CLR_INVALID.
  if (x < client.left || y < client.top || x >= client.right || y >= client.bottom ||
      !w->clientLog->Pixels()->Get(x, y, &color))
    return CLR_INVALID;
  return color;
}

DWORD UiDriver::ThemeTexture(HWND window) {
  // The texture value is stored as the property's pointer. With no property, GetPropA gives null,
  // which becomes 0.
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(GetPropA(window, kThemeTextureProperty)));
}

void UiDriver::OnIdle(std::function<void(ModalContext&)> driver) {
  UiState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.driver = std::move(driver);
}

}  // namespace winplat

namespace winplat::user {

bool DriveIdle(ModalRun* run) {
  ModalContext context;
  context.window = run ? run->dialog : nullptr;
  if (std::shared_ptr<Window> d = Find(context.window)) context.caption = d->text;
  // Depth is the number of modal loops open on the calling thread.
  context.depth = static_cast<int>(Thread().modal.size());
  context.idleCalls = run ? run->idleCalls : 0;
  std::function<void(ModalContext&)> driver;
  {
    UiState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // The driver is copied under the lock and called outside it, so it may call OnIdle itself.
    driver = s.driver;
  }
  const uint64_t before = Activity();
  if (driver) {
    driver(context);
  } else if (!run || !RunDialogScript(context.window, context.caption)) {
    return false;
  }
  MSG message;
  // True when the program did something, the run ended, or TakeMessage reports a message. The
  // caller can use this to keep looping.
  return Activity() != before || (run && run->ended) || TakeMessage(&message, nullptr, 0, 0, false, false);
}

}  // namespace winplat::user
