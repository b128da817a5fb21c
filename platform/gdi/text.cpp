// Text measurement and DrawTextA over the font model: each character as wide as its
// advance in the font (winplat/draw.h).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/raster.h"
#include "win/kernel.h"
#include "winplat/draw.h"

namespace {

using winplat::FontCell;

// WithDc is called with an empty callback only to check that the handle names a live DC. The
// handle is checked before the arguments, so a bad DC reports ERROR_INVALID_HANDLE even when the
// arguments are also bad. A null text with count 0 passes.
bool MeasureChecks(HDC dc, const void* text, int count, LPSIZE size) {
  if (!winplat::gdi::WithDc(dc, [](winplat::gdi::DcState&) {})) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (count < 0 || !size || (count > 0 && !text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

struct TextLine {
  std::string text;
  int prefix = -1;  // byte of `text` a "&" prefix underlines
};

// One paragraph with its "&" prefixes taken out; `prefix` gets the underlined byte.
std::string StripPrefixes(const std::string& text, bool prefixes, int* prefix) {
  *prefix = -1;
  // With prefixes off, the text is returned unchanged and prefix stays -1.
  if (!prefixes) return text;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    // A trailing "&" is dropped.
    if (i + 1 == text.size()) break;  // a lone "&" at the end shows nothing
    // "&&" yields one literal "&" without marking it. If several single "&" appear, the last one
    // sets prefix. For example, "R&&D &Tools" becomes "R&D Tools" with prefix 4.
    if (text[i + 1] != '&') *prefix = static_cast<int>(out.size());
    out += text[++i];
  }
  return out;
}

// Breaks a paragraph at blanks so that each line fits `width` pixels where it can; a
// word wider than the width stands alone on its line.
void WrapParagraph(const std::string& text, int prefix, const FontCell& cell, LONG width,
                   std::vector<TextLine>* lines) {
  // ends[i]: the pixels of text[0, i).
  std::vector<LONG> ends(text.size() + 1, 0);
  // The running sums let span give the width of any slice in constant time.
  const std::vector<LONG> advances = cell.Advances(text);
  for (size_t i = 0; i < text.size(); ++i) ends[i + 1] = ends[i] + advances[i];
  auto span = [&](size_t from, size_t to) { return ends[to] - ends[from]; };
  size_t start = 0;
  while (true) {
    size_t end = text.size();
    // When the rest of the paragraph fits, it all becomes one line.
    if (span(start, end) > width) {
      // The last blank that lets the line fit; else the end of the first word.
      size_t fit = std::string::npos;
      for (size_t i = start; i < text.size(); ++i) {
        if (text[i] != ' ') continue;
        // The scan stops at the first blank past the width, so fit is the last blank before it.
        if (span(start, i) > width) break;
        fit = i;
      }
      // When no blank fits, the line runs to the next blank after start. For example,
      // "extraordinary x" at width 30 yields "extraordinary".
      if (fit == std::string::npos || fit == start) {
        fit = text.find(' ', start + 1);
        if (fit == std::string::npos) fit = text.size();
      }
      end = fit;
    }
    TextLine line;
    line.text = text.substr(start, end - start);
    while (!line.text.empty() && line.text.back() == ' ') line.text.pop_back();
    // The prefix is rebased onto its line. If it falls on blanks skipped between lines, it is
    // dropped.
    if (prefix >= static_cast<int>(start) && prefix < static_cast<int>(end))
      line.prefix = prefix - static_cast<int>(start);
    lines->push_back(line);
    size_t next = end;
    while (next < text.size() && text[next] == ' ') ++next;
    if (next >= text.size()) break;
    start = next;
  }
}

// A CR, an LF or a CR LF pair each end a paragraph. The last paragraph is always added, so empty
// text yields one empty line. Under DT_SINGLELINE, line breaks stay in the text as characters.
std::vector<TextLine> LayOut(const std::string& text, UINT format, const FontCell& cell, LONG width) {
  const bool prefixes = !(format & DT_NOPREFIX);
  std::vector<TextLine> lines;
  std::vector<std::string> paragraphs;
  if (format & DT_SINGLELINE) {
    paragraphs.push_back(text);
  } else {
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' || text[i] == '\n') {
        paragraphs.push_back(current);
        current.clear();
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        current += text[i];
      }
    }
    paragraphs.push_back(current);
  }
  for (const std::string& paragraph : paragraphs) {
    TextLine line;
    line.text = StripPrefixes(paragraph, prefixes, &line.prefix);
    // DT_WORDBREAK has no effect together with DT_SINGLELINE.
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE))
      WrapParagraph(line.text, line.prefix, cell, width, &lines);
    else
      lines.push_back(line);
  }
  return lines;
}

}  // namespace

BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size) {
  if (!MeasureChecks(dc, text, count, size)) return FALSE;
  const FontCell cell = winplat::CellOfDc(dc);
  // The narrow call measures count bytes. The wide call below measures count UTF-16 units.
  size->cx = cell.Width(std::string_view(text, static_cast<size_t>(count)));
  size->cy = cell.height;
  return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size) {
  if (!MeasureChecks(dc, text, count, size)) return FALSE;
  const FontCell cell = winplat::CellOfDc(dc);
  size->cx = cell.Width(std::u16string_view(text, static_cast<size_t>(count)));
  size->cy = cell.height;
  return TRUE;
}

BOOL WINAPI GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics) {
  if (!winplat::gdi::WithDc(dc, [](winplat::gdi::DcState&) {})) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!metrics) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const FontCell cell = winplat::CellOfDc(dc);
  // Zeroing first leaves every field not set below at 0.
  std::memset(metrics, 0, sizeof *metrics);
  metrics->tmHeight = cell.height;
  metrics->tmAscent = cell.ascent;
  metrics->tmDescent = cell.height - cell.ascent;
  // A negative lfHeight asks for an em, so the leading is the cell minus the em, for example 13 +
  // (-11) = 2. A positive or zero request gives 0.
  metrics->tmInternalLeading = cell.font.lfHeight < 0 ? cell.height + cell.font.lfHeight : 0;
  if (metrics->tmInternalLeading < 0) metrics->tmInternalLeading = 0;
  metrics->tmAveCharWidth = cell.Average();
  metrics->tmMaxCharWidth = cell.Maximum();
  // A font created with weight 0 reports FW_NORMAL.
  metrics->tmWeight = cell.font.lfWeight ? cell.font.lfWeight : FW_NORMAL;
  metrics->tmDigitizedAspectX = 96;
  metrics->tmDigitizedAspectY = 96;
  metrics->tmFirstChar = 0x20;
  metrics->tmLastChar = 0xFF;
  metrics->tmDefaultChar = '?';
  metrics->tmBreakChar = ' ';
  metrics->tmItalic = cell.font.lfItalic;
  metrics->tmUnderlined = cell.font.lfUnderline;
  metrics->tmStruckOut = cell.font.lfStrikeOut;
  metrics->tmPitchAndFamily = cell.font.lfPitchAndFamily;
  metrics->tmCharSet = cell.font.lfCharSet;
  return TRUE;
}

int WINAPI DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
  winplat::gdi::Raster raster;
  if (!raster.Open(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const winplat::gdi::DcState& state = raster.state;
  if (!rect || (!text && count != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A negative count reads to the NUL. A null text with count 0 becomes the empty string.
  const std::string all = count < 0 ? std::string(text) : std::string(text ? text : "", static_cast<size_t>(count));
  const FontCell cell = winplat::CellOfFontHandle(state.font);
  const LONG width = rect->right - rect->left;
  const std::vector<TextLine> lines = LayOut(all, format, cell, width);
  // The height counts every line, empty ones included.
  const LONG height = cell.height * static_cast<LONG>(lines.size());
  LONG widest = 0;
  for (const TextLine& line : lines) widest = std::max(widest, cell.Width(line.text));
  // Measuring returns before anything is logged. Only right and bottom change, and left and top
  // stay as given.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  LONG top = rect->top;
  if (format & DT_SINGLELINE) {
    // Vertical placement applies only to single-line text. If both flags are given, DT_BOTTOM wins
    // over DT_VCENTER.
    if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - cell.height) / 2;
    if (format & DT_BOTTOM) top = rect->bottom - cell.height;
  }
  for (const TextLine& line : lines) {
    std::vector<LONG> advances = cell.Advances(line.text);
    LONG lineWidth = 0;
    for (LONG advance : advances) lineWidth += advance;
    LONG left = rect->left;
    // Integer division rounds toward zero, and DT_RIGHT wins over DT_CENTER when both are set.
    if (format & DT_CENTER) left = rect->left + (width - lineWidth) / 2;
    if (format & DT_RIGHT) left = rect->right - lineWidth;
    // Empty lines are not logged but still advance top.
    if (!line.text.empty()) {
      winplat::DrawEntry e =
          winplat::TextEntry(cell, line.text, std::move(advances), {left, top}, (format & DT_NOCLIP) ? nullptr : rect);
      e.color = state.textColor;
      e.background = state.backColor;
      e.opaque = state.backMode == OPAQUE;
      e.prefix = (format & DT_HIDEPREFIX) ? -1 : line.prefix;
      raster.Log(e);
    }
    top += cell.height;
  }
  // The returned height is the text's own height, whatever vertical offset was applied.
  return height;
}
