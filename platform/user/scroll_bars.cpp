// Scroll bars in a window's frame: where their arrows, track and thumb lie, how they are
// drawn, and the mouse on them. A press on an arrow or on the track beside the thumb
// sends WM_VSCROLL or WM_HSCROLL with the line or page code, and SB_ENDSCROLL at the
// release; the thumb dragged sends SB_THUMBTRACK at each move that changes the tracked
// position, then SB_THUMBPOSITION and SB_ENDSCROLL at the release. While a press lasts
// the mouse is the bar's alone, as in the tracking loop of Windows.
#include <algorithm>

#include "platform/user/frame.h"
#include "win/gdi_raster.h"

namespace winplat::user {

namespace {

// Floor, in pixels along the bar, on the length of a thumb sized by the page.
constexpr LONG kMinThumb = 8;

// The position the thumb shows: the tracked one during a drag.
int ShownPos(const ScrollBar& b) { return b.tracking ? b.trackPos : b.pos; }

// Positions past the least: those a whole page can start at.
int Span(const ScrollBar& b) { return std::max(0, b.max - b.min + 1 - std::max(1, static_cast<int>(b.page))); }

// Length and leading coordinate along the bar's axis: height and top for a vertical bar, width and
// left for a horizontal one.
LONG Along(const RECT& r, bool vertical) { return vertical ? r.bottom - r.top : r.right - r.left; }
LONG Start(const RECT& r, bool vertical) { return vertical ? r.top : r.left; }

// The part of `r` from `from` to `to` along the bar.
RECT Slice(const RECT& r, bool vertical, LONG from, LONG to) {
  // Keeps the bar's thickness and replaces only the span along its axis.
  return vertical ? RECT{r.left, from, r.right, to} : RECT{from, r.top, to, r.bottom};
}

// Right and bottom edges are outside, as in PtInRect.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Any bar other than SB_VERT scrolls horizontally.
UINT ScrollMessage(int bar) { return bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL; }

void SendScroll(HWND window, int bar, WORD code, int pos) {
  // Sent synchronously. The position rides in the high word of wParam, cut to 16 bits, so 70000
  // arrives as 4464.
  SendMessageA(window, ScrollMessage(bar), MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
}

// Arrows give line codes and the track beside the thumb gives page codes. Any other part falls to
// SB_PAGEDOWN, so callers pass neither Thumb nor None.
WORD CodeOf(BarPart part) {
  switch (part) {
    case BarPart::Back:
      return SB_LINEUP;
    case BarPart::Forth:
      return SB_LINEDOWN;
    case BarPart::PageBack:
      return SB_PAGEUP;
    default:
      return SB_PAGEDOWN;
  }
}

}  // namespace

// Works in window coordinates, from LayOutFrame's bar rectangle. A hidden bar returns with only
// vertical and shown set.
BarLayout LayOutBar(const Window& w, int bar) {
  const FrameLayout f = LayOutFrame(w);
  BarLayout b;
  b.vertical = bar == SB_VERT;
  b.shown = b.vertical ? f.hasVScroll : f.hasHScroll;
  if (!b.shown) return b;
  b.bar = b.vertical ? f.vscroll : f.hscroll;
  const ScrollBar& s = w.bars[bar];
  const LONG length = Along(b.bar, b.vertical);
  const LONG start = Start(b.bar, b.vertical);
  // An arrow is at most half the bar long, so on a short bar the arrows meet and the track is
  // empty.
  const LONG arrow = std::min<LONG>(GetSystemMetrics(b.vertical ? SM_CYVSCROLL : SM_CXHSCROLL), length / 2);
  b.back = Slice(b.bar, b.vertical, start, start + arrow);
  b.forth = Slice(b.bar, b.vertical, start + length - arrow, start + length);
  b.track = Slice(b.bar, b.vertical, start + arrow, start + length - arrow);
  const int range = s.max - s.min + 1;
  // Enabled only when there is something to scroll: the page must be smaller than the range, or,
  // without a page, max must lie above min.
  b.enabled = s.page > 0 ? static_cast<int>(s.page) < range : s.max > s.min;
  const LONG track = Along(b.track, b.vertical);
  // The thumb takes the track's share of page over range, floored at kMinThumb; with no page it is
  // as long as an arrow. Track 68, page 10, range 0..99 gives 6, raised to 8.
  const LONG thumb =
      s.page > 0 ? std::max<LONG>(kMinThumb, static_cast<LONG>(static_cast<long long>(track) * s.page / range)) : arrow;
  // A disabled bar, or a thumb longer than its track, gets no thumb and therefore no thumb or page
  // parts.
  if (!b.enabled || thumb > track) return b;
  const int span = Span(s);
  // The track's free room is scaled by position over Span: room 60 and Span 90 (range 100 minus
  // page 10) at position 45 give 30. Clamping to the room keeps out-of-range positions on the
  // track.
  const LONG offset =
      span > 0 ? static_cast<LONG>(static_cast<long long>(track - thumb) * (ShownPos(s) - s.min) / span) : 0;
  const LONG from = Start(b.track, b.vertical) + std::max<LONG>(0, std::min(offset, track - thumb));
  b.thumb = Slice(b.track, b.vertical, from, from + thumb);
  b.hasThumb = true;
  return b;
}

BarPart PartAt(const BarLayout& b, POINT p) {
  // p is in window coordinates, as the layout is; a hidden or disabled bar answers None
  // everywhere.
  if (!b.shown || !b.enabled || !Inside(b.bar, p)) return BarPart::None;
  if (Inside(b.back, p)) return BarPart::Back;
  if (Inside(b.forth, p)) return BarPart::Forth;
  // Without a thumb, the track between the arrows does nothing.
  if (!b.hasThumb) return BarPart::None;
  if (Inside(b.thumb, p)) return BarPart::Thumb;
  const LONG at = b.vertical ? p.y : p.x;
  // Any track point before the thumb's leading edge pages back; every other point pages forward.
  return at < Start(b.thumb, b.vertical) ? BarPart::PageBack : BarPart::PageForth;
}

void DrawScrollBars(const std::shared_ptr<Window>& w, HDC dc) {
  // Read to learn whether this window's bar is pressed, so that its pressed arrow is drawn pushed.
  const ThreadState& t = Thread();
  // The track: a checker of the highlight and the scroll bar colour.
  const WORD checker[] = {0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555};
  HBITMAP bits = CreateBitmap(8, 8, 1, 1, checker);
  HBRUSH track = bits ? CreatePatternBrush(bits) : nullptr;
  // A monochrome pattern brush paints with the DC's text and background colours, so these are set
  // here and the previous ones restored after both bars are drawn.
  const COLORREF text = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
  const COLORREF back = SetBkColor(dc, GetSysColor(COLOR_SCROLLBAR));
  for (int bar : {SB_VERT, SB_HORZ}) {
    const BarLayout b = LayOutBar(*w, bar);
    if (!b.shown) continue;
    const bool pressed = t.scrollTrack.window == w->handle && t.scrollTrack.bar == bar;
    auto arrowState = [&](BarPart part) {
      UINT state = b.enabled ? 0u : static_cast<UINT>(kMarkGrey);
      if (pressed && t.scrollTrack.part == part) state |= kMarkPushed;
      return state;
    };
    // Falls back to the solid scroll bar colour brush when the bitmap or pattern brush could not
    // be made.
    FillRect(dc, &b.track, track ? track : GetSysColorBrush(COLOR_SCROLLBAR));
    DrawMark(dc, b.back, b.vertical ? kMarkArrowUp : kMarkArrowLeft, arrowState(BarPart::Back));
    DrawMark(dc, b.forth, b.vertical ? kMarkArrowDown : kMarkArrowRight, arrowState(BarPart::Forth));
    if (b.hasThumb) {
      FillRect(dc, &b.thumb, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdgeRect(dc, b.thumb, kEdgeRaised);
    }
  }
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  if (track) DeleteObject(track);
  if (bits) DeleteObject(bits);
  // The square where both bars meet belongs to neither layout and is filled separately.
  const FrameLayout f = LayOutFrame(*w);
  if (f.hasVScroll && f.hasHScroll) {
    const RECT corner{f.vscroll.left, f.hscroll.top, f.vscroll.right, f.hscroll.bottom};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
}

void RedrawScrollBars(const std::shared_ptr<Window>& w) {
  // Hidden windows are skipped.
  if (!VisibleChain(*w) || w->frameDirty) return;  // drawn with the frame
  HDC dc = GetWindowDC(w->handle);
  if (!dc) return;
  DrawScrollBars(w, dc);
  ReleaseDC(w->handle, dc);
}

// Returns false only when the window is gone or hit is not a scroll bar code; a press on a bar
// part that does nothing is still consumed.
bool StartScrollTrack(HWND window, int hit, POINT screen) {
  std::shared_ptr<Window> w = Find(window);
  if (!w || (hit != HTVSCROLL && hit != HTHSCROLL)) return false;
  const int bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
  const BarLayout b = LayOutBar(*w, bar);
  const POINT origin = WindowOrigin(*w);
  // Screen to window coordinates, the space the frame layout uses.
  const POINT p{screen.x - origin.x, screen.y - origin.y};
  const BarPart part = PartAt(b, p);
  if (part == BarPart::None) return true;
  ThreadState& t = Thread();
  // Capture is taken first, so the rest of the press's mouse messages go to this window, where
  // ContinueScrollTrack expects them.
  SetCapture(window);
  t.scrollTrack = {window, bar, part, 0};
  ScrollBar& s = w->bars[bar];
  if (part == BarPart::Thumb) {
    // grab keeps the pointer's offset within the thumb, so the thumb does not jump under the
    // pointer when the drag starts.
    t.scrollTrack.grab = (b.vertical ? p.y : p.x) - Start(b.thumb, b.vertical);
    s.tracking = true;
    s.trackPos = s.pos;
  }
  RedrawScrollBars(w);
  // Arrows and track send their code once at the press, after the redraw that shows the pushed
  // arrow. A thumb press sends nothing until it moves.
  if (part != BarPart::Thumb) SendScroll(window, bar, CodeOf(part), 0);
  return true;
}

bool ContinueScrollTrack(const MSG& message) {
  ThreadState& t = Thread();
  // A copy, since t.scrollTrack is cleared before the scroll messages below are sent.
  ScrollTrack track = t.scrollTrack;
  // False lets the message go its normal way: there is no track, or the message is for another
  // window or is not a mouse message.
  if (!track.window || message.hwnd != track.window) return false;
  if (message.message < WM_MOUSEFIRST || message.message > WM_MOUSELAST) return false;
  std::shared_ptr<Window> w = Find(track.window);
  // Lost capture or a destroyed window abandons the drag without any scroll message.
  if (!w || GetCapture() != track.window) {
    t.scrollTrack = {};
    if (w) w->bars[track.bar].tracking = false;
    return false;
  }
  ScrollBar& s = w->bars[track.bar];
  if (message.message == WM_MOUSEMOVE && track.part == BarPart::Thumb) {
    const BarLayout b = LayOutBar(*w, track.bar);
    // Mouse messages carry client coordinates; they go to screen and then to window coordinates to
    // match the layout.
    POINT p{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
    ClientToScreen(track.window, &p);
    const POINT origin = WindowOrigin(*w);
    const LONG at = (b.vertical ? p.y - origin.y : p.x - origin.x) - track.grab - Start(b.track, b.vertical);
    const LONG room = Along(b.track, b.vertical) - Along(b.thumb, b.vertical);
    const int span = Span(s);
    int pos = s.min;
    if (room > 0)
      pos += static_cast<int>((static_cast<long long>(std::max<LONG>(0, std::min(at, room))) * span + room / 2) / room);
    // Only a change of the tracked position redraws the bar and sends SB_THUMBTRACK.
    if (pos != s.trackPos) {
      s.trackPos = pos;
      RedrawScrollBars(w);
      SendScroll(track.window, track.bar, SB_THUMBTRACK, pos);
    }
    return true;
  }
  // During a press, every other mouse message is swallowed, including moves over an arrow or the
  // track.
  if (message.message != WM_LBUTTONUP) return true;
  // Cleared before sending, so the redraw after the release shows no pushed arrow.
  t.scrollTrack = {};
  // The tracked position stays readable (SIF_TRACKPOS) while SB_THUMBPOSITION is handled.
  if (track.part == BarPart::Thumb) SendScroll(track.window, track.bar, SB_THUMBPOSITION, s.trackPos);
  // Looked up again because the SB_THUMBPOSITION handler may have destroyed the window.
  if (std::shared_ptr<Window> still = Find(track.window)) {
    still->bars[track.bar].tracking = false;
    SendScroll(track.window, track.bar, SB_ENDSCROLL, 0);
  }
  // Released only if still held, since a handler may have moved capture elsewhere.
  if (GetCapture() == track.window) ReleaseCapture();
  if (std::shared_ptr<Window> still = Find(track.window)) RedrawScrollBars(still);
  return true;
}

}  // namespace winplat::user
