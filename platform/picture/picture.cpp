// Pictures of windows: each window's frame log, then its client log, then its visible
// children from the bottom of the z-order up, each clipped to its rectangle; the
// windows the pictured one owns over it.
#include "winplat/picture.h"

#include <string>
#include <vector>

#include "platform/picture/cairo_calls.h"
#include "platform/picture/picture_windows.h"
#include "winplat/draw.h"
#include "winplat/ui.h"

namespace winplat {

namespace {

// The faces the font model measures with (winplat/draw.h).
constexpr const char* kProportionalFace = "Liberation Sans";
constexpr const char* kFixedFace = "Liberation Mono";

// Sets the cairo source from a COLORREF by scaling each 0–255 channel to cairo's 0–1 range; every
// later fill or stroke uses it until another source is set.
void Colour(cairo_t* cr, COLORREF color) {
  cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
}

// Adds a path rectangle whose right and bottom edges are exclusive, so {0,0,10,5} becomes a 10 by
// 5 box; callers then fill or clip it.
void Box(cairo_t* cr, const RECT& r) { cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top); }

// A one-pixel line along pixel centres.
void Segment(cairo_t* cr, double x1, double y1, double x2, double y2, COLORREF color) {
  Colour(cr, color);
  cairo_set_line_width(cr, 1);
  // The half-pixel offset puts the stroke's centre on the pixel centre, so a width-1 line covers
  // one row of pixels rather than half of two.
  cairo_move_to(cr, x1 + 0.5, y1 + 0.5);
  cairo_line_to(cr, x2 + 0.5, y2 + 0.5);
  cairo_stroke(cr);
}

// Two-tone frame: top and left in one colour, bottom and right in the other.
void Bevel(cairo_t* cr, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
  // A rect less than two pixels across in either direction gets no frame. Shrinking a 2-pixel rect
  // by one lands here too, so its inner ring is skipped.
  if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
  // RECT edges are exclusive, so each line stops at right - 1 or bottom - 1: for {0,0,4,4} the top
  // line covers x 0..3. The bottom and right lines are drawn last, so they take the two corners
  // they share with the top-left colour.
  Segment(cr, r.left, r.top, r.right - 1, r.top, topLeft);
  Segment(cr, r.left, r.top, r.left, r.bottom - 1, topLeft);
  Segment(cr, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, bottomRight);
  Segment(cr, r.right - 1, r.top, r.right - 1, r.bottom - 1, bottomRight);
}

// Moves each edge inward by `by`: with 1, {0,0,10,10} becomes {1,1,9,9}, the ring just inside an
// outer bevel.
RECT Shrunk(const RECT& r, LONG by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// Draws an edge as two nested bevels, the outer one on e.rect and the inner one a pixel in. The
// style picks which colours go top-left and which bottom-right. Any style not listed is drawn as
// etched.
void DrawEdge(cairo_t* cr, const DrawEntry& e) {
  const COLORREF light = SystemColor(20), face = SystemColor(22), shadow = SystemColor(16), dark = SystemColor(21);
  switch (e.style) {
    case kEdgeRaised:
      Bevel(cr, e.rect, light, dark);
      Bevel(cr, Shrunk(e.rect, 1), face, shadow);
      break;
    case kEdgeSunken:
      Bevel(cr, e.rect, shadow, light);
      Bevel(cr, Shrunk(e.rect, 1), dark, face);
      break;
    case kEdgePressed:
      Bevel(cr, e.rect, dark, dark);
      Bevel(cr, Shrunk(e.rect, 1), shadow, shadow);
      break;
    default:  // etched
      Bevel(cr, e.rect, shadow, light);
      Bevel(cr, Shrunk(e.rect, 1), light, shadow);
      break;
  }
}

// Draws a mark's glyph inside e.rect. Every size is a fraction of the rect's width w and height h,
// so marks scale with their box. The grey state changes the ink and, for check boxes and radios,
// the fill. Styles not listed draw nothing.
void DrawMark(cairo_t* cr, const DrawEntry& e) {
  const RECT r = e.rect;
  const bool grey = (e.state & kMarkGrey) != 0;
  const COLORREF ink = SystemColor(grey ? 17 : 8);
  const double w = r.right - r.left, h = r.bottom - r.top;
  switch (e.style) {
    case kMarkCheckBox:
      // The check box fill changes colour when greyed or pushed; a sunken two-ring frame follows.
      Colour(cr, SystemColor(grey || (e.state & kMarkPushed) ? 15 : 5));
      Box(cr, r);
      cairo_fill(cr);
      Bevel(cr, r, SystemColor(16), SystemColor(20));
      Bevel(cr, Shrunk(r, 1), SystemColor(21), SystemColor(22));
      // Checked and indeterminate draw the same tick, and indeterminate only changes its colour.
      // Example: a 13x13 box puts the tick's points at (3.25,6.5), (5.46,9.1) and (9.75,3.9) from
      // its corner.
      if (e.state & (kMarkChecked | kMarkIndeterminate)) {
        Colour(cr, (e.state & kMarkIndeterminate) ? SystemColor(16) : ink);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, r.left + w * 0.25, r.top + h * 0.5);
        cairo_line_to(cr, r.left + w * 0.42, r.top + h * 0.7);
        cairo_line_to(cr, r.left + w * 0.75, r.top + h * 0.3);
        cairo_stroke(cr);
      }
      break;
    case kMarkRadio:
      Colour(cr, SystemColor(grey ? 15 : 5));
      // The radius is half the width less half a pixel, so the one-pixel outline stays inside the
      // rect. Only w sets the size, so a rect that is not square gets a circle sized by its width.
      // 6.283185307 is a full turn in radians.
      cairo_arc(cr, r.left + w / 2, r.top + h / 2, w / 2 - 0.5, 0, 6.283185307);
      // fill_preserve keeps the circle path so the stroke below outlines the same circle; a plain
      // fill would clear the path and leave nothing to stroke.
      cairo_fill_preserve(cr);
      Colour(cr, SystemColor(16));
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      if (e.state & kMarkChecked) {
        Colour(cr, ink);
        cairo_arc(cr, r.left + w / 2, r.top + h / 2, w / 5, 0, 6.283185307);
        cairo_fill(cr);
      }
      break;
    case kMarkClose:
    case kMarkDropArrow:
      Colour(cr, SystemColor(15));
      Box(cr, r);
      cairo_fill(cr);
      Bevel(cr, r, SystemColor(20), SystemColor(21));
      Colour(cr, ink);
      cairo_set_line_width(cr, e.style == kMarkClose ? 1.5 : 1);
      // The X joins points 30% in from each side: for a 16x16 box, one stroke runs from (4.8,4.8)
      // to (11.2,11.2) and the other crosses it.
      if (e.style == kMarkClose) {
        cairo_move_to(cr, r.left + w * 0.3, r.top + h * 0.3);
        cairo_line_to(cr, r.right - w * 0.3, r.bottom - h * 0.3);
        cairo_move_to(cr, r.right - w * 0.3, r.top + h * 0.3);
        cairo_line_to(cr, r.left + w * 0.3, r.bottom - h * 0.3);
        cairo_stroke(cr);
      } else {
        // The drop arrow is a filled downward triangle with its top edge at 40% of the height and
        // its tip at the centre, 35% up from the bottom.
        cairo_move_to(cr, r.left + w * 0.3, r.top + h * 0.4);
        cairo_line_to(cr, r.right - w * 0.3, r.top + h * 0.4);
        cairo_line_to(cr, r.left + w / 2, r.bottom - h * 0.35);
        cairo_close_path(cr);
        cairo_fill(cr);
      }
      break;
    case kMarkArrowUp:
    case kMarkArrowDown:
    case kMarkArrowLeft:
    case kMarkArrowRight: {
      Colour(cr, SystemColor(15));
      Box(cr, r);
      cairo_fill(cr);
      // A pushed arrow button gets one flat ring; a released one gets two rings that look raised.
      if (e.state & kMarkPushed) {
        Bevel(cr, r, SystemColor(16), SystemColor(16));
      } else {
        Bevel(cr, r, SystemColor(22), SystemColor(21));
        Bevel(cr, Shrunk(r, 1), SystemColor(20), SystemColor(16));
      }
      // A small triangle pointing the arrow's way.
      const double cx = r.left + w / 2, cy = r.top + h / 2, a = (w < h ? w : h) * 0.2;
      Colour(cr, ink);
      if (e.style == kMarkArrowUp || e.style == kMarkArrowDown) {
        // For up, tip is negative, so the base sits half of a below the centre and the point a
        // above it; down mirrors this, and left and right do the same on the other axis.
        const double tip = e.style == kMarkArrowUp ? -a : a;
        cairo_move_to(cr, cx - 2 * a, cy - tip / 2);
        cairo_line_to(cr, cx + 2 * a, cy - tip / 2);
        cairo_line_to(cr, cx, cy + tip);
      } else {
        const double tip = e.style == kMarkArrowLeft ? -a : a;
        cairo_move_to(cr, cx - tip / 2, cy - 2 * a);
        cairo_line_to(cr, cx - tip / 2, cy + 2 * a);
        cairo_line_to(cr, cx + tip, cy);
      }
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    }
    case kMarkIcon:
      Colour(cr, RGB(40, 90, 200));
      // The icon is a filled circle one pixel inside the shorter side.
      cairo_arc(cr, r.left + w / 2, r.top + h / 2, (w < h ? w : h) / 2 - 1, 0, 6.283185307);
      cairo_fill(cr);
      break;
    default:
      break;
  }
}

// ANSI bytes of a draw entry as UTF-8 for cairo.
std::string Utf8(const std::string& ansi) {
  // Goes through UTF-16 because the conversions only run from ANSI to wide and from wide to UTF-8.
  // Each call runs twice: once with no buffer to learn the size, once to fill it. A count of zero
  // or less sizes its buffer to nothing.
  if (ansi.empty()) return "";
  const int units = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  WString wide(static_cast<size_t>(units > 0 ? units : 0), u'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), units);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, out.data(), bytes, nullptr, nullptr);
  return out;
}

// Where byte `index` of a text entry begins, from the advances the layer measured.
double ByteLeft(const DrawEntry& e, size_t index) {
  // Adds up the measured advances of the bytes before `index`, starting from the rect's left. An
  // index past the advances stops adding there. Example: advances {7,7,3} and index 2 give left +
  // 14.
  double x = e.rect.left;
  for (size_t i = 0; i < index && i < e.advances.size(); ++i) x += e.advances[i];
  return x;
}

// Draws a text entry clipped to e.clip, fills e.rect first when the entry is opaque, and places
// each character at the offset the layer measured rather than where cairo's font metrics would put
// it. The save and restore undo the clip, font and colour for the next entry.
void DrawText(cairo_t* cr, const DrawEntry& e) {
  cairo_save(cr);
  Box(cr, e.clip);
  cairo_clip(cr);
  if (e.opaque) {
    Colour(cr, e.background);
    Box(cr, e.rect);
    cairo_fill(cr);
  }
  cairo_select_font_face(cr, e.fixedPitch ? kFixedFace : kProportionalFace, CAIRO_FONT_SLANT_NORMAL,
                         e.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  // A size of zero or less falls back to 11.
  cairo_set_font_size(cr, e.em > 0 ? e.em : 11);
  // Text gets grey antialiasing even though Picture turns antialiasing off for the rest of the
  // surface. cairo_set_font_options keeps its own copy, so the options object can be destroyed
  // right away.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  Colour(cr, e.color);
  // cairo_move_to places the baseline, and the rect's top is the top of the text cell, so the
  // baseline is ascent below it.
  const double baseline = e.rect.top + e.ascent;
  // Each character where the layer measured it: the bytes of a double-byte character
  // together.
  const std::string& text = e.text;
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    // A lead byte followed by another byte forms one two-byte character, converted and drawn as a
    // single glyph at the first byte's offset. A lead byte that is the last byte is drawn alone.
    if (isleadbyte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) length = 2;
    const std::string glyph = Utf8(text.substr(i, length));
    cairo_move_to(cr, ByteLeft(e, i), baseline);
    cairo_show_text(cr, glyph.c_str());
    i += length;
  }
  // An underlined text gets one line across its whole rect, a pixel below the baseline. Otherwise
  // a prefix that indexes a measured byte underlines only that byte, over its advance: prefix 2
  // with advances {6,6,7} underlines from left+12 to left+18.
  if (e.underline) {
    Segment(cr, e.rect.left, baseline + 1, e.rect.right - 1, baseline + 1, e.color);
  } else if (e.prefix >= 0 && static_cast<size_t>(e.prefix) < e.advances.size()) {
    const double left = ByteLeft(e, static_cast<size_t>(e.prefix));
    Segment(cr, left, baseline + 1, left + e.advances[static_cast<size_t>(e.prefix)] - 1, baseline + 1, e.color);
  }
  cairo_restore(cr);
}

// Fill draws nothing here because its colour is already in the surface pixels. Frames are stroked
// half a pixel in, with width and height one less, so the line lies on the rect's outermost
// pixels.
void DrawShown(cairo_t* cr, const DrawEntry& e) {
  switch (e.kind) {
    case DrawKind::Fill:
      break;
    case DrawKind::Frame:
      Colour(cr, e.color);
      cairo_set_line_width(cr, 1);
      cairo_rectangle(cr, e.rect.left + 0.5, e.rect.top + 0.5, e.rect.right - e.rect.left - 1,
                      e.rect.bottom - e.rect.top - 1);
      cairo_stroke(cr);
      break;
    case DrawKind::FocusFrame: {
      // One pixel on and one off gives the dotted focus frame; the save and restore keep the dash
      // off later strokes.
      const double dots[] = {1.0, 1.0};
      cairo_save(cr);
      cairo_set_dash(cr, dots, 2, 0);
      Colour(cr, e.color);
      cairo_set_line_width(cr, 1);
      cairo_rectangle(cr, e.rect.left + 0.5, e.rect.top + 0.5, e.rect.right - e.rect.left - 1,
                      e.rect.bottom - e.rect.top - 1);
      cairo_stroke(cr);
      cairo_restore(cr);
      break;
    }
    case DrawKind::Text:
      DrawText(cr, e);
      break;
    case DrawKind::Line:
      // A Line entry keeps its start in rect.left and top, and its end in rect.right and bottom.
      Segment(cr, e.rect.left, e.rect.top, e.rect.right, e.rect.bottom, e.color);
      break;
    case DrawKind::Edge:
      DrawEdge(cr, e);
      break;
    case DrawKind::Mark:
      DrawMark(cr, e);
      break;
  }
}

void DrawEntryOn(cairo_t* cr, const DrawEntry& e) {
  // Pattern entries are skipped for the same reason as fills.
  if (e.kind == DrawKind::Fill || e.pattern) return;  // in the surface's pixels, drawn first
  // Only what still shows: later fills and copies hid the rest.
  cairo_save(cr);
  // All shown rectangles go into one path before the clip, so the clip is their union. An empty
  // list leaves an empty path, and cairo then clips away everything.
  for (const RECT& r : e.shown) Box(cr, r);
  cairo_clip(cr);
  DrawShown(cr, e);
  cairo_restore(cr);
}

// The pixels drawn on a DC's surface, at (x, y); those never drawn on are left out.
void DrawPixels(cairo_t* cr, HWND window, HDC dc, double x, double y) {
  // The DC is released as soon as its surface is taken; the shared_ptr keeps the pixels alive
  // after that.
  std::shared_ptr<PixelSurface> pixels = SurfacePixels(dc);
  ReleaseDC(window, dc);
  if (!pixels) return;
  LONG width = 0, height = 0;
  std::vector<uint32_t> data = pixels->Snapshot(&width, &height);
  if (width <= 0 || height <= 0) return;
  // cairo owns the image's memory: an SVG surface keeps it until the picture is written.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  unsigned char* rows = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (LONG row = 0; row < height; ++row) {
    // The stride may be larger than width * 4, so each row is addressed through it.
    auto* out = reinterpret_cast<uint32_t*>(rows + static_cast<ptrdiff_t>(row) * stride);
    for (LONG column = 0; column < width; ++column) {
      const uint32_t p = data[static_cast<size_t>(row) * width + column];
      // A drawn pixel becomes opaque: the low byte moves to bits 16-23, bits 16-23 move to the low
      // byte, and green stays. For example 0x332211 becomes 0xFF112233. Pixels never drawn on
      // become fully transparent, so the background shows through.
      out[column] = (p & PixelSurface::kDrawn) ? 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF) : 0;
    }
  }
  // The data was written directly, so cairo must be told before it reads the image.
  cairo_surface_mark_dirty(image);
  cairo_set_source_surface(cr, image, x, y);
  cairo_paint(cr);
  cairo_surface_destroy(image);
}

// Draws a window with (x, y) its top-left corner in the picture.
void DrawWindow(cairo_t* cr, HWND window, double x, double y) {
  RECT rect{}, client{};
  GetWindowRect(window, &rect);
  GetClientRect(window, &client);
  POINT clientOrigin{0, 0};
  ClientToScreen(window, &clientOrigin);
  const double cx = x + (clientOrigin.x - rect.left), cy = y + (clientOrigin.y - rect.top);
  // The log is read once and split by nonClient between the two passes.
  const std::vector<DrawEntry> entries = Ui().DrawLog(window);
  // This outer save keeps the window clip, and later the client clip, in force while the children
  // draw, so children are cut to their parent's client area.
  cairo_save(cr);
  cairo_rectangle(cr, x, y, rect.right - rect.left, rect.bottom - rect.top);
  cairo_clip(cr);
  DrawPixels(cr, window, GetWindowDC(window), x, y);
  // The inner save holds only the translation, so non-client entries can use coordinates relative
  // to the window.
  cairo_save(cr);
  cairo_translate(cr, x, y);
  for (const DrawEntry& e : entries)
    if (e.nonClient) DrawEntryOn(cr, e);
  cairo_restore(cr);
  // GetClientRect's left and top are 0, so right and bottom serve as width and height.
  cairo_rectangle(cr, cx, cy, client.right, client.bottom);
  cairo_clip(cr);
  DrawPixels(cr, window, GetDC(window), cx, cy);
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  for (const DrawEntry& e : entries)
    if (!e.nonClient) DrawEntryOn(cr, e);
  cairo_restore(cr);
  for (HWND child : picture::VisibleChildren(window)) {
    RECT childRect{};
    GetWindowRect(child, &childRect);
    // A child is placed by adding its screen offset from this window's rect to x and y.
    DrawWindow(cr, child, x + (childRect.left - rect.left), y + (childRect.top - rect.top));
  }
  cairo_restore(cr);
}

// Draws onto a surface as large as the window and those it owns, made by `make`; true
// when it was written.
template <typename Make, typename Finish>
bool Picture(HWND window, Make make, Finish finish) {
  // Returns false when the window does not exist or cairo cannot be loaded.
  if (!IsWindow(window) || !LoadCairo()) return false;
  const std::vector<HWND> windows = picture::PictureWindows(window);
  const RECT area = picture::PictureArea(windows);
  const int width = area.right - area.left, height = area.bottom - area.top;
  // A width or height of zero or less becomes 1, so the surface is never empty.
  cairo_surface_t* surface = make(width > 0 ? width : 1, height > 0 ? height : 1);
  cairo_t* cr = cairo_create(surface);
  // Antialiasing is off so lines and fills stay on whole pixels; DrawText turns grey antialiasing
  // back on for glyphs only.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  Colour(cr, SystemColor(1));
  cairo_paint(cr);
  // The windows come bottom first, so owned windows paint over their owner.
  for (HWND w : windows) {
    RECT rect{};
    GetWindowRect(w, &rect);
    DrawWindow(cr, w, rect.left - area.left, rect.top - area.top);
  }
  // The context is destroyed before finish, so finish gets a surface with no context drawing on
  // it.
  cairo_destroy(cr);
  const bool written = finish(surface);
  cairo_surface_destroy(surface);
  // Without this LeakSanitizer reports the caches of cairo and fontconfig.
  cairo_debug_reset_static_data();
  FcFini();
  return written;
}

}  // namespace

bool SavePng(HWND window, const std::string& path) {
  // An RGB24 image surface has no alpha; finish writes it as PNG and reports whether cairo
  // succeeded.
  return Picture(
      window, [](int w, int h) { return cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h); },
      [&](cairo_surface_t* s) { return cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS; });
}

bool SaveSvg(HWND window, const std::string& path) {
  // The SVG surface is bound to the file from creation; finishing it completes the file, and its
  // status is read after that.
  return Picture(
      window, [&](int w, int h) { return cairo_svg_surface_create(path.c_str(), w, h); },
      [](cairo_surface_t* s) {
        cairo_surface_finish(s);
        return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
      });
}

}  // namespace winplat
