// CompactTextToWidth: a text shortened with "..." to fit a pixel width, in its wide
// and narrow forms.
#include "VoRarEzu/window/compact_text.h"

#include "VoRarEzu/text/string_helpers.h"
#include "win/gdi.h"

int GetTextSize(HDC device, const WString& text) {
  SIZE size{};
  // A failed measurement gives 0, which Compact treats as fitting, so the text is kept whole.
  if (!GetTextExtentPoint32W(device, text.data(), static_cast<int>(text.size()), &size)) return 0;
  return size.cx;
}

int GetTextSize(HDC device, const std::string& text) {
  SIZE size{};
  if (!GetTextExtentPoint32A(device, text.data(), static_cast<int>(text.size()), &size)) return 0;
  return size.cx;
}

int GetTextSize(HDC device, const char* text) { return GetTextSize(device, std::string(text ? text : "")); }

namespace {

template <class String>
void Compact(String& out, HDC device, int maxWidth, const String& text, typename String::value_type separator) {
  using Unit = typename String::value_type;
  static const Unit kDots[] = {'.', '.', '.', 0};
  if (GetTextSize(device, text) <= maxWidth) {
    out = text;
    return;
  }
  size_t at = text.rfind(separator);
  while (at != String::npos && at != 0 && IsLeadUnitAt(at - 1, text)) at = text.rfind(separator, at - 1);
  if (at == String::npos) {
    out = text;
    return;
  }
  // kDots ends in 0 so it can be joined to a String with operator+.
  const String tail = kDots + text.substr(at);
  String result = tail;
  String prefix;
  // The prefix grows one unit at a time and is measured only after whole characters. The first
  // candidate at or above maxWidth ends the loop, and the previous fitting result is used. For
  // example, with separator '\\' and text "C:\\dir\\file", the tail is "...\\file" and the
  // candidates are "C...\\file", "C:...\\file", and so on.
  for (size_t i = 0; i < at; ++i) {
    prefix += text[i];
    if (IsLeadUnitAt(i, text)) continue;
    String candidate = prefix + tail;
    if (GetTextSize(device, candidate) >= maxWidth) {
      out = result;
      return;
    }
    result = std::move(candidate);
  }
  out = text;
}

}  // namespace

void CompactTextToWidth(WString& out, HDC device, int maxWidth, const WString& text, WCHAR separator) {
  Compact(out, device, maxWidth, text, separator);
}

void CompactTextToWidth(std::string& out, HDC device, int maxWidth, const std::string& text, char separator) {
  Compact(out, device, maxWidth, text, separator);
}
