/*
 * Serializes DialogTemplate and its DialogItem copies into DLGTEMPLATE and DLGITEMTEMPLATE bytes.
 * Each Build first sums the size, allocates once, and then writes fields at fixed offsets with
 * PutWord, PutDword and PutText, the last returning the position after the text. The template's
 * Build builds every item, records each item's aligned offset, and copies the item bytes in after
 * writing its own header.
 */
#include "ui/dialog_template.h"

#include <cstring>

#include "ui/template_bytes.h"

namespace {

constexpr WORD kOrdinalMark = 0xFFFF;
constexpr uint32_t kHeaderSize = 18;
constexpr uint32_t kMaxItems = 0xFFFF;

// UTF-16 units plus the terminator: "OK" takes 6 bytes.
uint32_t TextSize(const Utf16Text& text) { return static_cast<uint32_t>(text.Length() * 2 + 2); }

}  // namespace

void DialogItem::SetClass(const Utf16Text& name) {
  m_class = name;
  m_classIsString = true;
}

void DialogItem::SetClassOrdinal(WORD ordinal) {
  m_classOrdinal = ordinal;
  m_classIsString = false;
}

void DialogItem::SetTitle(const Utf16Text& title) {
  m_title = title;
  m_titleIsString = true;
}

void DialogItem::SetTitleOrdinal(WORD ordinal) {
  m_titleOrdinal = ordinal;
  m_titleIsString = false;
}

datavect<BYTE> DialogItem::Build() const {
  // Creation data longer than 0xFFFF is dropped entirely, not cut, since its size must fit the
  // leading word.
  const uint32_t dataSize = m_creationData.Size() > 0xFFFF ? 0 : m_creationData.Size();
  // Example: an ordinal class (4) and the title "OK" (6) give 18 + 4 + 6 + 2 = 30 bytes with no
  // creation data.
  const uint32_t total = kHeaderSize + (m_classIsString ? TextSize(m_class) : 4) +
                         (m_titleIsString ? TextSize(m_title) : 4) + 2 + dataSize;
  datavect<BYTE> bytes(total);
  if (bytes.af_) return bytes;
  BYTE* at = bytes.Data();
  PutDword(at, m_style);
  PutDword(at + 4, m_exStyle);
  PutWord(at + 8, static_cast<WORD>(m_x));
  PutWord(at + 10, static_cast<WORD>(m_y));
  PutWord(at + 12, static_cast<WORD>(m_cx));
  PutWord(at + 14, static_cast<WORD>(m_cy));
  PutWord(at + 16, m_id);
  at += kHeaderSize;
  if (m_classIsString) {
    at = PutText(at, m_class);
  } else {
    PutWord(at, kOrdinalMark);
    PutWord(at + 2, m_classOrdinal);
    at += 4;
  }
  if (m_titleIsString) {
    at = PutText(at, m_title);
  } else {
    PutWord(at, kOrdinalMark);
    PutWord(at + 2, m_titleOrdinal);
    at += 4;
  }
  PutWord(at, static_cast<WORD>(dataSize));
  if (dataSize) std::memcpy(at + 2, m_creationData.data(), dataSize);
  return bytes;
}

void DialogTemplate::SetFontSize(WORD pointSize) {
  m_pointSize = pointSize;
  m_fontSizeSet = true;
  UpdateFontStyle();
}

void DialogTemplate::SetFontFace(const Utf16Text& face) {
  m_face = face;
  m_fontFaceSet = true;
  UpdateFontStyle();
}

void DialogTemplate::AddItem(const DialogItem& item) {
  m_items.push_back(item);
  UpdateItemCount();
}

void DialogTemplate::ClearItems() {
  m_items.clear();
  UpdateItemCount();
}

void DialogTemplate::UpdateItemCount() {
  m_count = m_items.size() < kMaxItems ? static_cast<WORD>(m_items.size()) : static_cast<WORD>(kMaxItems);
}

datavect<BYTE> DialogTemplate::Build() const {
  uint32_t total = kHeaderSize + 2 + 2 + TextSize(m_title);
  if (HasFont()) total += 2 + TextSize(m_face);
  const uint32_t n = m_items.size() < kMaxItems ? static_cast<uint32_t>(m_items.size()) : kMaxItems;
  std::vector<datavect<BYTE>> items(n);
  std::vector<uint32_t> offsets(n);
  for (uint32_t i = 0; i < n; ++i) {
    // With an even total the remainder is 0 or 2, and adding it reaches a 4-byte boundary: 30
    // becomes 32.
    total += total % 4;
    offsets[i] = total;
    items[i] = m_items[i].Build();
    total += items[i].Size();
  }
  datavect<BYTE> bytes(total);
  if (bytes.af_) return bytes;
  BYTE* at = bytes.Data();
  // ApplyFontStyle again, so DS_SETFONT matches HasFont at build time.
  PutDword(at, ApplyFontStyle(m_style));
  PutDword(at + 4, m_exStyle);
  // The written count is n, capped like the items copied, rather than m_count.
  PutWord(at + 8, static_cast<WORD>(n));
  PutWord(at + 10, static_cast<WORD>(m_x));
  PutWord(at + 12, static_cast<WORD>(m_y));
  PutWord(at + 14, static_cast<WORD>(m_cx));
  PutWord(at + 16, static_cast<WORD>(m_cy));
  // The menu and class words stay 0.
  at = PutText(at + kHeaderSize + 4, m_title);
  if (HasFont()) {
    PutWord(at, m_pointSize);
    PutText(at + 2, m_face);
  }
  for (uint32_t i = 0; i < n; ++i)
    if (items[i].Size()) std::memcpy(bytes.Data() + offsets[i], items[i].data(), items[i].Size());
  return bytes;
}
