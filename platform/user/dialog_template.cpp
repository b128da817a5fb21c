// Reads dialog templates field by field, as the layouts lie in memory: every field is
// a whole number of 16-bit words, items start on 32-bit boundaries from the template's
// first byte. Nothing is read past the template's size.
//
//   DLGTEMPLATE:   style, exStyle (4 each), cdit (2), x, y, cx, cy (2 each), menu, class,
//                  title, [point size (2), face] when DS_SETFONT
//   DLGTEMPLATEEX: version 1 (2), 0xFFFF (2), helpID, exStyle, style (4 each), cDlgItems
//                  (2), x, y, cx, cy (2 each), menu, class, title, [point size (2), weight
//                  (2), italic (1), charset (1), face] when DS_SETFONT
//   item:          style, exStyle (4 each), x, y, cx, cy (2 each), id (2), class, title,
//                  creation-data size (2), data
//   item (ex):     helpID, exStyle, style (4 each), x, y, cx, cy (2 each), id (4), class,
//                  title, creation-data size (2), data
//   a name field:  0x0000 (none), 0xFFFF and an ordinal, or UTF-16 units and 0x0000
#include "platform/user/dialog_template.h"

#include <cstring>

namespace winplat::user {

namespace {

class Reader {
 public:
  Reader(const BYTE* start, size_t size) : m_start(start), m_at(start), m_left(size) {}

  WORD Word() {
    WORD value = 0;
    if (Take(sizeof value)) std::memcpy(&value, m_at - sizeof value, sizeof value);
    return value;
  }
  DWORD Dword() {
    DWORD value = 0;
    if (Take(sizeof value)) std::memcpy(&value, m_at - sizeof value, sizeof value);
    return value;
  }
  short Short() { return static_cast<short>(Word()); }
  BYTE Byte() { return Take(1) ? m_at[-1] : 0; }
  WString String() {
    WString text;
    for (WORD unit = Word(); unit != 0 && !m_pastEnd; unit = Word()) text += static_cast<WCHAR>(unit);
    return text;
  }
  NameOrOrdinal Name() {
    NameOrOrdinal name;
    WORD first = 0;
    if (m_left >= sizeof first) std::memcpy(&first, m_at, sizeof first);
    if (first == 0x0000) {
      Take(2);
      return name;
    }
    name.present = true;
    if (first == 0xFFFF) {
      Take(2);
      name.ordinal = true;
      name.number = Word();
      return name;
    }
    name.text = String();
    return name;
  }
  void AlignDword() {
    const size_t offset = static_cast<size_t>(m_at - m_start);
    if (offset % 4) Take(4 - offset % 4);
  }
  const BYTE* At() const { return m_at; }
  void Skip(size_t bytes) { Take(bytes); }
  // Whether a read went past the end; nothing is read from then on.
  bool PastEnd() const { return m_pastEnd; }

 private:
  // Steps over `bytes`; false, and past the end from then on, when fewer are left.
  bool Take(size_t bytes) {
    if (m_pastEnd || m_left < bytes) {
      m_pastEnd = true;
      return false;
    }
    m_at += bytes;
    m_left -= bytes;
    return true;
  }

  const BYTE* m_start;
  const BYTE* m_at;
  size_t m_left;
  bool m_pastEnd = false;
};

}  // namespace

std::optional<DialogSpec> ParseDialogTemplate(const void* bytes, size_t size) {
  Reader r(static_cast<const BYTE*>(bytes), size);
  DialogSpec d;
  WORD version = 0, signature = 0;
  if (size >= 4) {
    std::memcpy(&version, bytes, 2);
    std::memcpy(&signature, static_cast<const BYTE*>(bytes) + 2, 2);
  }
  d.extended = version == 1 && signature == 0xFFFF;
  WORD count;
  if (d.extended) {
    r.Skip(4);
    d.helpId = r.Dword();
    d.exStyle = r.Dword();
    d.style = r.Dword();
  } else {
    d.style = r.Dword();
    d.exStyle = r.Dword();
  }
  count = r.Word();
  d.x = r.Short();
  d.y = r.Short();
  d.cx = r.Short();
  d.cy = r.Short();
  d.menu = r.Name();
  d.cls = r.Name();
  d.title = r.String();
  if (d.style & DS_SETFONT) {
    d.hasFont = true;
    d.pointSize = r.Word();
    if (d.extended) {
      d.weight = r.Word();
      d.italic = r.Byte();
      d.charset = r.Byte();
    }
    d.face = r.String();
  }
  for (WORD i = 0; i < count && !r.PastEnd(); ++i) {
    r.AlignDword();
    DialogItemSpec item;
    if (d.extended) {
      item.helpId = r.Dword();
      item.exStyle = r.Dword();
      item.style = r.Dword();
    } else {
      item.style = r.Dword();
      item.exStyle = r.Dword();
    }
    item.x = r.Short();
    item.y = r.Short();
    item.cx = r.Short();
    item.cy = r.Short();
    item.id = d.extended ? r.Dword() : r.Word();
    item.cls = r.Name();
    item.title = r.Name();
    const BYTE* data = r.At();
    item.creationSize = r.Word();
    if (item.creationSize > 0) item.creationData = data;
    r.Skip(item.creationSize);
    d.items.push_back(item);
  }
  if (r.PastEnd()) return std::nullopt;
  return d;
}

std::string ClassOfOrdinal(WORD ordinal) {
  switch (ordinal) {
    case 0x0080:
      return "Button";
    case 0x0081:
      return "Edit";
    case 0x0082:
      return "Static";
    case 0x0083:
      return "ListBox";
    case 0x0084:
      return "ScrollBar";
    case 0x0085:
      return "ComboBox";
    default:
      return "";
  }
}

}  // namespace winplat::user
