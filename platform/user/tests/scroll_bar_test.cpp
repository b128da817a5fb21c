// Scroll bars of a window's frame: drawn with arrows, track and thumb, hit by the mouse,
// and pressed: arrows and track send their codes, the thumb dragged sends its positions.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/judges.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/picture.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace scroll_bar_test {

namespace {

using winplat::testing::FreshMachine;

// Shared log of what ScrollerProc heard, one line per scroll message and one "mouse N" line per
// mouse message; the press test clears it before each case and compares it whole.
std::vector<std::string> g_heard;

// A window that scrolls as asked and tells what it heard: "V 1 0" (WM_VSCROLL, the code,
// the position), and the mouse messages that reached it.
LRESULT CALLBACK ScrollerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Each scroll message is handled the same way: read the bar's state, move the position by the
  // code, record one line, then store the new position. Worked example: SB_PAGEDOWN at position 0
  // with a page of 10 gives 10.
  if (message == WM_VSCROLL || message == WM_HSCROLL) {
    const int bar = message == WM_VSCROLL ? SB_VERT : SB_HORZ;
    std::string line = std::string(bar == SB_VERT ? "V " : "H ") + std::to_string(LOWORD(wParam));
    // SIF_ALL includes the track position, so during a drag nTrackPos can be set beside the
    // position carried in wParam.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(window, bar, &info);
    int pos = info.nPos;
    // Codes without a case, such as SB_ENDSCROLL (8) sent when a press ends, keep the position and
    // record only "V 8" or "H 8".
    switch (LOWORD(wParam)) {
      case SB_LINEUP:
        --pos;
        break;
      case SB_LINEDOWN:
        ++pos;
        break;
      case SB_PAGEUP:
        pos -= static_cast<int>(info.nPage);
        break;
      case SB_PAGEDOWN:
        pos += static_cast<int>(info.nPage);
        break;
      case SB_THUMBTRACK:
        // The 16-bit position from wParam and the bar's own track position are both written, so
        // the expected "V 5 44 track 44" shows they agree.
        line += " " + std::to_string(HIWORD(wParam)) + " track " + std::to_string(info.nTrackPos);
        pos = HIWORD(wParam);
        break;
      case SB_THUMBPOSITION:
        line += " " + std::to_string(HIWORD(wParam));
        pos = HIWORD(wParam);
        break;
      default:
        break;
    }
    g_heard.push_back(line);
    // The position is written back for every code, including those that leave it unchanged, with a
    // redraw so the thumb follows.
    SetScrollPos(window, bar, pos, TRUE);
    return 0;
  }
  // These lines let the press test show that a press on the bar sends no client mouse messages to
  // the window.
  if (message == WM_MOUSEMOVE || message == WM_LBUTTONUP || message == WM_LBUTTONDOWN)
    g_heard.push_back("mouse " + std::to_string(message));
  return DefWindowProcA(window, message, wParam, lParam);
}

// A 200 x 150 window without borders: a vertical bar over rows 0..99 (page 10) right
// of the client area (0..184 x 0..134), a horizontal one over 0..49 (page 20) below it.
HWND MakeScroller() {
  WNDCLASSEXA cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = ScrollerProc;
  cls.lpszClassName = "Scroller";
  RegisterClassExA(&cls);
  // WS_POPUP with no border makes the window rect 200 x 150. Each bar takes 16 pixels, which
  // leaves a client area of 184 x 134.
  HWND window =
      CreateWindowExA(0, "Scroller", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr, nullptr, nullptr);
  // With range 0..99 and page 10, the largest position a drag reaches is 90 (99 - 10 + 1). That is
  // where "past the end" stops.
  SCROLLINFO rows{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  SetScrollInfo(window, SB_VERT, &rows, TRUE);
  SCROLLINFO columns{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 49, 20, 0, 0};
  SetScrollInfo(window, SB_HORZ, &columns, TRUE);
  // The frame is drawn while messages are pumped, so the draw log is filled before any test reads
  // it.
  winplat::Ui().PumpUntilIdle();
  return window;
}

// The frame's entries of a kind, by rectangle.
std::vector<RECT> FrameEntries(HWND window, winplat::DrawKind kind, UINT style = 0) {
  std::vector<RECT> found;
  for (const winplat::DrawEntry& e : winplat::Ui().DrawLog(window))
    if (e.nonClient && e.kind == kind && (style == 0 || e.style == style)) found.push_back(e.rect);
  return found;
}

std::string Box(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

std::vector<std::string> Boxes(const std::vector<RECT>& rects) {
  std::vector<std::string> out;
  for (const RECT& r : rects) out.push_back(Box(r));
  return out;
}

TEST(ScrollBars, DrawnWithArrowsTrackAndThumbWhereThePositionIs) {
  FreshMachine machine;
  HWND window = MakeScroller();
  RECT client{};
  GetClientRect(window, &client);
  // 200 - 16 = 184 and 150 - 16 = 134.
  EXPECT_EQ(Box(client), "0,0,184,134");
  // The arrows are 16 x 16. The vertical bar ends at the client bottom (134), so the corner
  // 184..200 x 134..150 belongs to neither bar.
  EXPECT_EQ(Boxes(FrameEntries(window, winplat::DrawKind::Mark, winplat::kMarkArrowUp)),
            std::vector<std::string>{"184,0,200,16"});
  EXPECT_EQ(Boxes(FrameEntries(window, winplat::DrawKind::Mark, winplat::kMarkArrowDown)),
            std::vector<std::string>{"184,118,200,134"});
  EXPECT_EQ(Boxes(FrameEntries(window, winplat::DrawKind::Mark, winplat::kMarkArrowRight)),
            std::vector<std::string>{"168,134,184,150"});
  // Thumbs: 10 of 100 rows on a 102-pixel track, 20 of 50 columns on a 152-pixel one.
  EXPECT_EQ(Boxes(FrameEntries(window, winplat::DrawKind::Edge)),
            (std::vector<std::string>{"184,16,200,26", "16,134,76,150"}));
  // The vertical thumb moves over 102 - 10 = 92 pixels for positions 0..90. At 90 its top is 16 +
  // 92 * 90 / 90 = 108, so it spans 108..118.
  SetScrollPos(window, SB_VERT, 90, TRUE);
  EXPECT_EQ(Boxes(FrameEntries(window, winplat::DrawKind::Edge)),
            (std::vector<std::string>{"184,108,200,118", "16,134,76,150"}))
      << "the thumb at the end; the old one is gone";
  // At 45 the thumb top is 16 + 92 * 45 / 90 = 62. The probe at y 66 therefore falls inside the
  // thumb.
  SetScrollPos(window, SB_VERT, 45, TRUE);

  // In a picture: the track a checker of highlight and scroll bar colour, the thumb face.
  qtest::TempDir dir("scroll");
  const std::string png = dir.File("bars.png");
  ASSERT_TRUE(winplat::SavePng(window, png));
  std::ostringstream request;
  // Two horizontally adjacent track pixels land on both colours of the checker. Which colour falls
  // on which pixel depends on the checker's phase, so either order is accepted below.
  request << png << "\t192 30 193 30 192 66";  // track, track beside it, thumb (62..72)
  auto rgb = [](int index) {
    const COLORREF c = GetSysColor(index);
    return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c));
  };
  // The script answers with the picture's width and height, then one r,g,b per probed point.
  const std::string answer = qtest::PythonLine("png_probe.py", request.str());
  EXPECT_TRUE(answer == "200 150 " + rgb(COLOR_BTNHIGHLIGHT) + " " + rgb(COLOR_SCROLLBAR) + " " + rgb(COLOR_BTNFACE) ||
              answer == "200 150 " + rgb(COLOR_SCROLLBAR) + " " + rgb(COLOR_BTNHIGHLIGHT) + " " + rgb(COLOR_BTNFACE))
      << answer;
  DestroyWindow(window);
}

TEST(ScrollBars, PressesSendTheirCodesAndTheThumbItsPositions) {
  FreshMachine machine;
  HWND window = MakeScroller();
  POINT screen{192, 8};
  ClientToScreen(window, &screen);
  // The window is at the origin with no border, so screen and client coordinates coincide. Point
  // 192,8 is on the up arrow, right of the client area.
  EXPECT_EQ(SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)), HTVSCROLL);
  EXPECT_EQ(WindowFromPoint(screen), window);
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> heard;
    int vertical, horizontal;  // positions afterwards
  } cases[] = {
      {"the down arrow", [&] { winplat::Ui().Click(window, 192, 126); }, {"V 1", "V 8"}, 1, 0},
      {"the up arrow", [&] { winplat::Ui().Click(window, 192, 8); }, {"V 0", "V 8"}, 0, 0},
      {"the track below the thumb", [&] { winplat::Ui().Click(window, 192, 60); }, {"V 3", "V 8"}, 10, 0},
      {"the track above it", [&] { winplat::Ui().Click(window, 192, 18); }, {"V 2", "V 8"}, 0, 0},
      {"the right arrow", [&] { winplat::Ui().Click(window, 176, 142); }, {"H 1", "H 8"}, 0, 1},
      {"the thumb dragged down 45 pixels and let go",
       [&] {
         winplat::Ui().ButtonDown(window, 192, 20);
         winplat::Ui().MoveTo(window, 192, 40);
         winplat::Ui().MoveTo(window, 192, 65);
         winplat::Ui().MoveTo(window, 300, 65);  // off the bar across: the same position
         winplat::Ui().ButtonUp(window, 192, 65);
       },
       {"V 5 20 track 20", "V 5 44 track 44", "V 4 44", "V 8"},
       44,
       1},
      {"the thumb dragged past the end",
       [&] {
         winplat::Ui().ButtonDown(window, 192, 65);
         winplat::Ui().MoveTo(window, 192, 400);
         winplat::Ui().ButtonUp(window, 192, 400);
       },
       {"V 5 90 track 90", "V 4 90", "V 8"},
       90,
       1},
  };
  // Cases share the window, so each starts at the previous case's positions. For example, the
  // track click at y 18 pages from 10 to 0 because the thumb then spans 26..36. The drag starts on
  // the thumb at 16..26; moving it 20 pixels gives 20 * 90 / 92, rounded to 20, and 45 pixels
  // gives 44.
  for (const Case& c : cases) {
    g_heard.clear();
    c.act();
    EXPECT_EQ(g_heard, c.heard) << c.what << ": the window sees no mouse message of the press";
    EXPECT_EQ(GetScrollPos(window, SB_VERT), c.vertical) << c.what;
    EXPECT_EQ(GetScrollPos(window, SB_HORZ), c.horizontal) << c.what;
    EXPECT_EQ(GetCapture(), nullptr) << c.what;
  }
  // A bar whose page shows the whole range, kept by SIF_DISABLENOSCROLL, is disabled.
  SCROLLINFO all{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 9, 20, 0, 0};
  SetScrollInfo(window, SB_HORZ, &all, TRUE);
  g_heard.clear();
  winplat::Ui().Click(window, 176, 142);
  winplat::Ui().Click(window, 60, 142);
  EXPECT_EQ(g_heard, std::vector<std::string>{});
  // The one Edge entry left is the vertical thumb.
  EXPECT_EQ(FrameEntries(window, winplat::DrawKind::Edge).size(), 1u) << "no thumb on the disabled bar";
  DestroyWindow(window);
}

}  // namespace

}  // namespace scroll_bar_test
