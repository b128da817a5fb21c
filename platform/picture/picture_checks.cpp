// What a picture shows wrong: texts over texts, labels cut by their control. Both walk
// the windows as the picture draws them (picture_windows.h) and read their draw logs.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/picture/picture_windows.h"
#include "winplat/draw.h"
#include "winplat/picture.h"
#include "winplat/ui.h"

namespace winplat {

namespace {

RECT Intersect(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Moved(const RECT& r, POINT by) { return {r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y}; }

// A text of the picture where it shows, and the fills that hide what lies under them.
struct ShownText {
  HWND window = nullptr;
  size_t windowOrder = 0;
  DrawEntry entry;
  std::vector<RECT> parts;  // screen coordinates
};
struct Cover {
  size_t windowOrder = 0;
  RECT rect{};
};

// Collects a window's texts and fills, then its children's, as the picture draws them;
// `visible` is what its parents leave of it.
void Collect(HWND window, const RECT& visible, std::vector<ShownText>* texts, std::vector<Cover>* covers,
             size_t* order) {
  RECT frame{}, client{};
  GetWindowRect(window, &frame);
  GetClientRect(window, &client);
  POINT clientOrigin{0, 0};
  ClientToScreen(window, &clientOrigin);
  const RECT frameArea = Intersect(frame, visible);
  const RECT clientArea = Intersect(Moved(client, clientOrigin), visible);
  const size_t self = (*order)++;
  for (const DrawEntry& e : Ui().DrawLog(window)) {
    const POINT origin = e.nonClient ? POINT{frame.left, frame.top} : clientOrigin;
    const RECT area = e.nonClient ? frameArea : clientArea;
    if (e.kind == DrawKind::Fill || (e.kind == DrawKind::Text && e.opaque))
      covers->push_back({self, Intersect(Moved(EntryBox(e), origin), area)});
    if (e.kind != DrawKind::Text || e.text.find_first_not_of(' ') == std::string::npos) continue;
    // What the log says still shows of the text, inside the window.
    std::vector<RECT> parts;
    for (const RECT& r : e.shown.empty() ? std::vector<RECT>{EntryBox(e)} : e.shown) {
      const RECT part = Intersect(Moved(r, origin), area);
      if (!Empty(part)) parts.push_back(part);
    }
    if (!parts.empty()) texts->push_back({window, self, e, parts});
  }
  for (HWND child : picture::VisibleChildren(window)) Collect(child, clientArea, texts, covers, order);
}

// The same text drawn twice a pixel apart by one window: an embossed (disabled) text.
bool Embossed(const ShownText& a, const ShownText& b) {
  return a.window == b.window && a.entry.text == b.entry.text && std::abs(a.entry.rect.left - b.entry.rect.left) <= 1 &&
         std::abs(a.entry.rect.top - b.entry.rect.top) <= 1;
}

struct Room {
  bool label = false;
  LONG room = 0;
  UINT format = DT_SINGLELINE;
};

// Whether a control is a single-line label, and the width it gives its text.
Room RoomOf(HWND control, LONG lineHeight) {
  char name[32] = {};
  GetClassNameA(control, name, sizeof name);
  const std::string cls = name;
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  RECT client{};
  GetClientRect(control, &client);
  const LONG width = client.right - client.left, height = client.bottom - client.top;
  Room room;
  if (cls == "Static") {
    const LONG type = style & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP)
      return room;
    room.label = type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP || (style & SS_CENTERIMAGE) || height < 2 * lineHeight;
    room.room = width;
    if (style & SS_NOPREFIX) room.format |= DT_NOPREFIX;
    return room;
  }
  if (cls != "Button" || (style & BS_MULTILINE)) return room;
  switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      // The mark, then four pixels before the text.
      room = {true, width - GetSystemMetrics(SM_CXMENUCHECK) - 4};
      break;
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
      room = {true, width - 2 * GetSystemMetrics(SM_CXEDGE)};
      break;
    case BS_GROUPBOX:
      room = {true, width - 16};  // eight pixels in from each side
      break;
    default:
      break;
  }
  return room;
}

// The labels of a window's visible children in their order (the tab order of a dialog).
void CollectLabels(HWND window, std::vector<ClippedLabel>* labels) {
  std::vector<HWND> children = picture::VisibleChildren(window);
  std::reverse(children.begin(), children.end());
  for (HWND child : children) {
    const int length = GetWindowTextLengthA(child);
    if (length > 0) {
      std::string text(static_cast<size_t>(length) + 1, '\0');
      text.resize(static_cast<size_t>(GetWindowTextA(child, text.data(), length + 1)));
      HDC dc = GetDC(child);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(child, WM_GETFONT, 0, 0)));
      RECT line{0, 0, 0, 0};
      DrawTextA(dc, "X", 1, &line, DT_CALCRECT | DT_SINGLELINE);
      const Room room = RoomOf(child, line.bottom - line.top);
      RECT measured{0, 0, 0, 0};
      if (room.label) DrawTextA(dc, text.c_str(), -1, &measured, DT_CALCRECT | room.format);
      SelectObject(dc, old);
      ReleaseDC(child, dc);
      if (room.label && measured.right - measured.left > room.room)
        labels->push_back({child, GetDlgCtrlID(child), text, measured.right - measured.left, room.room});
    }
    CollectLabels(child, labels);
  }
}

}  // namespace

std::vector<TextOverlap> OverlappingTexts(HWND window) {
  std::vector<ShownText> texts;
  std::vector<Cover> covers;
  size_t order = 0;
  if (!IsWindow(window)) return {};
  for (HWND top : picture::PictureWindows(window)) {
    RECT frame{};
    GetWindowRect(top, &frame);
    Collect(top, frame, &texts, &covers, &order);
  }
  // What the windows drawn later cover of each text.
  for (ShownText& t : texts)
    for (const Cover& c : covers)
      if (c.windowOrder > t.windowOrder && !Empty(c.rect)) t.parts = SubtractRect(t.parts, c.rect);
  std::vector<TextOverlap> overlaps;
  for (size_t i = 0; i < texts.size(); ++i) {
    for (size_t j = i + 1; j < texts.size(); ++j) {
      if (Embossed(texts[i], texts[j])) continue;
      for (const RECT& a : texts[i].parts) {
        RECT meet{};
        for (const RECT& b : texts[j].parts) {
          meet = Intersect(a, b);
          if (!Empty(meet)) break;
        }
        if (Empty(meet)) continue;
        overlaps.push_back({texts[i].window, texts[j].window, texts[i].entry.text, texts[j].entry.text, meet});
        break;
      }
    }
  }
  return overlaps;
}

std::vector<ClippedLabel> ClippedLabels(HWND window) {
  std::vector<ClippedLabel> labels;
  if (!IsWindow(window)) return labels;
  for (HWND top : picture::PictureWindows(window)) CollectLabels(top, &labels);
  return labels;
}

}  // namespace winplat
