// The test driver of the headless user interface.
#include "winplat/ui.h"

#include <deque>
#include <mutex>

#include "winplat/machine.h"

namespace winplat {

namespace {

struct UiState {
  std::mutex lock;
  std::deque<int> messageBoxAnswers;
};

UiState& State() {
  static UiState* const state = [] {
    auto* s = new UiState;
    RegisterReset("ui", [s] {
      std::lock_guard<std::mutex> guard(s->lock);
      s->messageBoxAnswers.clear();
    });
    return s;
  }();
  return *state;
}

}  // namespace

void UiDriver::AnswerMessageBoxes(const std::vector<int>& answers) {
  UiState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  st.messageBoxAnswers.insert(st.messageBoxAnswers.end(), answers.begin(), answers.end());
}

std::optional<int> UiDriver::TakeMessageBoxAnswer() {
  UiState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  if (st.messageBoxAnswers.empty()) return std::nullopt;
  int answer = st.messageBoxAnswers.front();
  st.messageBoxAnswers.pop_front();
  return answer;
}

UiDriver& Ui() {
  static UiDriver* const driver = new UiDriver;
  return *driver;
}

}  // namespace winplat
