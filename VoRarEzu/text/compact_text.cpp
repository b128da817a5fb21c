// CompactTextToWidth: a text shortened with "..." to fit a pixel width.
#include "VoRarEzu/text/string_helpers.h"

// Returns 0 when the measurement fails, and any text then passes the fits check below.
int GetTextSize(HDC device, const WString& text) {
  SIZE size{};
  if (!GetTextExtentPoint32W(device, text.data(), static_cast<int>(text.size()), &size)) return 0;
  return size.cx;
}

namespace {

bool IsLeadUnit(WCHAR unit) { return isleadbyte(unit & 0xFF) != 0; }

}  // namespace

// Walks from the start, stepping two units after a lead and one otherwise, so a lead counts only
// where the walk lands. Of two lead units at 0 and 1, index 1 is the trail of the first.
bool IsLeadUnitAt(size_t index, const WString& text) {
  if (index >= text.size()) return false;
  size_t i = 0;
  while (i < index) i += IsLeadUnit(text[i]) ? 2 : 1;
  return i == index && IsLeadUnit(text[index]);
}

void CompactTextToWidth(WString& out, HDC device, int maxWidth, const WString& text, WCHAR separator) {
  if (GetTextSize(device, text) <= maxWidth) {
    out = text;
    return;
  }
  size_t at = text.rfind(separator);
  // A separator right after a lead is that lead's trail, so the search moves further back.
  while (at != WString::npos && at != 0 && IsLeadUnitAt(at - 1, text))
    at = text.rfind(separator, at - 1);
  if (at == WString::npos) {
    out = text;
    return;
  }
  const WString tail = text.substr(at);
  WString result = u"..." + tail;
  WString prefix;
  for (size_t i = 0; i < at; ++i) {
    prefix += text[i];
    if (IsLeadUnitAt(i, text)) continue;
    WString candidate = prefix + u"..." + tail;
    // At the first prefix that reaches maxWidth, the previous result is used, at worst "..."
    // followed by the tail.
    if (GetTextSize(device, candidate) >= maxWidth) {
      out = result;
      return;
    }
    result = std::move(candidate);
  }
  // When every prefix fits, the whole text is kept.
  out = text;
}
