// "ComboLBox", the list of a combo box: its items (texts and data), the current
// selection and the item rectangles by the font model. It is a hidden pop-up until
// the combo box drops it down; a click on an item picks it.
#include <algorithm>

#include "platform/user/combo.h"
#include "platform/user/control_common.h"
#include "platform/user/controls.h"

namespace winplat::user {

namespace {

ComboListState* ListState(HWND window) { return StateOf<ComboListState>(window); }

// Case folding of the letters the list compares: ASCII, Latin-1 and Cyrillic.
char16_t Folded(char16_t c) {
  // Upper-case letters map to lower case, and all other characters, lower case included, pass
  // through unchanged, so both sides of a comparison fold alike. For example, 'A' (0x41) becomes
  // 0x61, 0xC0–0xDE except 0xD7 and 0x410–0x42F shift by 0x20, and 0x401 becomes 0x451.
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x410 && c <= 0x42F))
    return static_cast<char16_t>(c + 0x20);
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
  return c;
}

bool Matches(const WString& item, const WString& text, bool exact) {
  // An exact match needs equal lengths; otherwise `text` only has to be a prefix of `item`. An
  // empty `text` is therefore a prefix of every item.
  if (exact ? item.size() != text.size() : text.size() > item.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (Folded(item[i]) != Folded(text[i])) return false;
  return true;
}

// The first item from after `start` (-1: from the beginning), wrapping, that matches.
LRESULT FindFrom(const ComboListState& s, WPARAM start, const WString& text, bool exact) {
  const size_t count = s.items.size();
  if (count == 0) return LB_ERR;
  // wParam is read as a signed int so that (WPARAM)-1 becomes -1. For example, with 3 items, a
  // start of 1 tries items 2, 0, 1, while a start of -1 or 5 tries 0, 1, 2.
  const long from = static_cast<long>(static_cast<int>(start));
  const size_t first = from < 0 || static_cast<size_t>(from) >= count ? 0 : static_cast<size_t>(from) + 1;
  for (size_t n = 0; n < count; ++n) {
    const size_t i = (first + n) % count;
    if (Matches(s.items[i].text, text, exact)) return static_cast<LRESULT>(i);
  }
  return LB_ERR;
}

// LB_INSERTSTRING places the item at wParam, or at the end when wParam is negative, and returns
// LB_ERR past the end. LB_ADDSTRING appends, or, when sorted, places the item after every item not
// greater than it by WString's `<`, so equal texts keep their arrival order and case is not
// folded.
LRESULT Insert(const std::shared_ptr<Window>& w, ComboListState* s, UINT message, WPARAM wParam, WString text) {
  ComboItem item{std::move(text), 0};
  size_t at = s->items.size();
  if (message == LB_INSERTSTRING) {
    const long index = static_cast<long>(static_cast<int>(wParam));
    if (index >= 0) {
      if (static_cast<size_t>(index) > s->items.size()) return LB_ERR;
      at = static_cast<size_t>(index);
    }
  } else if (s->sorted) {
    at = 0;
    while (at < s->items.size() && !(item.text < s->items[at].text)) ++at;
  }
  s->items.insert(s->items.begin() + static_cast<long>(at), item);
  // A selection at or after the insertion point moves down by one so it stays on the same item.
  // For example, with item 2 selected, an insert at 1 makes it 3.
  if (s->selected >= static_cast<long>(at)) ++s->selected;
  Invalidate(w, nullptr, true, false);
  return static_cast<LRESULT>(at);
}

// The item messages whose texts are UTF-16.
LRESULT WideCall(const std::shared_ptr<Window>& w, ComboListState* s, const WideItemCall& call) {
  // These cases follow the ANSI cases of ComboListProc but keep the texts in UTF-16, with no
  // ToAnsi or FromAnsi conversion.
  const WString text = call.lParam ? WString(reinterpret_cast<LPCWSTR>(call.lParam)) : WString();
  switch (call.message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
      return Insert(w, s, call.message, call.wParam, text);
    case LB_GETTEXT: {
      // Returns the length in code units without the terminator. A null lParam only asks for the
      // length; otherwise the buffer must hold the length plus one.
      if (call.wParam >= s->items.size()) return LB_ERR;
      const WString& item = s->items[call.wParam].text;
      if (call.lParam) {
        auto* out = reinterpret_cast<LPWSTR>(call.lParam);
        std::copy(item.begin(), item.end(), out);
        out[item.size()] = u'\0';
      }
      return static_cast<LRESULT>(item.size());
    }
    case LB_GETTEXTLEN:
      return call.wParam < s->items.size() ? static_cast<LRESULT>(s->items[call.wParam].text.size()) : LB_ERR;
    case LB_FINDSTRING:
      return FindFrom(*s, call.wParam, text, false);
    case 0x01A2:  // LB_FINDSTRINGEXACT
      return FindFrom(*s, call.wParam, text, true);
    default:
      return LB_ERR;
  }
}

// Every item is one font cell tall, measured from the font last given by WM_SETFONT.
LONG ItemHeight(const ComboListState& s) { return winplat::CellOfFontHandle(s.font).height; }

// Rows are drawn from `top` downward, one per item, stopping at the first row whose top reaches
// the client bottom. For example, with 16-pixel rows and a client bottom of 100, rows start at 0,
// 16, …, 96, so 7 items are drawn.
void PaintList(HWND window) {
  std::shared_ptr<Window> w = Find(window);
  ComboListState* s = ListState(window);
  if (!w || !s) return;
  Paint paint(window);
  HDC dc = paint.dc();
  const RECT client = ClientRectOf(*w);
  // The whole client area is filled here, which is why WM_ERASEBKGND can report the background as
  // already erased.
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  SelectFont font(dc, s->font);
  SetBkMode(dc, TRANSPARENT);
  const LONG height = ItemHeight(*s);
  for (size_t i = static_cast<size_t>(s->top); i < s->items.size(); ++i) {
    const LONG top = static_cast<LONG>(i - static_cast<size_t>(s->top)) * height;
    if (top >= client.bottom) break;
    RECT item{client.left, top, client.right, top + height};
    const bool selected = static_cast<long>(i) == s->selected;
    if (selected) FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text{item.left + 2, item.top, item.right, item.bottom};
    // DT_NOPREFIX keeps '&' in item texts literal instead of turning it into an underline.
    DrawTextA(dc, ToAnsi(s->items[i].text).c_str(), -1, &text, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
  }
}

}  // namespace

LRESULT CALLBACK ComboListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> w = Find(window);
  ComboListState* s = ListState(window);
  // Until the window and its state can be found, every message returns 0 and none is passed to
  // DefWindowProcA.
  if (!w || !s) return 0;
  switch (message) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      // The combo box passes its own handle as the creation parameter. Clicks are reported to that
      // window with kComboPicked.
      if (cs) s->combo = reinterpret_cast<HWND>(cs->lpCreateParams);
      return DefWindowProcA(window, message, wParam, lParam);
    }
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
      return Insert(w, s, message, wParam, FromAnsi(lParam ? reinterpret_cast<LPCSTR>(lParam) : ""));
    case kWideItemCall:
      return lParam ? WideCall(w, s, *reinterpret_cast<const WideItemCall*>(lParam)) : LB_ERR;
    case LB_DELETESTRING: {
      if (wParam >= s->items.size()) return LB_ERR;
      s->items.erase(s->items.begin() + static_cast<long>(wParam));
      // Deleting the selected item clears the selection, and deleting an item above it shifts it
      // up. For example, deleting 1 while 3 is selected leaves 2 selected. The new count is
      // returned.
      if (s->selected == static_cast<long>(wParam))
        s->selected = -1;
      else if (s->selected > static_cast<long>(wParam))
        --s->selected;
      Invalidate(w, nullptr, true, false);
      return static_cast<LRESULT>(s->items.size());
    }
    case LB_RESETCONTENT:
      s->items.clear();
      s->selected = -1;
      s->top = 0;
      Invalidate(w, nullptr, true, false);
      return 0;
    case LB_GETCOUNT:
      return static_cast<LRESULT>(s->items.size());
    case LB_SETCURSEL: {
      // An index of -1 or one out of range clears the selection and returns LB_ERR, so -1 is the
      // way to deselect.
      const long index = static_cast<long>(static_cast<int>(wParam));
      if (index < 0 || static_cast<size_t>(index) >= s->items.size()) {
        s->selected = -1;
        Invalidate(w, nullptr, true, false);
        return LB_ERR;
      }
      s->selected = index;
      Invalidate(w, nullptr, true, false);
      return index;
    }
    case LB_GETCURSEL:
      return s->selected;
    case LB_GETTEXT: {
      if (wParam >= s->items.size()) return LB_ERR;
      // The length returned is that of the ANSI conversion, which can differ from the UTF-16
      // length the wide path returns. The buffer must hold that length plus a terminator.
      const std::string text = ToAnsi(s->items[wParam].text);
      if (lParam) {
        char* out = reinterpret_cast<char*>(lParam);
        text.copy(out, text.size());
        out[text.size()] = '\0';
      }
      return static_cast<LRESULT>(text.size());
    }
    case LB_GETTEXTLEN:
      return wParam < s->items.size() ? static_cast<LRESULT>(ToAnsi(s->items[wParam].text).size()) : LB_ERR;
    case LB_FINDSTRING:
      return FindFrom(*s, wParam, FromAnsi(lParam ? reinterpret_cast<LPCSTR>(lParam) : ""), false);
    case 0x01A2:  // LB_FINDSTRINGEXACT
      return FindFrom(*s, wParam, FromAnsi(lParam ? reinterpret_cast<LPCSTR>(lParam) : ""), true);
    case 0x0199:  // LB_GETITEMDATA
      return wParam < s->items.size() ? s->items[wParam].data : LB_ERR;
    case 0x019A:  // LB_SETITEMDATA
      if (wParam >= s->items.size()) return LB_ERR;
      s->items[wParam].data = lParam;
      return 0;
    case LB_GETITEMHEIGHT:
      return ItemHeight(*s);
    case LB_GETTOPINDEX:
      return s->top;
    case LB_GETITEMRECT: {
      if (wParam >= s->items.size() || !lParam) return LB_ERR;
      const RECT client = ClientRectOf(*w);
      const LONG height = ItemHeight(*s);
      // Rectangles are measured from `top`, so an item above it gets a negative top. For example,
      // with 16-pixel items and `top` 2, item 5 spans 48–64.
      const LONG top = (static_cast<LONG>(wParam) - s->top) * height;
      *reinterpret_cast<RECT*>(lParam) = {client.left, top, client.right, top + height};
      return 1;
    }
    // The low word holds the index. The high word is 1 when the point lies outside the client area
    // or below the last item, and such an index is clamped to the last item, or 0 when the list is
    // empty. For example, with 16-pixel items, 3 items and y = 70, index 4 is clamped to 2 and the
    // high word is 1.
    case LB_ITEMFROMPOINT: {
      const RECT client = ClientRectOf(*w);
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      // A height of 0 is replaced by 1 so the division below cannot be by zero.
      const LONG height = ItemHeight(*s) > 0 ? ItemHeight(*s) : 1;
      const bool outside = x < client.left || x >= client.right || y < client.top || y >= client.bottom;
      long index = s->top + (y < 0 ? 0 : y / height);
      const long last = static_cast<long>(s->items.size()) - 1;
      bool past = outside;
      if (index > last) {
        index = last < 0 ? 0 : last;
        past = true;
      }
      return MAKELRESULT(index, past ? 1 : 0);
    }
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_MOUSEACTIVATE:
      // A click on the pop-up does not activate it, so keyboard focus can stay with the combo box
      // while the list is shown.
      return MA_NOACTIVATE;
    case WM_LBUTTONUP: {
      // A release outside the items or on an empty list picks nothing. Otherwise the item becomes
      // the selection here before the combo box is told, and the combo box then closes the list
      // and sends CBN_SELCHANGE.
      const LRESULT hit = SendMessageA(window, LB_ITEMFROMPOINT, 0, lParam);
      if (HIWORD(hit) || s->items.empty()) return 0;
      s->selected = LOWORD(hit);
      if (s->combo) SendMessageA(s->combo, kComboPicked, static_cast<WPARAM>(s->selected), 0);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintList(window);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace winplat::user
