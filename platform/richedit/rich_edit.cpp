// "RichEdit20A": the text and its runs, selection, character formats, background,
// links (EN_LINK under the mouse with ENM_LINK), the formatting rectangle and the
// height the text needs (EN_REQUESTRESIZE), scrolling by lines, painting of the
// visible lines.
#include "platform/richedit/rich_edit.h"

#include <algorithm>
#include <cstring>

#include "platform/richedit/stream.h"
#include "win/kernel.h"
#include "winplat/draw.h"

namespace winplat::richedit {

namespace {

// The metrics of the control's font handle; their height is the line height for scrolling, hit
// tests and resize requests.
FontCell Cell(const RichEditState& s) { return CellOfFontHandle(s.font); }

// The control's font (DEFAULT_GUI_FONT when it has none), which runs draw in their
// own weight.
LOGFONTA BaseFont(const RichEditState& s) {
  LOGFONTA base{};
  // With no font handle, or one GetObjectA cannot describe, the stock GUI font's description is
  // used.
  if (!s.font || !GetObjectA(s.font, sizeof base, &base))
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof base, &base);
  return base;
}

// The font is taken by value, so only the copy gets the new weight.
LOGFONTA Weighted(LOGFONTA font, bool bold) {
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  return font;
}

// The advance of each unit of the text in its run's weight.
std::vector<LONG> Advances(const RichEditState& s) {
  // Two cells, regular and bold, are measured once from the base font and one is picked per unit,
  // so italic and underline never change an advance. There is one entry per UTF-16 unit, matching
  // doc.formats index for index.
  const LOGFONTA base = BaseFont(s);
  const FontCell regular = CellOfFont(Weighted(base, false)), bold = CellOfFont(Weighted(base, true));
  std::vector<LONG> out(s.doc.text.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = (s.doc.formats[i].bold ? bold : regular).Advance(s.doc.text[i]);
  return out;
}

std::vector<std::pair<size_t, size_t>> Lines(HWND window, const RichEditState& s) {
  const RECT r = FormatRect(window, s);
  // Each line is a [first, second) range of units, wrapped at the formatting rectangle's width.
  return WrapLines(s.doc, r.right - r.left, Advances(s));
}

int VisibleLines(HWND window, const RichEditState& s) {
  const RECT r = FormatRect(window, s);
  // At least one line even when the rectangle is shorter than a line; a 40-pixel rect with
  // 13-pixel lines holds 3.
  return std::max<LONG>(1, (r.bottom - r.top) / Cell(s).height);
}

// EN_REQUESTRESIZE with the height the text needs at the current width.
void RequestResize(HWND window) {
  RichEditState* s = RichEditOf(window);
  if (!s) return;
  RECT client{};
  GetClientRect(window, &client);
  const LONG lines = static_cast<LONG>(Lines(window, *s).size());
  REQRESIZE request{};
  request.rc = client;
  // The request keeps the client's left, top and right; only the bottom changes. Example: 4 lines
  // of 13 pixels with top and bottom insets of 2 give bottom 56 at client top 0.
  request.rc.bottom = client.top + lines * Cell(*s).height + s->insets.top + s->insets.bottom;
  Notify(window, EN_REQUESTRESIZE, &request.nmhdr);
}

void Changed(HWND window) {
  RichEditState* s = RichEditOf(window);
  if (!s) return;
  // The selection is clamped to the new length so later substr and indexing stay in range after
  // the text shrinks; the remembered link under the mouse is cleared.
  s->selStart = std::min(s->selStart, s->doc.text.size());
  s->selEnd = std::min(s->selEnd, s->doc.text.size());
  s->linkUnder = -1;
  InvalidateRect(window, nullptr, TRUE);
  if (s->eventMask & ENM_REQUESTRESIZE) RequestResize(window);
}

size_t End(const RichEditState& s, LONG position) {
  // A negative position means the end of the text, and a larger one is cut to the text's length.
  return position < 0 ? s.doc.text.size() : std::min(static_cast<size_t>(position), s.doc.text.size());
}

void SetSelection(RichEditState& s, LONG start, LONG end) {
  // A negative start collapses the selection to the end of the text; otherwise each end goes
  // through End, so (0, -1) selects all.
  if (start < 0) {
    s.selStart = s.selEnd = s.doc.text.size();
    return;
  }
  s.selStart = End(s, start);
  s.selEnd = End(s, end);
}

void ReplaceSelection(HWND window, RichEditState& s, const std::u16string& text) {
  // The ends may come in either order. The new text takes the insertion format, and the caret
  // lands right after its normalized length.
  const size_t from = std::min(s.selStart, s.selEnd), to = std::max(s.selStart, s.selEnd);
  CharFormat format = s.insertion;
  s.doc.Replace(from, to, NormalizeBreaks(text), format);
  s.selStart = s.selEnd = from + NormalizeBreaks(text).size();
  Changed(window);
}

void Apply(CharFormat& f, const CHARFORMATA& cf) {
  // Only properties whose mask bit is set change; an auto colour stores colour 0.
  if (cf.dwMask & CFM_BOLD) f.bold = (cf.dwEffects & CFE_BOLD) != 0;
  if (cf.dwMask & CFM_ITALIC) f.italic = (cf.dwEffects & CFE_ITALIC) != 0;
  if (cf.dwMask & CFM_UNDERLINE) f.underline = (cf.dwEffects & CFE_UNDERLINE) != 0;
  if (cf.dwMask & CFM_COLOR) {
    f.autoColor = (cf.dwEffects & CFE_AUTOCOLOR) != 0;
    f.color = f.autoColor ? 0 : cf.crTextColor;
  }
}

BOOL SetCharFormat(HWND window, RichEditState& s, WPARAM scope, const CHARFORMATA* cf) {
  // cbSize must equal the size of CHARFORMATA, or nothing changes and FALSE is returned.
  if (!cf || cf->cbSize != sizeof(CHARFORMATA)) return FALSE;
  size_t from = 0, to = 0;
  // SCF_ALL changes all text and the insertion format. SCF_SELECTION changes the selected units,
  // or only the insertion format when the selection is empty. Any other scope changes just the
  // insertion format.
  if (scope & SCF_ALL) {
    to = s.doc.text.size();
    Apply(s.insertion, *cf);
  } else if (scope & SCF_SELECTION) {
    from = std::min(s.selStart, s.selEnd);
    to = std::max(s.selStart, s.selEnd);
    if (from == to) Apply(s.insertion, *cf);
  } else {
    Apply(s.insertion, *cf);
  }
  for (size_t i = from; i < to; ++i) Apply(s.doc.formats[i], *cf);
  InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

// The character under a client point, or -1.
LONG CharAt(HWND window, const RichEditState& s, LONG x, LONG y) {
  // Points outside the formatting rectangle, below the last line, or past the end of a line's text
  // give -1.
  const RECT r = FormatRect(window, s);
  if (x < r.left || y < r.top || x >= r.right || y >= r.bottom) return -1;
  const std::vector<std::pair<size_t, size_t>> lines = Lines(window, s);
  // Rows count from firstLine, so scrolling changes which line a point hits; within the line,
  // advances add up from the left until one passes x.
  const size_t line = static_cast<size_t>(s.firstLine + (y - r.top) / Cell(s).height);
  if (line >= lines.size()) return -1;
  const std::vector<LONG> advances = Advances(s);
  LONG left = r.left;
  for (size_t i = lines[line].first; i < lines[line].second; ++i) {
    if (x < left + advances[i]) return static_cast<LONG>(i);
    left += advances[i];
  }
  return -1;
}

void MouseOverLinks(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  RichEditState* s = RichEditOf(window);
  // Link notifications need both automatic URL detection and ENM_LINK in the event mask.
  if (!s || !s->autoUrl || !(s->eventMask & ENM_LINK)) return;
  const LONG at = CharAt(window, *s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  if (at < 0) return;
  // At most one EN_LINK goes out per mouse message, for the first link range that holds the
  // character; chrg is that link's [start, end).
  for (const auto& [start, end] : FindLinks(s->doc.text)) {
    if (static_cast<size_t>(at) < start || static_cast<size_t>(at) >= end) continue;
    ENLINK link{};
    link.msg = message;
    link.wParam = wParam;
    link.lParam = lParam;
    link.chrg = {static_cast<LONG>(start), static_cast<LONG>(end)};
    Notify(window, EN_LINK, &link.nmhdr);
    return;
  }
}

// Fills the whole client area with the background, then draws lines from firstLine down until one
// would start at or below the formatting rectangle's bottom. Each line is split into pieces of
// equal format and link state, and the pen moves by their measured widths, so pieces line up with
// CharAt's hit test.
void PaintText(HWND window) {
  RichEditState* s = RichEditOf(window);
  if (!s) return;
  PaintPass paint(window);
  HDC dc = paint.dc();
  RECT client{};
  GetClientRect(window, &client);
  FillSolid(dc, client, ColorOr(s->background, COLOR_WINDOW));
  const RECT r = FormatRect(window, *s);
  const FontCell cell = Cell(*s);
  const std::vector<std::pair<size_t, size_t>> lines = Lines(window, *s);
  const std::vector<LONG> advances = Advances(*s);
  std::vector<bool> linked(s->doc.text.size(), false);
  if (s->autoUrl)
    for (const auto& [start, end] : FindLinks(s->doc.text))
      std::fill(linked.begin() + start, linked.begin() + end, true);
  const LOGFONTA base = BaseFont(*s);
  SetBkMode(dc, TRANSPARENT);
  const UINT codePage = GetACP();
  for (size_t line = static_cast<size_t>(s->firstLine); line < lines.size(); ++line) {
    const LONG top = r.top + static_cast<LONG>(line - s->firstLine) * cell.height;
    if (top >= r.bottom) break;
    LONG x = r.left;
    size_t i = lines[line].first;
    while (i < lines[line].second) {
      // One piece of equal format and link state.
      size_t j = i;
      while (j < lines[line].second && s->doc.formats[j] == s->doc.formats[i] && linked[j] == linked[i]) ++j;
      const CharFormat& f = s->doc.formats[i];
      const std::u16string piece = s->doc.text.substr(i, j - i);
      LONG width = 0;
      for (size_t k = i; k < j; ++k) width += advances[k];
      // A link's colour overrides the run's colour; an auto colour takes the system window-text
      // colour.
      SetTextColor(dc, linked[i] ? RGB(0, 0, 255) : f.autoColor ? GetSysColor(COLOR_WINDOWTEXT) : f.color);
      RECT box{x, top, x + width, top + cell.height};
      const std::string bytes = ToCodePage(piece, codePage);
      // The run's own font, so that the draw log and pictures show its style.
      LOGFONTA styled = Weighted(base, f.bold);
      styled.lfItalic = f.italic ? TRUE : FALSE;
      // Links are underlined whatever the run's format says.
      styled.lfUnderline = f.underline || linked[i] ? TRUE : FALSE;
      // A font is created for each piece and deleted once the inner block has ended FontScope.
      HFONT runFont = CreateFontIndirectA(&styled);
      {
        FontScope font(dc, runFont);
        // DT_NOPREFIX keeps '&' as text, and DT_NOCLIP lets a glyph reach past its measured box.
        DrawTextA(dc, bytes.c_str(), static_cast<int>(bytes.size()), &box, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
      }
      DeleteObject(runFont);
      x += width;
      i = j;
    }
  }
}

// WM_GETTEXT and WM_GETTEXTLENGTH both go through this, with CR LF breaks in the ANSI code page,
// so their lengths agree.
std::string PlainText(const RichEditState& s) { return ToCodePage(WithCrLf(s.doc.text), GetACP()); }

}  // namespace

RichEditState* RichEditOf(HWND window) { return StateIf<RichEditState>(window, RICHEDIT_CLASSA); }

// EM_SETRECT stores insets rather than a rect, so the formatting rectangle follows the client area
// when it resizes.
RECT FormatRect(HWND window, const RichEditState& s) {
  RECT client{};
  GetClientRect(window, &client);
  return {client.left + s.insets.left, client.top + s.insets.top, client.right - s.insets.right,
          client.bottom - s.insets.bottom};
}

LRESULT CALLBACK RichEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  RichEditState* s = StateOf<RichEditState>(window);
  // Messages to a window without state return 0.
  if (!s) return 0;
  const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  switch (message) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      // Creation text beginning with {\rtf is parsed as RTF and anything else as plain text;
      // integer resource names are skipped.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
        s->doc = Parse(cs->lpszName, std::strncmp(cs->lpszName, "{\\rtf", 5) == 0 ? SF_RTF : SF_TEXT, CharFormat{});
      return DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      const std::string bytes = text ? text : "";
      // Plain text takes the current insertion format. Selection and scroll go back to the start,
      // and Changed repaints and may request a resize.
      s->doc = Parse(bytes, bytes.compare(0, 5, "{\\rtf") == 0 ? SF_RTF : SF_TEXT, s->insertion);
      s->selStart = s->selEnd = 0;
      s->firstLine = 0;
      Changed(window);
      return TRUE;
    }
    case WM_GETTEXT: {
      const std::string text = PlainText(*s);
      auto* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam == 0) return 0;
      // wParam counts the terminator, so at most wParam - 1 bytes are copied: a 5-byte buffer for
      // "hello world" gets "hell" and the call returns 4.
      const size_t n = std::min(text.size(), static_cast<size_t>(wParam - 1));
      std::memcpy(buffer, text.data(), n);
      buffer[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(PlainText(*s).size());
    case EM_STREAMIN: {
      const LRESULT read = StreamIn(window, *s, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
      Changed(window);
      return read;
    }
    case EM_STREAMOUT:
      return StreamOut(window, *s, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_GETTEXTRANGE: {
      auto* range = reinterpret_cast<TEXTRANGEA*>(lParam);
      if (!range || !range->lpstrText) return 0;
      // Both ends are clamped by End, and `to` never falls below `from`; a cpMax of -1 reads to
      // the end and is not cut below.
      const size_t from = End(*s, range->chrg.cpMin), to = std::max(from, End(*s, range->chrg.cpMax));
      // The caller's buffer holds (cpMax - cpMin + 1) bytes: a longer conversion is cut.
      std::string bytes = ToCodePage(s->doc.text.substr(from, to - from), GetACP());
      if (range->chrg.cpMax >= 0) bytes.resize(std::min(bytes.size(), to - from));
      std::memcpy(range->lpstrText, bytes.data(), bytes.size());
      range->lpstrText[bytes.size()] = '\0';
      return static_cast<LRESULT>(bytes.size());
    }
    case EM_SETSEL:
      SetSelection(*s, static_cast<LONG>(static_cast<INT_PTR>(wParam)), static_cast<LONG>(lParam));
      return 0;
    case EM_GETSEL: {
      const DWORD start = static_cast<DWORD>(std::min(s->selStart, s->selEnd));
      const DWORD end = static_cast<DWORD>(std::max(s->selStart, s->selEnd));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = start;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = end;
      // The return packs each end into 16 bits, capped at 0xFFFF; the DWORD pointers receive the
      // full values.
      return static_cast<LRESULT>(MAKELONG(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF)));
    }
    case EM_EXSETSEL: {
      const auto* range = reinterpret_cast<const CHARRANGE*>(lParam);
      if (range) SetSelection(*s, range->cpMin, range->cpMax);
      return static_cast<LRESULT>(s->selEnd);
    }
    case EM_EXGETSEL: {
      auto* range = reinterpret_cast<CHARRANGE*>(lParam);
      // Unlike EM_GETSEL, the ends come back in the order they are stored.
      if (range) *range = {static_cast<LONG>(s->selStart), static_cast<LONG>(s->selEnd)};
      return 0;
    }
    case EM_REPLACESEL: {
      const char* text = reinterpret_cast<const char*>(lParam);
      ReplaceSelection(window, *s, FromCodePage(text ? text : "", GetACP()));
      return 0;
    }
    case EM_SETCHARFORMAT:
      return SetCharFormat(window, *s, wParam, reinterpret_cast<const CHARFORMATA*>(lParam));
    case EM_SETBKGNDCOLOR: {
      const COLORREF previous = ColorOr(s->background, COLOR_WINDOW);
      // A nonzero wParam selects the system colour, stored as CLR_INVALID; the colour that was in
      // effect before is returned.
      s->background = wParam ? CLR_INVALID : static_cast<COLORREF>(lParam);
      InvalidateRect(window, nullptr, TRUE);
      return previous;
    }
    case EM_AUTOURLDETECT:
      s->autoUrl = wParam != 0;
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case EM_SETEVENTMASK: {
      const DWORD previous = s->eventMask;
      s->eventMask = static_cast<DWORD>(lParam);
      return previous;
    }
    case EM_GETEVENTMASK:
      return s->eventMask;
    case EM_REQUESTRESIZE:
      RequestResize(window);
      return 0;
    case EM_SETRECT: {
      const auto* rect = reinterpret_cast<const RECT*>(lParam);
      RECT client{};
      GetClientRect(window, &client);
      // The insets are the distances from each client edge to the given rect; a null rect sets
      // them all to zero.
      s->insets = rect ? RECT{rect->left - client.left, rect->top - client.top, client.right - rect->right,
                              client.bottom - rect->bottom}
                       : RECT{};
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    }
    case EM_GETRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (rect) *rect = FormatRect(window, *s);
      return 0;
    }
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(Lines(window, *s).size());
    case EM_GETFIRSTVISIBLELINE:
      return s->firstLine;
    case EM_LINESCROLL: {
      const int lines = static_cast<int>(Lines(window, *s).size());
      // Moves by lParam lines, kept between the first line and the last, so the last line can
      // still scroll to the top.
      s->firstLine = std::clamp(s->firstLine + static_cast<int>(lParam), 0, std::max(0, lines - 1));
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case WM_VSCROLL:
      if (LOWORD(wParam) == SB_BOTTOM) {
        const int lines = static_cast<int>(Lines(window, *s).size());
        // SB_BOTTOM brings the last screenful of lines into view; codes other than SB_BOTTOM and
        // SB_TOP only repaint.
        s->firstLine = std::max(0, lines - VisibleLines(window, *s));
      } else if (LOWORD(wParam) == SB_TOP) {
        s->firstLine = 0;
      }
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case EM_SHOWSCROLLBAR:
      ShowScrollBar(window, static_cast<int>(wParam), lParam ? TRUE : FALSE);
      return 0;
    case EM_SETTEXTMODE:
      // A mode is accepted only while the text is empty and the mode is one of the two named;
      // otherwise E_INVALIDARG.
      return s->doc.text.empty() && (wParam == TM_PLAINTEXT || wParam == TM_RICHTEXT) ? 0 : E_INVALIDARG;
    case EM_CANUNDO:
    case EM_CANREDO:
    case EM_UNDO:
    case EM_REDO:
      return 0;
    case EM_LIMITTEXT:
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      Changed(window);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_SIZE:
      if (s->eventMask & ENM_REQUESTRESIZE) RequestResize(window);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
      if ((style & ES_MULTILINE) && (style & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_CHAR: {
      if (style & ES_READONLY) return 0;
      if (wParam == VK_BACK) {
        // With an empty selection, backspace first widens it one unit to the left, then replaces
        // it with nothing; at position 0 nothing is deleted.
        if (s->selStart == s->selEnd && s->selStart > 0) --s->selStart;
        ReplaceSelection(window, *s, u"");
      } else if (wParam >= 0x20 || wParam == '\r' || wParam == '\t') {
        const char byte = static_cast<char>(wParam);
        ReplaceSelection(window, *s, FromCodePage(std::string(1, byte), GetACP()));
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      MouseOverLinks(window, message, wParam, lParam);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(window);
      MouseOverLinks(window, message, wParam, lParam);
      return 0;
    case WM_LBUTTONUP:
      MouseOverLinks(window, message, wParam, lParam);
      return 0;
    case WM_ERASEBKGND:
      // Erasing does nothing here because WM_PAINT fills the background itself.
      return 1;
    case WM_PAINT:
      PaintText(window);
      return 0;
    default:
      return DefControlProc(window, message, wParam, lParam);
  }
}

}  // namespace winplat::richedit
