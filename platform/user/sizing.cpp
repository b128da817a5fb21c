// Sizing a top-level window by dragging its frame or a size grip: the press on a
// sizing hit code starts the drag under capture, each move gives the window the size
// the pointer asks for within its WM_GETMINMAXINFO tracking sizes, the release ends it.
#include <algorithm>

#include "platform/user/frame.h"

namespace winplat::user {

namespace {

bool MovesLeft(int hit) { return hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT; }
bool MovesRight(int hit) { return hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT; }
bool MovesTop(int hit) { return hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT; }
bool MovesBottom(int hit) { return hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT; }

LONG Within(LONG value, LONG least, LONG most) { return std::max(least, std::min(value, most)); }

}  // namespace

bool StartSizing(HWND window, int hit, POINT screen) {
  std::shared_ptr<Window> w = Find(window);
  if (!w || hit < HTLEFT || hit > HTBOTTOMRIGHT || w->IsChild() || w->minimized || w->maximized) return false;
  w->sizingHit = hit;
  w->sizingFrom = screen;
  w->sizingRect = w->rect;  // top-level: screen coordinates
  SetCapture(window);
  return true;
}

bool ContinueSizing(HWND window, UINT message, LPARAM lParam) {
  std::shared_ptr<Window> w = Find(window);
  if (!w || !w->sizingHit) return false;
  if (message == WM_CAPTURECHANGED) {
    w->sizingHit = 0;
    return true;
  }
  const int hit = w->sizingHit;
  POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ClientToScreen(window, &at);
  const LONG dx = at.x - w->sizingFrom.x, dy = at.y - w->sizingFrom.y;
  RECT r = w->sizingRect;
  if (MovesLeft(hit)) r.left += dx;
  if (MovesRight(hit)) r.right += dx;
  if (MovesTop(hit)) r.top += dy;
  if (MovesBottom(hit)) r.bottom += dy;
  MINMAXINFO info{};
  DefaultMinMax(*w, &info);
  SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  const LONG width = Within(r.right - r.left, info.ptMinTrackSize.x, info.ptMaxTrackSize.x);
  const LONG height = Within(r.bottom - r.top, info.ptMinTrackSize.y, info.ptMaxTrackSize.y);
  // The edge opposite the dragged one stays.
  if (MovesLeft(hit)) r.left = r.right - width;
  if (MovesTop(hit)) r.top = r.bottom - height;
  if (Find(window)) SetWindowPos(window, nullptr, r.left, r.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  if (message == WM_LBUTTONUP) {
    if (std::shared_ptr<Window> still = Find(window)) still->sizingHit = 0;
    if (GetCapture() == window) ReleaseCapture();
  }
  return true;
}

}  // namespace winplat::user
