// The testing API's reader of the rich edit (winplat::Ui()).
#include <algorithm>

#include "platform/richedit/rich_edit.h"
#include "win/kernel.h"
#include "winplat/ui.h"

namespace winplat {

// Fills a RichEditInfo from the control's state; a window with no rich edit state gives valid
// false. A new run starts wherever the format or the link state changes between neighbouring
// units: "ab" bold then "c" plain gives runs starting at 0 with length 2 and at 2 with length 1.
RichEditInfo UiDriver::RichEdit(HWND edit) {
  RichEditInfo info;
  richedit::RichEditState* s = richedit::RichEditOf(edit);
  if (!s) return info;
  info.valid = true;
  info.text = richedit::ToCodePage(s->doc.text, CP_UTF8);
  std::vector<bool> linked(s->doc.text.size(), false);
  if (s->autoUrl)
    for (const auto& [start, end] : richedit::FindLinks(s->doc.text))
      std::fill(linked.begin() + static_cast<std::ptrdiff_t>(start), linked.begin() + static_cast<std::ptrdiff_t>(end),
                true);
  for (size_t i = 0; i < s->doc.text.size(); ++i) {
    const richedit::CharFormat& f = s->doc.formats[i];
    // The i == 0 check keeps linked[i - 1] and formats[i - 1] from being read before the first
    // unit.
    if (info.runs.empty() || i == 0 || s->doc.formats[i - 1] != f || linked[i - 1] != linked[i]) {
      RichRunInfo run;
      run.start = static_cast<LONG>(i);
      run.bold = f.bold;
      run.italic = f.italic;
      run.underline = f.underline;
      run.link = linked[i];
      run.autoColor = f.autoColor;
      run.color = f.color;
      info.runs.push_back(run);
    }
    ++info.runs.back().length;
  }
  info.background = ColorOr(s->background, COLOR_WINDOW);
  info.eventMask = s->eventMask;
  info.formatRect = richedit::FormatRect(edit, *s);
  return info;
}

}  // namespace winplat
