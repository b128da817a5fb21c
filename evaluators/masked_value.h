// Texts about lines that carry a secret: the secret never reaches the message, nor
// does its length.
#pragma once

#include <cstddef>

#include "win/types.h"

// The placeholder that stands for a secret in messages.
inline constexpr const WCHAR kMaskedValue[] = u"********";

// The line with everything from `start` on shown as "********"; the line as it is when
// only blanks follow `start`.
WString MaskedLine(const WString& line, size_t start);

// A message of evaluating a secret: everything from its first apostrophe to its last
// shown as '********', and no " at position N" (which would tell the secret's length).
WString MaskedMessage(const WString& message);
