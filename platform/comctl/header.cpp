// "SysHeader32": the column buttons above a list view. Items keep width, text,
// format, bitmap and lParam; with HDS_BUTTONS a left click on an item sends
// HDN_ITEMCLICKA to the parent (the list view passes it on to its own).
#include "platform/comctl/header.h"

namespace winplat::comctl {

namespace {

HeaderState* State(HWND window) { return StateOf<HeaderState>(window); }

RECT ItemRect(HWND window, const HeaderState& s, size_t index) {
  RECT client{};
  GetClientRect(window, &client);
  LONG x = 0;
  for (size_t i = 0; i < index && i < s.items.size(); ++i) x += s.items[i].width;
  return {x, 0, x + (index < s.items.size() ? s.items[index].width : 0), client.bottom};
}

int ItemAt(HWND window, const HeaderState& s, LONG x, LONG y) {
  for (size_t i = 0; i < s.items.size(); ++i) {
    const RECT r = ItemRect(window, s, i);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return static_cast<int>(i);
  }
  return -1;
}

void Apply(HeaderItem& item, const HDITEMA& from) {
  if (from.mask & HDI_WIDTH) item.width = from.cxy < 0 ? 0 : from.cxy;
  if (from.mask & HDI_TEXT) item.text = TextOf(from.pszText);
  if (from.mask & HDI_FORMAT) item.format = from.fmt;
  if (from.mask & HDI_BITMAP) item.bitmap = from.hbm;
  if (from.mask & HDI_LPARAM) item.lParam = from.lParam;
}

void Fill(const HeaderItem& item, HDITEMA& to) {
  if (to.mask & HDI_WIDTH) to.cxy = item.width;
  if (to.mask & HDI_TEXT) CopyText(item.text, to.pszText, to.cchTextMax);
  if (to.mask & HDI_FORMAT) to.fmt = item.format;
  if (to.mask & HDI_BITMAP) to.hbm = item.bitmap;
  if (to.mask & HDI_LPARAM) to.lParam = item.lParam;
}

void PaintHeader(HWND window, HeaderState& s) {
  PaintPass paint(window);
  HDC dc = paint.dc();
  RECT client{};
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  FontScope font(dc, s.font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  for (size_t i = 0; i < s.items.size(); ++i) {
    const HeaderItem& item = s.items[i];
    RECT r = ItemRect(window, s, i);
    if (r.right <= r.left) continue;
    DrawEdgeRect(dc, r, static_cast<int>(i) == s.pressed ? kEdgePressed : kEdgeRaised);
    RECT text = Inset(r, 3);
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if ((item.format & 3) == HDF_CENTER) format |= DT_CENTER;
    if ((item.format & 3) == HDF_RIGHT) format |= DT_RIGHT;
    DrawTextA(dc, item.text.c_str(), -1, &text, format);
    // The sort mark: a small triangle of lines at the right end.
    if (item.format & (HDF_SORTUP | HDF_SORTDOWN)) {
      const LONG cx = r.right - 10;
      const LONG cy = (r.top + r.bottom) / 2;
      const COLORREF ink = GetSysColor(COLOR_BTNSHADOW);
      const bool up = (item.format & HDF_SORTUP) != 0;
      for (LONG row = 0; row < 4; ++row) {
        const LONG y = up ? cy - 2 + row : cy + 1 - row;
        DrawLine(dc, {cx - row, y}, {cx + row + 1, y}, ink);
      }
    }
  }
}

}  // namespace

HeaderState* HeaderOf(HWND window) { return StateIf<HeaderState>(window, WC_HEADERA); }

LRESULT CALLBACK HeaderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HeaderState* s = State(window);
  if (!s) return 0;
  switch (message) {
    case HDM_GETITEMCOUNT:
      return static_cast<LRESULT>(s->items.size());
    case HDM_INSERTITEMA: {
      const auto* from = reinterpret_cast<const HDITEMA*>(lParam);
      if (!from) return -1;
      size_t at = wParam > s->items.size() ? s->items.size() : wParam;
      HeaderItem item;
      Apply(item, *from);
      s->items.insert(s->items.begin() + static_cast<std::ptrdiff_t>(at), item);
      InvalidateRect(window, nullptr, TRUE);
      return static_cast<LRESULT>(at);
    }
    case HDM_DELETEITEM:
      if (wParam >= s->items.size()) return FALSE;
      s->items.erase(s->items.begin() + static_cast<std::ptrdiff_t>(wParam));
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    case HDM_GETITEMA: {
      auto* to = reinterpret_cast<HDITEMA*>(lParam);
      if (!to || wParam >= s->items.size()) return FALSE;
      Fill(s->items[wParam], *to);
      return TRUE;
    }
    case HDM_SETITEMA: {
      const auto* from = reinterpret_cast<const HDITEMA*>(lParam);
      if (!from || wParam >= s->items.size()) return FALSE;
      Apply(s->items[wParam], *from);
      InvalidateRect(window, nullptr, TRUE);
      HWND parent = GetParent(window);
      if (parent && (from->mask & HDI_WIDTH)) InvalidateRect(parent, nullptr, TRUE);
      return TRUE;
    }
    case HDM_GETITEMRECT: {
      auto* to = reinterpret_cast<RECT*>(lParam);
      if (!to || wParam >= s->items.size()) return FALSE;
      *to = ItemRect(window, *s, wParam);
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      const DWORD style = StyleOf(window);
      if (!(style & HDS_BUTTONS)) return 0;
      s->pressed = ItemAt(window, *s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      if (s->pressed >= 0) {
        SetCapture(window);
        InvalidateRect(window, nullptr, TRUE);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      const int pressed = s->pressed;
      if (pressed < 0) return 0;
      s->pressed = -1;
      ReleaseCapture();
      InvalidateRect(window, nullptr, TRUE);
      if (ItemAt(window, *s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)) != pressed) return 0;
      NMHEADERA click{};
      click.iItem = pressed;
      click.iButton = 0;
      Notify(window, HDN_ITEMCLICKA, &click.hdr);
      return 0;
    }
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintHeader(window, *s);
      return 0;
    default:
      return DefControlProc(window, message, wParam, lParam);
  }
}

}  // namespace winplat::comctl
