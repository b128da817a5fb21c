// Errors of lines that set a password: the value never reaches the message.
#pragma once

#include <cstddef>

#include "evaluators/evaluation_err.h"
#include "win/types.h"

// The placeholder that stands for a password value in messages.
inline constexpr const WCHAR kMaskedValue[] = u"********";

// Throws `error` again with the value of the line (the units from `valueStart` on)
// shown as "********" wherever the message quotes the line, the value or a quoted
// value's content between apostrophes.
[[noreturn]] void ThrowWithValueMasked(const EvaluationErr& error, const WString& line, size_t valueStart);
