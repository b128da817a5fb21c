/*
 * Builds and edits dialog templates and extended menu templates as little-endian bytes and words
 * in memory. A bare dialog is the 18-byte header plus the menu, class and title fields.
 * SetDialogTemplateTitle and SetDialogTemplateFont find their place by skipping name fields from
 * offset 18, so they work only while no items follow. AppendDialogItem appends a DWORD-aligned
 * item header with its class name, and AppendItemTitle or AppendItemTitleOrdinal insert the item's
 * title in front of its last word. Each call returns unchanged when `af_` is set on the vector.
 */
#include "ui/template_bytes.h"

#include <cstring>

namespace {

constexpr uint32_t kHeaderSize = 18;

WORD GetWord(const BYTE* at) { return static_cast<WORD>(at[0] | at[1] << 8); }

// The offset just past a name field (0xFFFF and an ordinal, or units and a zero).
uint32_t SkipField(const datavect<BYTE>& bytes, uint32_t at) {
  const uint32_t size = bytes.Size();
  if (at + 2 <= size && GetWord(bytes.data() + at) == 0xFFFF) return at + 4;
  while (at + 2 <= size) {
    const WORD unit = GetWord(bytes.data() + at);
    at += 2;
    if (unit == 0) return at;
  }
  return size;
}

// From the end of the fixed header, the menu field and then the class field are skipped to reach
// the title.
uint32_t TitleStart(const datavect<BYTE>& bytes) { return SkipField(bytes, SkipField(bytes, kHeaderSize)); }

// Inserts the bytes at the offset.
void InsertAt(datavect<BYTE>& bytes, uint32_t at, const datavect<BYTE>& inserted) {
  if (inserted.Size() == 0 || bytes.af_) return;
  bytes.Insert(bytes.data() + at, inserted.data(), inserted.data() + inserted.Size());
}

datavect<BYTE> TextBytes(const Utf16Text& text) {
  // Length * 2 + 2 bytes: "OK" takes 6, its two units plus a zero word.
  datavect<BYTE> out(static_cast<uint32_t>(text.Length() * 2 + 2));
  if (!out.af_) PutText(out.Data(), text);
  return out;
}

}  // namespace

void PutWord(BYTE* at, WORD value) {
  at[0] = static_cast<BYTE>(value & 0xFF);
  at[1] = static_cast<BYTE>(value >> 8);
}

void PutDword(BYTE* at, DWORD value) {
  PutWord(at, static_cast<WORD>(value & 0xFFFF));
  PutWord(at + 2, static_cast<WORD>(value >> 16));
}

BYTE* PutText(BYTE* at, const Utf16Text& text) {
  const char16_t* units = text.Data();
  for (size_t i = 0; i < text.Length(); ++i, at += 2) PutWord(at, static_cast<WORD>(units[i]));
  PutWord(at, 0);
  return at + 2;
}

datavect<BYTE> BuildBareDialogTemplate(DWORD style, DWORD exStyle, short x, short y, short cx, short cy,
                                       WORD itemCount) {
  // 18 header bytes plus 6 for the menu, class and title fields. DS_SETFONT is cleared because no
  // font field follows yet; SetDialogTemplateFont sets it when it inserts one.
  datavect<BYTE> bytes(kHeaderSize + 6);
  if (bytes.af_) return bytes;
  BYTE* at = bytes.Data();
  PutDword(at, style & ~static_cast<DWORD>(DS_SETFONT));
  PutDword(at + 4, exStyle);
  PutWord(at + 8, itemCount);
  // Signed coordinates are stored as their 16-bit two's-complement words.
  PutWord(at + 10, static_cast<WORD>(x));
  PutWord(at + 12, static_cast<WORD>(y));
  PutWord(at + 14, static_cast<WORD>(cx));
  PutWord(at + 16, static_cast<WORD>(cy));
  return bytes;
}

datavect<BYTE> BuildBareDialogTemplate(DWORD style, DWORD exStyle, const RECT& rect) {
  // The rectangle becomes position and size, each cut to a short, with an item count of 0.
  return BuildBareDialogTemplate(style, exStyle, static_cast<short>(rect.left), static_cast<short>(rect.top),
                                 static_cast<short>(rect.right - rect.left), static_cast<short>(rect.bottom - rect.top),
                                 0);
}

void SetDialogTemplateTitle(datavect<BYTE>& bytes, const Utf16Text& title) {
  if (bytes.af_ || bytes.Size() < kHeaderSize) return;
  const uint32_t start = TitleStart(bytes);
  // Whatever title was there, string or ordinal, is removed, and a string title is inserted at the
  // same offset.
  const uint32_t end = SkipField(bytes, start);
  bytes.Erase(bytes.data() + start, bytes.data() + end);
  InsertAt(bytes, start, TextBytes(title));
}

void SetDialogTemplateFont(datavect<BYTE>& bytes, WORD pointSize, const Utf16Text& face) {
  if (bytes.af_ || bytes.Size() < kHeaderSize) return;
  // The font field sits right after the title: a point-size word, then a face name.
  const uint32_t fontStart = SkipField(bytes, TitleStart(bytes));
  DWORD style = static_cast<DWORD>(GetWord(bytes.data())) | static_cast<DWORD>(GetWord(bytes.data() + 2)) << 16;
  // With DS_SETFONT already set, the old point size and face are erased. Otherwise the style gains
  // DS_SETFONT, because the template is about to gain a font field.
  if (style & DS_SETFONT) {
    const uint32_t faceEnd = SkipField(bytes, fontStart + 2 <= bytes.Size() ? fontStart + 2 : bytes.Size());
    bytes.Erase(bytes.data() + fontStart, bytes.data() + faceEnd);
  } else {
    PutDword(bytes.Data(), style | DS_SETFONT);
  }
  datavect<BYTE> font(2);
  if (font.af_) return;
  PutWord(font.Data(), pointSize);
  const datavect<BYTE> faceBytes = TextBytes(face);
  font.Insert(font.data() + 2, faceBytes.data(), faceBytes.data() + faceBytes.Size());
  InsertAt(bytes, fontStart, font);
}

void AppendDialogItem(datavect<BYTE>& bytes, DWORD style, DWORD exStyle, short x, short y, short cx, short cy,
                      const Utf16Text& className, WORD id) {
  if (bytes.af_) return;
  // Items start on a 4-byte boundary. Sizes here are always even, so 2 padding bytes suffice: 46
  // becomes 48.
  if (bytes.Size() % 4) bytes.Resize(bytes.Size() + 2);
  const uint32_t start = bytes.Size();
  // Room for the 18-byte item header, the class name with its zero word, and one more word: "EDIT"
  // takes 18 + 10 + 2 = 30 bytes. A nonzero Resize result stops here. The item count in the dialog
  // header is not changed.
  if (bytes.Resize(start + kHeaderSize + static_cast<uint32_t>(className.Length() * 2 + 2) + 2)) return;
  BYTE* at = bytes.Data() + start;
  PutDword(at, style);
  PutDword(at + 4, exStyle);
  PutWord(at + 8, static_cast<WORD>(x));
  PutWord(at + 10, static_cast<WORD>(y));
  PutWord(at + 12, static_cast<WORD>(cx));
  PutWord(at + 14, static_cast<WORD>(cy));
  PutWord(at + 16, id);
  PutWord(PutText(at + kHeaderSize, className), 0);
}

void AppendItemTitle(datavect<BYTE>& bytes, const Utf16Text& title) {
  if (bytes.af_ || bytes.Size() < 2) return;
  // The title goes in front of the item's last word, so it must follow its item's AppendDialogItem
  // before anything else is appended.
  InsertAt(bytes, bytes.Size() - 2, TextBytes(title));
}

void AppendItemTitleOrdinal(datavect<BYTE>& bytes, WORD ordinal) {
  if (bytes.af_ || bytes.Size() < 2) return;
  datavect<BYTE> field(4);
  if (field.af_) return;
  // 0xFFFF followed by the ordinal forms an ordinal title, inserted where a string title would go.
  PutWord(field.Data(), 0xFFFF);
  PutWord(field.Data() + 2, ordinal);
  InsertAt(bytes, bytes.Size() - 2, field);
}

datavect<WORD> BuildMenuExTemplate(std::vector<MenuExItem> items) {
  // Where two neighbours both carry 0x80, the later one loses it. A walk back, counting each 0x80
  // down and each 0x01 up, then gives 0x81 to the 0x01 item where the count returns to 0. For
  // example, 0x01, 0x80, 0x80 becomes 0x81, 0x80, 0.
  for (size_t i = 1; i < items.size(); ++i) {
    if (items[i].resInfo != 0x80 || items[i - 1].resInfo != 0x80) continue;
    items[i].resInfo = 0;
    int depth = 0;
    for (size_t j = i; j-- > 0;) {
      if (items[j].resInfo == 0x80) {
        --depth;
      } else if (items[j].resInfo == 0x01 && ++depth == 0) {
        items[j].resInfo = 0x81;
        break;
      }
    }
  }
  datavect<WORD> words;
  auto push = [&words](WORD w) { words.PushBack(w); };
  auto pushDword = [&push](DWORD d) {
    push(static_cast<WORD>(d & 0xFFFF));
    push(static_cast<WORD>(d >> 16));
  };
  // Header words: version 1, offset 4 to the first item, help id 0.
  push(1);
  push(4);
  pushDword(0);
  for (const MenuExItem& item : items) {
    // Each item starts at an even word count, which is a 4-byte boundary, and the text is padded
    // the same way. Only items with bit 0x01 in resInfo get a trailing help id.
    if (words.Size() % 2) push(0);
    pushDword(item.type);
    pushDword(item.state);
    pushDword(item.id);
    push(item.resInfo);
    for (size_t k = 0; k < item.text.Length(); ++k) push(static_cast<WORD>(item.text.Data()[k]));
    push(0);
    if (words.Size() % 2) push(0);
    if (item.resInfo & 0x01) pushDword(item.helpId);
  }
  return words;
}
