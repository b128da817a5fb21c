// EvaluationErr: the one exception of the evaluators and the instruction and query
// language; its wide text is the complete message. NumberRangeErr is its kind for a
// number beyond 32 bits.
#pragma once

#include "VoRarEzu/exceptions.h"

class EvaluationErr : public WException {
 public:
  explicit EvaluationErr(const WString& message) : WException(Utf16Text(message)) {}
  // The complete message.
  const WString& Message() const { return WideText().Str(); }
};

class NumberRangeErr : public EvaluationErr {
 public:
  using EvaluationErr::EvaluationErr;
};
