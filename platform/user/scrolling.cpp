// Scroll bars of a window: range, page and position; showing and hiding them
// narrows or widens the client area. A change shows at once (scroll_bars.cpp draws).
#include <algorithm>

#include "platform/user/frame.h"
#include "win/kernel.h"

using namespace winplat::user;

namespace {

// The highest start is max minus page plus one, never below min; a zero page counts as one. With
// range 0..99 and page 10, 95 becomes 90 and -3 becomes 0.
int Clamp(const ScrollBar& bar, int pos) {
  const int page = bar.page > 0 ? static_cast<int>(bar.page) : 1;
  const int highest = std::max(bar.min, bar.max - page + 1);
  return std::min(std::max(pos, bar.min), highest);
}

// Returns true only when the style bit actually flipped; only then does the frame change through
// SetWindowPos resize the client area.
bool SetBarShown(const std::shared_ptr<Window>& w, int bar, bool show) {
  const DWORD flag = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  if (((w->style & flag) != 0) == show) return false;
  if (show)
    w->style |= flag;
  else
    w->style &= ~flag;
  w->bars[bar].shown = show;
  SetWindowPos(w->handle, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

// Only SB_HORZ and SB_VERT have state here; SB_CTL and any other value fail with
// ERROR_INVALID_PARAMETER.
ScrollBar* Bar(const std::shared_ptr<Window>& w, int bar) {
  if (bar != SB_HORZ && bar != SB_VERT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return &w->bars[bar];
}

}  // namespace

int WINAPI SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return 0;
  ScrollBar* b = Bar(w, bar);
  if (!b) return 0;
  if (!info || info->cbSize != sizeof(SCROLLINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const ScrollBar before = *b;
  if (info->fMask & SIF_RANGE) {
    b->min = info->nMin;
    // A max below min is raised to min, so the range always holds at least one position.
    b->max = std::max(info->nMin, info->nMax);
  }
  // The page is capped at the range length, using the range just set.
  if (info->fMask & SIF_PAGE) b->page = std::min<UINT>(info->nPage, static_cast<UINT>(b->max - b->min + 1));
  if (info->fMask & SIF_POS) b->pos = info->nPos;
  // Clamped even without SIF_POS, so a new range or page pulls the old position into bounds.
  b->pos = Clamp(*b, b->pos);
  const int pos = b->pos;
  bool reframed = false;
  // Only a range or page change can show or hide the bar; a position change alone never does.
  if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
    // A bar whose page shows the whole range is not needed.
    const bool needed = b->page > 0 ? static_cast<int>(b->page) <= b->max - b->min : b->max > b->min;
    // SIF_DISABLENOSCROLL keeps the bar shown even when the page covers the range: range 0..99
    // with page 100 would otherwise hide it.
    reframed = SetBarShown(w, bar, needed || (info->fMask & SIF_DISABLENOSCROLL));
  }
  const bool changed = before.min != b->min || before.max != b->max || before.page != b->page || before.pos != pos;
  // Skipped when the bar was just shown or hidden, since the bars are then drawn with the frame.
  if (redraw && changed && !reframed && Find(window)) RedrawScrollBars(w);
  // Returns the position after clamping.
  return pos;
}

BOOL WINAPI GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return FALSE;
  ScrollBar* b = Bar(w, bar);
  if (!b) return FALSE;
  if (!info || info->cbSize != sizeof(SCROLLINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (info->fMask & SIF_RANGE) {
    info->nMin = b->min;
    info->nMax = b->max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = b->page;
  if (info->fMask & SIF_POS) info->nPos = b->pos;
  // Outside a thumb drag, the track position is the plain position.
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b->tracking ? b->trackPos : b->pos;
  return TRUE;
}

int WINAPI SetScrollPos(HWND window, int bar, int position, BOOL redraw) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return 0;
  ScrollBar* b = Bar(w, bar);
  if (!b) return 0;
  // Recorded before the change, so the caller gets the old position while clamping and redraw
  // still go through SetScrollInfo.
  const int previous = b->pos;
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0};
  SetScrollInfo(window, bar, &info, redraw);
  return previous;
}

int WINAPI GetScrollPos(HWND window, int bar) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return 0;
  ScrollBar* b = Bar(w, bar);
  // An invalid bar gives 0, with the error already set by Bar.
  return b ? b->pos : 0;
}

BOOL WINAPI ShowScrollBar(HWND window, int bar, BOOL show) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return FALSE;
  // SB_BOTH changes the horizontal bar before the vertical one; each bar reframes the window only
  // if its style changes.
  if (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (bar == SB_HORZ || bar == SB_BOTH) SetBarShown(w, SB_HORZ, show != FALSE);
  if (bar == SB_VERT || bar == SB_BOTH) SetBarShown(w, SB_VERT, show != FALSE);
  return TRUE;
}

int WINAPI ScrollWindowEx(HWND window, int dx, int dy, const RECT*, const RECT*, HANDLE, LPRECT updateRect,
                          UINT flags) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return 0;
  // Children move by dx and dy through SetWindowPos. No pixels are copied, and the scroll and clip
  // rectangles and the region are ignored.
  if (flags & SW_SCROLLCHILDREN) {
    std::vector<HWND> children = w->children;
    for (HWND child : children) {
      std::shared_ptr<Window> c = Find(child);
      if (!c) continue;
      SetWindowPos(child, nullptr, c->rect.left + dx, c->rect.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  const RECT client = ClientRectOf(*w);
  // The whole client area is reported as the update rectangle, whatever was scrolled.
  if (updateRect) *updateRect = client;
  // Invalidates only with SW_INVALIDATE, and includes children only when they were moved too.
  if (flags & SW_INVALIDATE) Invalidate(w, nullptr, (flags & SW_ERASE) != 0, (flags & SW_SCROLLCHILDREN) != 0);
  return 2;  // a simple region
}
