// Scrolling shared by the list view and the tree view: rows vertically, pixels
// horizontally, each bar shown only while its view does not fit.
#include <algorithm>

#include "platform/comctl/common.h"

namespace winplat::comctl {

void SetViewBars(HWND window, const ViewExtent& extent, ViewPosition* at) {
  // A bar that comes or goes changes the client area, which may call for the other.
  for (int pass = 0; pass < 3; ++pass) {
    RECT client{};
    GetClientRect(window, &client);
    const LONG height = std::max<LONG>(1, extent.rowHeight);
    const int perPage = static_cast<int>(std::max<LONG>(0, (client.bottom - extent.above) / height));
    SCROLLINFO rows{sizeof(SCROLLINFO),
                    SIF_RANGE | SIF_PAGE | SIF_POS,
                    0,
                    std::max(extent.rows - 1, 0),
                    static_cast<UINT>(perPage),
                    at->top,
                    0};
    at->top = SetScrollInfo(window, SB_VERT, &rows, TRUE);
    SCROLLINFO pixels{sizeof(SCROLLINFO),
                      SIF_RANGE | SIF_PAGE | SIF_POS,
                      0,
                      static_cast<int>(std::max<LONG>(extent.width - 1, 0)),
                      static_cast<UINT>(std::max<LONG>(0, client.right)),
                      static_cast<int>(at->x),
                      0};
    at->x = SetScrollInfo(window, SB_HORZ, &pixels, TRUE);
    RECT now{};
    GetClientRect(window, &now);
    if (now.right == client.right && now.bottom == client.bottom) break;
  }
}

int ScrollRequest(HWND window, int bar, WPARAM request, int line) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  if (!GetScrollInfo(window, bar, &info)) return 0;
  const int page = std::max(1, static_cast<int>(info.nPage));
  int pos = info.nPos;
  switch (LOWORD(request)) {
    case SB_LINEUP:
      pos -= line;
      break;
    case SB_LINEDOWN:
      pos += line;
      break;
    case SB_PAGEUP:
      pos -= page;
      break;
    case SB_PAGEDOWN:
      pos += page;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      // The 16 bits of the request carry the position of a range that fits them.
      pos = info.nMax <= 0xFFFF ? HIWORD(request) : info.nTrackPos;
      break;
    case SB_TOP:
      pos = info.nMin;
      break;
    case SB_BOTTOM:
      pos = info.nMax;
      break;
    default:
      break;
  }
  return std::max(info.nMin, std::min(pos, std::max(info.nMin, info.nMax - page + 1)));
}

}  // namespace winplat::comctl
