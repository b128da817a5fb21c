// The user-interface side of the testing API: what a test tells the headless user
// interface to answer, and (layer side) where the answers are taken from.
// Layer-only: product code never includes this header.
#pragma once

#include <optional>
#include <vector>

namespace winplat {

class UiDriver {
 public:
  // Message boxes answer with these button ids (IDYES, IDNO ...), one each, in order,
  // before any line of ROOT/ui-script.txt; appended to what is still queued.
  void AnswerMessageBoxes(const std::vector<int>& answers);

  // Layer side: the next queued message-box answer, used up; nullopt when none is left.
  std::optional<int> TakeMessageBoxAnswer();
};

// The driver of the current machine; its queues are emptied when the machine changes.
UiDriver& Ui();

}  // namespace winplat
