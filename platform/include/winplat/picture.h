// Pictures of windows: a window with its frame and every visible child, drawn from
// their draw logs (winplat/draw.h) with cairo as PNG or SVG, and the visible windows it
// owns drawn over it, the picture as large as they reach together. Texts are set in the
// fonts the font model measures with, each character where it was measured; marks,
// edges and focus frames as the layer describes them. And what a picture shows wrong:
// texts over other texts, labels their control cuts.
//
// Every program can take them: the dialog script's `picture "NAME"` saves one. cairo is
// loaded with the first picture.
#pragma once

#include <string>
#include <vector>

#include "win/win.h"

namespace winplat {

// False when the window does not exist or the file cannot be written.
bool SavePng(HWND window, const std::string& path);
bool SaveSvg(HWND window, const std::string& path);

// Two texts of the picture of `window` that lie over each other where both show: what
// its log still shows of each text (DrawEntry::shown) inside its window, less what the
// windows drawn after it fill.
struct TextOverlap {
  HWND first = nullptr;  // the windows that drew them
  HWND second = nullptr;
  std::string firstText;
  std::string secondText;
  RECT area{};  // where they meet, in screen coordinates
};
std::vector<TextOverlap> OverlappingTexts(HWND window);

// A single-line label of the picture whose text, measured by DrawTextA (DT_CALCRECT) in
// the control's font, is wider than the room its control gives it: a static's client
// width, a check box's or radio button's beside its mark, a push button's inside its
// edges.
struct ClippedLabel {
  HWND control = nullptr;
  int id = 0;
  std::string text;  // the window text
  LONG measured = 0;
  LONG room = 0;
};
std::vector<ClippedLabel> ClippedLabels(HWND window);

}  // namespace winplat
