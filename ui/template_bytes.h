// Serialised dialog and menu templates worked on as bytes: a bare template, its title
// and font replaced, controls appended, and extended menu templates.
#pragma once

#include <vector>

#include "VoRarEzu/containers/datavect.h"
#include "VoRarEzu/text/text.h"
#include "win/win.h"

// Little-endian writing into byte vectors, as every template field is laid out.
void PutWord(BYTE* at, WORD value);
void PutDword(BYTE* at, DWORD value);
// The units and a terminating zero; the end.
BYTE* PutText(BYTE* at, const Utf16Text& text);

// 24 bytes: the header (DS_SETFONT cleared from the style), no menu, the dialog class,
// an empty title.
datavect<BYTE> BuildBareDialogTemplate(DWORD style, DWORD exStyle, short x, short y, short cx, short cy,
                                       WORD itemCount);
datavect<BYTE> BuildBareDialogTemplate(DWORD style, DWORD exStyle, const RECT& rect);

// Replace the title of a template without items, or give it a font (DS_SETFONT set,
// a font it had replaced). Nothing behind the title is realigned.
void SetDialogTemplateTitle(datavect<BYTE>& bytes, const Utf16Text& title);
void SetDialogTemplateFont(datavect<BYTE>& bytes, WORD pointSize, const Utf16Text& face);

// A control's header and class at the next 4-byte boundary, then a zero word that the
// title calls below push back to be the creation-data size. The item count is the
// caller's.
void AppendDialogItem(datavect<BYTE>& bytes, DWORD style, DWORD exStyle, short x, short y, short cx, short cy,
                      const Utf16Text& className, WORD id);
void AppendItemTitle(datavect<BYTE>& bytes, const Utf16Text& title);
void AppendItemTitleOrdinal(datavect<BYTE>& bytes, WORD ordinal);

// One entry of an extended menu template; resInfo 0x01 opens a submenu, 0x80 ends a level.
struct MenuExItem {
  DWORD helpId = 0;
  DWORD type = 0;
  DWORD state = 0;
  DWORD id = 0;
  WORD resInfo = 0;
  Utf16Text text;
};

// The MENUEX_TEMPLATE_HEADER and items as words. Two level ends in a row make the
// second 0 and the submenu item they close 0x81.
datavect<WORD> BuildMenuExTemplate(std::vector<MenuExItem> items);
