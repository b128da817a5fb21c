// WrapText: word wrapping of the help output at a column limit.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "VoRarEzu/text/string_helpers.h"
#include "win/kernel.h"

namespace {

// Returned in place of the text when FoldStringW fails, so the wrapped output shows the failure
// instead of dropping the text.
const char16_t kFoldFailedText[] = u"[ERROR - unable to fold text to be wrapped]";

// The folded text, or the error text when folding fails.
WString FoldForWrapping(const WString& text) {
  if (text.empty()) return WString();
  // The buffer holds twice the input length plus 100 units. If the folded result does not fit,
  // FoldStringW returns 0 and the error text is used instead.
  std::vector<WCHAR> buffer(2 * text.size() + 100);
  const int length = FoldStringW(MAP_FOLDCZONE | MAP_PRECOMPOSED | MAP_FOLDDIGITS, text.data(),
                                 static_cast<int>(text.size()), buffer.data(), static_cast<int>(buffer.size()));
  if (length <= 0) return kFoldFailedText;
  return WString(buffer.data(), static_cast<size_t>(length));
}

bool IsLineEnd(WCHAR unit) { return unit == u'\n' || unit == u'\r'; }

}  // namespace

void WrapText(WString& out, const WString& text, uint32_t width, uint32_t indent, const WString& separator) {
  const WString folded = FoldForWrapping(text);
  // Width 0 means no wrapping: every CR and LF becomes a space and everything goes out as one line
  // with no separator.
  if (width == 0) {
    WString line = folded;
    std::replace_if(line.begin(), line.end(), IsLineEnd, u' ');
    out += line;
    return;
  }
  // Widths below 63 count as 63, and the indent of continuation lines is subtracted. For example,
  // width 80 with indent 4 gives limit 76 and maxBack 20; width 200 with indent 0 gives limit 200
  // and maxBack 50. The arithmetic is signed, so an indent larger than the width gives a negative
  // limit rather than a huge one.
  const int64_t limit = static_cast<int64_t>(std::max<uint32_t>(width, 63)) - indent;
  const int64_t maxBack = limit <= 80 ? 20 : limit / 4;
  const size_t initialSize = out.size();
  // Marks that the previous unit was not a line end.
  const size_t none = static_cast<size_t>(-1);

  // column is the width of the current line so far. breakColumn is the column at the last break
  // point, breakPos its index, and lineStart the index where the current output line begins.
  int64_t column = 0;
  int64_t breakColumn = 0;
  size_t lastNewline = none;
  size_t lineStart = 0;
  size_t breakPos = 0;
  bool firstLine = true;

  for (size_t i = 0; i < folded.size(); ++i) {
    const WCHAR unit = folded[i];
    bool lineEnds = false;
    if (unit == u'\t') {
      breakColumn = column;
      // A tab always counts as 8 columns, whatever column it starts at.
      column += 8;
      breakPos = i;
    } else if (unit == u' ') {
      breakColumn = column;
      column += 1;
      breakPos = i;
    } else if (IsLineEnd(unit) && lastNewline != none && lastNewline + 1 == i && folded[lastNewline] != unit) {
      // The second unit of a CR LF or LF CR pair: one line end with the first.
      lineStart = i + 1;
      breakPos = i + 1;
    } else if (IsLineEnd(unit)) {
      breakColumn = column;
      lastNewline = i;
      breakPos = i;
      lineEnds = true;
    } else {
      column += 1;
    }
    // lastNewline survives into the next unit only when that unit is also a line end; this is how
    // the pair test above sees CR LF.
    if (!IsLineEnd(unit)) lastNewline = none;

    if (column > limit) {
      // No blank to break at on this line, or it lies too far back: cut the word here.
      if (breakPos <= lineStart || i - breakPos > static_cast<size_t>(maxBack)) {
        // The current unit moves to the next line. After column -= breakColumn it occupies exactly
        // column 1 there.
        breakColumn = column - 1;
        breakPos = i;
      }
      lineEnds = true;
    }

    if (lineEnds) {
      // The separator and the indent go before every line except the first.
      if (!firstLine) {
        out += separator;
        out.append(indent, u' ');
      }
      firstLine = false;
      out.append(folded, lineStart, breakPos - lineStart);
      // Only the columns after the break point carry over to the next line.
      column -= breakColumn;
      // A line end or a space at the break point is dropped, and the space's column is taken off
      // too; any other unit at breakPos starts the next line.
      if (breakPos < folded.size() && IsLineEnd(folded[breakPos])) {
        ++breakPos;
      } else if (breakPos < folded.size() && folded[breakPos] == u' ') {
        ++breakPos;
        column -= 1;
      }
      lineStart = breakPos;
    }
  }

  if (lineStart < folded.size()) {
    // If nothing has been appended yet, the rest is the first line and gets no separator.
    if (out.size() != initialSize) {
      out += separator;
      out.append(indent, u' ');
    }
    out.append(folded, lineStart, WString::npos);
  }
}
