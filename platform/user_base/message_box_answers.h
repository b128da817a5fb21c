// The answers a test queues for the next message boxes (Ui().AnswerMessageBoxes),
// kept beside MessageBoxA so that programs without windows have them too.
#pragma once

#include <optional>
#include <vector>

namespace winplat {

// Appends button ids (IDYES, IDNO ...) to what is still queued; a fresh machine
// starts with none.
void QueueMessageBoxAnswers(const std::vector<int>& answers);
// The next queued answer, used up; nullopt when none is left.
std::optional<int> TakeQueuedMessageBoxAnswer();

}  // namespace winplat
