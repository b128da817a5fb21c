// The template builder: exact bytes of its edge cases, its fields as python3's struct
// reads them by the published layout, and the dialog the layer makes of them.
#include "ui/dialog_template.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testing/hex.h"
#include "testing/judges.h"
#include "ui/template_bytes.h"
#include "winplat/testing.h"

namespace dialog_template_test {

namespace {

using winplat::testing::FreshMachine;

std::string HexOf(const datavect<BYTE>& bytes) { return qtest::Hex(bytes.data(), bytes.Size()); }

// Writes each word low byte first, the order the template words have in memory, so the hex reads
// the same as a byte template's.
std::string HexOf(const datavect<WORD>& words) {
  std::string bytes;
  for (uint32_t i = 0; i < words.Size(); ++i)
    bytes += {static_cast<char>(words[i] & 0xFF), static_cast<char>(words[i] >> 8)};
  return qtest::Hex(bytes);
}

DialogItem Item(WORD id, const char16_t* cls, const char16_t* title) {
  DialogItem item;
  item.SetId(id);
  item.SetClass(Utf16Text(cls));
  item.SetTitle(Utf16Text(title));
  return item;
}

TEST(DialogTemplateBytes, EdgeCasesGiveTheirExactBytes) {
  // 48 hex digits are 24 zero bytes: the 18-byte header (style, extended style, item count, x, y,
  // cx, cy) followed by the empty menu, class and title words.
  const std::string zeros24(48, '0');
  struct Case {
    const char* name;
    std::function<std::string()> build;
    std::string hex;
  } cases[] = {
      {"a default template", [] { return HexOf(DialogTemplate().Build()); }, zeros24},
      {"a point size alone writes no font",
       [] {
         DialogTemplate t;
         // Without a face nothing of the font is written, and the bytes stay those of the default
         // template.
         t.SetFontSize(8);
         return HexOf(t.Build());
       },
       zeros24},
      {"size and face: 0x40 and the font after the title",
       [] {
         // With a face as well, the style gains 0x40 (DS_SETFONT), and point size 8, "A" and a
         // terminator follow the empty title.
         DialogTemplate t;
         t.SetFontSize(8);
         t.SetFontFace(Utf16Text(u"A"));
         return HexOf(t.Build());
       },
       "40000000" + std::string(40, '0') +
           "0800"
           "4100"
           "0000"},
      {"a 3-unit title pads the first item to 32",
       [] {
         // The header, empty menu and empty class take 22 bytes and "abc" with its terminator 8
         // more. The item's style therefore sits at byte 32, after two bytes of padding; the
         // substring starts at byte 28.
         DialogTemplate t;
         t.SetTitle(Utf16Text(u"abc"));
         DialogItem item;
         item.SetStyle(0x11223344);
         t.AddItem(item);
         return HexOf(t.Build()).substr(56, 16);
       },
       "0000"
       "0000"
       "44332211"},
      {"a 4-unit title needs no padding",
       [] {
         // Here the terminator of "abcd" ends at byte 32, so the style follows it directly.
         DialogTemplate t;
         t.SetTitle(Utf16Text(u"abcd"));
         DialogItem item;
         item.SetStyle(0x11223344);
         t.AddItem(item);
         return HexOf(t.Build()).substr(56, 16);
       },
       "64000000"
       "44332211"},
      {"an ordinal class, then a string again",
       [] {
         DialogItem item;
         item.SetClassOrdinal(0x0080);
         // An item's class begins at byte 18, after style, extended style, x, y, cx, cy and id; an
         // ordinal is written as 0xFFFF, then the number.
         std::string hex = HexOf(item.Build()).substr(36, 8) + "/";
         item.SetClass(Utf16Text(u"B"));
         // Setting a string class again drops the ordinal. What follows is "B", its terminator, an
         // empty title and a zero creation-data size.
         return hex + HexOf(item.Build()).substr(36);
       },
       "ffff8000/"
       "42000000"
       "0000"
       "0000"},
      {"an ordinal title names an icon",
       [] {
         DialogItem item;
         // 130 is written as 0xFFFF, 0x0082 in the title's place.
         item.SetTitleOrdinal(130);
         return HexOf(item.Build()).substr(36);
       },
       "0000"
       "ffff8200"
       "0000"},
      {"the bare template has no DS_SETFONT",
       [] { return HexOf(BuildBareDialogTemplate(0x80C800C4, 0x10, 1, 2, 300, 200, 3)); },
       "8400c880"
       "10000000"
       "0300"
       "0100"
       "0200"
       "2c01"
       "c800"
       "0000"
       "0000"
       "0000"},
      {"the bare template from a rectangle",
       [] {
         // The rectangle gives cx = 110 − 10 = 100 and cy = 70 − 20 = 50; its left and top become
         // x and y, and the item count is 0.
         return HexOf(BuildBareDialogTemplate(0, 0, RECT{10, 20, 110, 70}));
       },
       "00000000"
       "00000000"
       "0000"
       "0a00"
       "1400"
       "6400"
       "3200"
       "000000000000"},
      {"a font given twice is replaced",
       [] {
         // A second font replaces the first in place: size 9 and "F" remain, with no trace of
         // "Long face" left in the bytes.
         datavect<BYTE> bytes = BuildBareDialogTemplate(0, 0, 0, 0, 0, 0, 0);
         SetDialogTemplateFont(bytes, 8, Utf16Text(u"Long face"));
         SetDialogTemplateFont(bytes, 9, Utf16Text(u"F"));
         return HexOf(bytes);
       },
       "40000000" + std::string(40, '0') +
           "0900"
           "4600"
           "0000"},
      {"a title after the font was set keeps the font behind it",
       [] {
         datavect<BYTE> bytes = BuildBareDialogTemplate(0, 0, 0, 0, 0, 0, 0);
         SetDialogTemplateFont(bytes, 8, Utf16Text(u"F"));
         // Titles set after the font push the font back. From byte 20 come the empty class, "Tt"
         // and its terminator, then size 8 and "F" with no padding between.
         SetDialogTemplateTitle(bytes, Utf16Text(u"T"));
         SetDialogTemplateTitle(bytes, Utf16Text(u"Tt"));
         return HexOf(bytes).substr(40);
       },
       "0000"
       "5400"
       "7400"
       "0000"
       "0800"
       "4600"
       "0000"},
      {"an appended item pads 26 bytes to 28",
       [] {
         // The title "T" grows the bare 24 bytes to 26, so the item begins at 28 after a zero pad
         // word. Its title "x" lands before the trailing zero creation-data size.
         datavect<BYTE> bytes = BuildBareDialogTemplate(0, 0, 0, 0, 0, 0, 1);
         SetDialogTemplateTitle(bytes, Utf16Text(u"T"));
         AppendDialogItem(bytes, 0x50000000, 0, 1, 2, 3, 4, Utf16Text(u"E"), 7);
         AppendItemTitle(bytes, Utf16Text(u"x"));
         return HexOf(bytes).substr(44);
       },
       "5400"
       "0000"
       "0000"
       "00000050"
       "00000000"
       "0100"
       "0200"
       "0300"
       "0400"
       "0700"
       "4500"
       "0000"
       "7800"
       "0000"
       "0000"},
      {"an appended item with an ordinal title",
       [] {
         // The empty title leaves the template at 24 bytes, already aligned, so the item starts
         // there and its class begins 18 bytes on, at 42.
         datavect<BYTE> bytes = BuildBareDialogTemplate(0, 0, 0, 0, 0, 0, 1);
         AppendDialogItem(bytes, 0, 0, 0, 0, 0, 0, Utf16Text(u""), 1);
         AppendItemTitleOrdinal(bytes, 0x82);
         return HexOf(bytes).substr(48 + 36);
       },
       "0000"
       "ffff8200"
       "0000"},
      {"one menu item",
       [] {
         // A single item with 0x80 closes the top level. The header words 1 and 4 and a zero help
         // id come before it, and its text "A" is padded to a 4-byte boundary.
         MenuExItem item;
         item.id = 100;
         item.resInfo = 0x80;
         item.text = Utf16Text(u"A");
         return HexOf(BuildMenuExTemplate({item}));
       },
       "0100"
       "0400"
       "0000"
       "0000"
       "0000"
       "0000"
       "0000"
       "0000"
       "6400"
       "0000"
       "8000"
       "4100"
       "0000"
       "0000"},
      {"two level ends in a row close the submenu with 0x81",
       [] {
         // Both level ends come in a row, so the popup's resInfo becomes 0x81 and the outer item's
         // 0x80 becomes 0. The popup carries helpId 7 after its padded text.
         MenuExItem popup, inner, outer;
         popup.resInfo = 0x01;
         popup.helpId = 7;
         popup.text = Utf16Text(u"P");
         inner.id = 2;
         inner.resInfo = 0x80;
         inner.text = Utf16Text(u"b");
         outer.id = 3;
         outer.resInfo = 0x80;
         outer.text = Utf16Text(u"c");
         return HexOf(BuildMenuExTemplate({popup, inner, outer}));
       },
       "0100"
       "0400"
       "00000000"
       "00000000"
       "00000000"
       "00000000"
       "8100"
       "5000"
       "0000"
       "0000"
       "07000000"
       "00000000"
       "00000000"
       "02000000"
       "8000"
       "6200"
       "0000"
       "0000"
       "00000000"
       "00000000"
       "03000000"
       "0000"
       "6300"
       "0000"
       "0000"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.build(), c.hex) << c.name;
}

TEST(DialogTemplateBytes, StyleFollowsTheFontAndTheCountTheItems) {
  DialogTemplate t;
  t.SetStyle(DS_SETFONT | WS_POPUP);
  // A DS_SETFONT passed without a font is dropped from the style. Once a font is set, the flag is
  // kept even when the style passed leaves it out.
  EXPECT_EQ(t.GetStyle(), static_cast<DWORD>(WS_POPUP));
  t.SetFont(8, Utf16Text(u"MS Shell Dlg"));
  t.SetStyle(WS_POPUP);
  EXPECT_EQ(t.GetStyle(), static_cast<DWORD>(WS_POPUP | DS_SETFONT));
  EXPECT_TRUE(t.HasFont());

  DialogTemplate many;
  DialogItem item;
  // At 65535 items the count word at byte 8 is 0xFFFF. A 65536th item is not written at all, so
  // the bytes keep their size.
  for (int i = 0; i < 0xFFFF; ++i) many.AddItem(item);
  const datavect<BYTE> at65535 = many.Build();
  EXPECT_EQ(HexOf(at65535).substr(16, 4), "ffff");
  many.AddItem(Item(9, u"Last", u"never written"));
  const datavect<BYTE> at65536 = many.Build();
  EXPECT_EQ(HexOf(at65536).substr(16, 4), "ffff");
  EXPECT_EQ(at65536.Size(), at65535.Size());

  // The copy holds its own items: adding to it leaves t empty, and clearing them makes the two
  // build the same bytes.
  DialogTemplate copy(t);
  copy.AddItem(item);
  EXPECT_EQ(t.ItemCount(), 0u);
  copy.ClearItems();
  EXPECT_EQ(HexOf(copy.Build()), HexOf(t.Build()));
}

// The judged template: title, font, ordinal and string classes and titles, creation
// data (too long: written as size 0).
DialogTemplate Judged() {
  DialogTemplate t;
  t.SetStyle(WS_POPUP | WS_CAPTION | DS_MODALFRAME);
  t.SetExStyle(WS_EX_APPWINDOW);
  t.SetWidth(200);
  t.SetHeight(100);
  t.SetTitle(Utf16Text(u"Judge"));
  t.SetFont(8, Utf16Text(u"MS Shell Dlg 2"));
  DialogItem ok = Item(IDOK, u"", u"&OK");
  ok.SetClassOrdinal(0x0080);
  ok.SetStyle(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON);
  ok.SetPosition(7, 80);
  ok.SetSize(50, 14);
  t.AddItem(ok);
  DialogItem icon;
  icon.SetId(254);
  icon.SetClassOrdinal(0x0082);
  icon.SetTitleOrdinal(32516);
  icon.SetStyle(WS_CHILD | WS_VISIBLE | SS_ICON);
  icon.SetPosition(7, 7);
  t.AddItem(icon);
  DialogItem edit = Item(1001, u"Edit", u"text");
  edit.SetStyle(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
  edit.SetExStyle(WS_EX_CLIENTEDGE);
  edit.SetPosition(40, 40);
  edit.SetSize(100, 12);
  const BYTE data[] = {1, 2, 3, 4};
  edit.CreationData().Assign(data, 4);
  t.AddItem(edit);
  DialogItem label = Item(1002, u"Static", u"Name:");
  label.SetStyle(WS_CHILD | WS_VISIBLE);
  label.SetPosition(7, 42);
  label.SetSize(30, 8);
  // 70000 bytes overflow the creation-data size word, so this item is written with size 0 and no
  // data, as the expected line's final "-" shows.
  label.CreationData().Resize(70000, 0xAB);
  t.AddItem(label);
  return t;
}

TEST(DialogTemplateBytes, PythonReadsEveryFieldByThePublishedLayout) {
  const std::string expected =
      "80c000c0|00040000|4|0,0,200,100|-|-|Judge|8,MS Shell Dlg 2;"
      "50010001,00000000,7,80,50,14,1,#128,&OK,-;"
      "50000003,00000000,7,7,0,0,254,#130,#32516,-;"
      "50810000,00000200,40,40,100,12,1001,Edit,text,01020304;"
      "50000000,00000000,7,42,30,8,1002,Static,Name:,-";
  // The header's fields are split by | and each item's by commas. Style 80c000c0 is the given
  // style with DS_SETFONT (0x40) added, the icon's size is 0, and "#" marks an ordinal.
  EXPECT_EQ(qtest::PythonLine("dlgtemplate_fields.py", HexOf(Judged().Build())), expected);
  // The byte functions' template reads the same way.
  datavect<BYTE> bytes = BuildBareDialogTemplate(WS_POPUP, 0, 1, 2, 30, 40, 1);
  SetDialogTemplateTitle(bytes, Utf16Text(u"Bare"));
  SetDialogTemplateFont(bytes, 9, Utf16Text(u"Tahoma"));
  AppendDialogItem(bytes, WS_CHILD, 0, 3, 4, 5, 6, Utf16Text(u"Button"), 12);
  AppendItemTitle(bytes, Utf16Text(u"Go"));
  EXPECT_EQ(qtest::PythonLine("dlgtemplate_fields.py", HexOf(bytes)),
            "80000040|00000000|1|1,2,30,40|-|-|Bare|9,Tahoma;40000000,00000000,3,4,5,6,12,Button,Go,-");
}

TEST(DialogTemplateBytes, TheLayerMakesTheDialogOfTheBytes) {
  FreshMachine machine;
  const datavect<BYTE> bytes = Judged().Build();
  // The layer builds the dialog straight from the bytes, with no owner and no dialog procedure.
  HWND dialog =
      CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  struct Case {
    int id;
    const char* cls;
    const char* text;
    RECT units;  // left, top, right, bottom in dialog units
  } cases[] = {{IDOK, "Button", "&OK", {7, 80, 57, 94}},
               {1001, "Edit", "text", {40, 40, 140, 52}},
               {1002, "Static", "Name:", {7, 42, 37, 50}}};
  for (const Case& c : cases) {
    HWND control = GetDlgItem(dialog, c.id);
    ASSERT_NE(control, nullptr) << c.id;
    char cls[32] = {}, text[32] = {};
    GetClassNameA(control, cls, sizeof cls);
    GetWindowTextA(control, text, sizeof text);
    EXPECT_STREQ(cls, c.cls);
    EXPECT_STREQ(text, c.text);
    RECT expected = c.units, placed{};
    // MapDialogRect turns the expected dialog units into pixels for this dialog's font. The placed
    // rectangle is moved from screen into dialog client coordinates before the comparison.
    MapDialogRect(dialog, &expected);
    GetWindowRect(control, &placed);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, expected.left) << c.id;
    EXPECT_EQ(placed.top, expected.top) << c.id;
    EXPECT_EQ(placed.right, expected.right) << c.id;
    EXPECT_EQ(placed.bottom, expected.bottom) << c.id;
  }
  // The icon control is only checked to exist.
  EXPECT_NE(GetDlgItem(dialog, 254), nullptr);
  char caption[16] = {};
  GetWindowTextA(dialog, caption, sizeof caption);
  EXPECT_STREQ(caption, "Judge");
  DestroyWindow(dialog);
}

}  // namespace

}  // namespace dialog_template_test
