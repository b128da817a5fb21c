/*
 * Builds texts about lines that hold a secret. MaskedLine hides the rest of a line behind the
 * placeholder, and MaskedMessage hides the quoted span and drops position numbers.
 */
#include "evaluators/masked_value.h"

#include "VoRarEzu/text/string_helpers.h"

WString MaskedLine(const WString& line, size_t start) {
  // A start past the end, or nothing but white space after it, returns the line unchanged.
  if (start >= line.size() || TrimWhitespace(line.substr(start)).empty()) return line;
  return line.substr(0, start) + kMaskedValue;
}

WString MaskedMessage(const WString& message) {
  WString out = message;
  const size_t first = out.find(u'\'');
  const size_t last = out.rfind(u'\'');
  // A secret holding apostrophes cannot split the span: it runs to the last one.
  if (first != WString::npos && last > first) out = out.substr(0, first + 1) + kMaskedValue + out.substr(last);
  const WString position = u" at position ";
  // After an erase the search restarts at the same index, since the text has shifted: "bad at
  // position 12 here" becomes "bad here".
  for (size_t at = out.find(position); at != WString::npos; at = out.find(position, at)) {
    size_t end = at + position.size();
    while (end < out.size() && out[end] >= u'0' && out[end] <= u'9') ++end;
    out.erase(at, end - at);
  }
  return out;
}
