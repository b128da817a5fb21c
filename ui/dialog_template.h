// Dialog templates built in memory: the model of a dialog (style, size, title, font,
// controls) and its DLGTEMPLATE bytes for CreateDialogIndirectParamA and
// DialogBoxIndirectParamA. The bytes are written little-endian, word by word.
#pragma once

#include <vector>

#include "VoRarEzu/containers/datavect.h"
#include "VoRarEzu/text/text.h"
#include "win/win.h"

// One control of a template. The class and the title are each a string or an ordinal
// (0x0080 button, 0x0081 edit, 0x0082 static; an ordinal title names an icon).
class DialogItem {
 public:
  DialogItem() = default;
  DialogItem(const DialogItem&) = default;
  DialogItem& operator=(const DialogItem&) = default;
  virtual ~DialogItem() = default;

  void SetStyle(DWORD style) { m_style = style; }
  void SetExStyle(DWORD exStyle) { m_exStyle = exStyle; }
  void SetPosition(short x, short y) {
    m_x = x;
    m_y = y;
  }
  void SetSize(short cx, short cy) {
    m_cx = cx;
    m_cy = cy;
  }
  void SetId(WORD id) { m_id = id; }
  void SetClass(const Utf16Text& name);
  void SetClassOrdinal(WORD ordinal);
  void SetTitle(const Utf16Text& title);
  void SetTitleOrdinal(WORD ordinal);
  // The bytes the control gets with WM_CREATE; more than 0xFFFF of them are not written.
  datavect<BYTE>& CreationData() { return m_creationData; }

  WORD GetId() const { return m_id; }
  bool IsTitleOrdinal() const { return !m_titleIsString; }
  const Utf16Text& GetTitle() const { return m_title; }

  // The item's bytes, without the padding that aligns it in a template.
  datavect<BYTE> Build() const;

 private:
  bool m_classIsString = true;
  bool m_titleIsString = true;
  DWORD m_style = 0;
  DWORD m_exStyle = 0;
  short m_x = 0, m_y = 0, m_cx = 0, m_cy = 0;
  WORD m_id = 0;
  Utf16Text m_class;
  WORD m_classOrdinal = 0;
  Utf16Text m_title;
  WORD m_titleOrdinal = 0;
  datavect<BYTE> m_creationData;
};

// A dialog: no menu and the predefined dialog class always; DS_SETFONT in the style
// exactly when both the point size and the face are set.
class DialogTemplate {
 public:
  DialogTemplate() = default;
  DialogTemplate(const DialogTemplate&) = default;
  DialogTemplate& operator=(const DialogTemplate&) = default;
  virtual ~DialogTemplate() = default;

  void SetStyle(DWORD style) { m_style = ApplyFontStyle(style); }
  void SetExStyle(DWORD exStyle) { m_exStyle = exStyle; }
  void SetWidth(short cx) { m_cx = cx; }
  void SetHeight(short cy) { m_cy = cy; }
  void SetTitle(const Utf16Text& title) { m_title = title; }
  void SetFontSize(WORD pointSize);
  void SetFontFace(const Utf16Text& face);
  void SetFont(WORD pointSize, const Utf16Text& face) {
    SetFontSize(pointSize);
    SetFontFace(face);
  }
  bool HasFont() const { return m_fontSizeSet && m_fontFaceSet; }
  DWORD ApplyFontStyle(DWORD style) const { return HasFont() ? style | DS_SETFONT : style & ~DS_SETFONT; }
  void UpdateFontStyle() { m_style = ApplyFontStyle(m_style); }

  void AddItem(const DialogItem& item);
  void ClearItems();
  void UpdateItemCount();
  size_t ItemCount() const { return m_items.size(); }

  Utf16Text& TitleField() { return m_title; }
  DWORD GetStyle() const { return m_style; }
  DWORD GetExStyle() const { return m_exStyle; }

  // The DLGTEMPLATE bytes: header, no menu, the dialog class, title, font, then each
  // item on a 4-byte boundary; at most 0xFFFF items are written.
  datavect<BYTE> Build() const;

 private:
  bool m_fontSizeSet = false;
  bool m_fontFaceSet = false;
  DWORD m_style = 0;
  DWORD m_exStyle = 0;
  WORD m_count = 0;
  short m_x = 0, m_y = 0, m_cx = 0, m_cy = 0;
  Utf16Text m_title;
  WORD m_pointSize = 0;
  Utf16Text m_face;
  std::vector<DialogItem> m_items;
};
