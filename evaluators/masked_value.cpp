#include "evaluators/masked_value.h"

#include "VoRarEzu/text/string_helpers.h"

namespace {

// Replaces 'secret' by '********' (the apostrophes kept).
void MaskQuoted(WString& message, const WString& secret) {
  if (secret.empty()) return;
  ReplaceAll(message, u"'" + secret + u"'", u"'" + WString(kMaskedValue) + u"'");
}

}  // namespace

void ThrowWithValueMasked(const EvaluationErr& error, const WString& line, size_t valueStart) {
  if (valueStart > line.size()) valueStart = line.size();
  const WString value = line.substr(valueStart);
  if (TrimWhitespace(value).empty()) throw error;
  WString message = error.Message();
  const WString masked = line.substr(0, valueStart) + kMaskedValue;
  ReplaceAll(message, u"'" + line + u"'", u"'" + masked + u"'");
  const WString trimmed = TrimWhitespace(value);
  MaskQuoted(message, value);
  MaskQuoted(message, trimmed);
  // The evaluator's messages quote a string's content as written between the quotes.
  if (trimmed.size() >= 2 && trimmed.front() == u'"') MaskQuoted(message, trimmed.substr(1, trimmed.size() - 2));
  if (trimmed.size() >= 1 && trimmed.front() == u'"') MaskQuoted(message, trimmed.substr(1));
  throw EvaluationErr(message);
}
