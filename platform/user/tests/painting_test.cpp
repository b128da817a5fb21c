// Painting as a screen shows it: a control repainted over older drawing, a child that
// moves away from its parent's area, buttons changing font and focus, the editable
// combo box drawn as one control.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ui_test_support.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace painting_test {

namespace {

using uitest::Template;
using winplat::testing::FreshMachine;

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;

// The entries of a kind that show in the client area.
std::vector<winplat::DrawEntry> Showing(HWND window, winplat::DrawKind kind) {
  // Keeps only entries of the asked kind that were drawn inside the client area, not in the
  // non-client frame, and whose shown rectangle meets the client rectangle. Drawing that ends up
  // wholly outside the client area therefore never counts as showing.
  RECT client{};
  GetClientRect(window, &client);
  std::vector<winplat::DrawEntry> found;
  for (const winplat::DrawEntry& e : winplat::Ui().DrawLog(window))
    if (e.kind == kind && !e.nonClient && winplat::RectsMeet(e.shown, client)) found.push_back(e);
  return found;
}

// The texts a window shows, with their boldness.
std::vector<std::string> ShownTexts(HWND window) {
  std::vector<std::string> texts;
  for (const winplat::DrawEntry& e : Showing(window, winplat::DrawKind::Text))
    texts.push_back((e.bold ? "bold " : "") + e.text);
  return texts;
}

size_t FocusFrames(HWND window) { return Showing(window, winplat::DrawKind::FocusFrame).size(); }

HFONT BoldDialogFont() {
  LOGFONTA font{};
  // A negative lfHeight asks for a character height of 11 rather than a cell height. The caller
  // owns the returned font and must delete it.
  font.lfHeight = -11;
  font.lfWeight = FW_BOLD;
  std::strcpy(font.lfFaceName, "MS Shell Dlg");
  return CreateFontIndirectA(&font);
}

TEST(Painting, ALabelShrunkToAShorterTextShowsOnlyThatText) {
  FreshMachine machine;
  Template t(kDialogStyle, 200, 60, "Settings");
  t.Item("Static", "Bindings", WS_VISIBLE, 5, 5, 150, 10, 30);
  HWND dialog = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, uitest::TestDialogProc, 0);
  HWND label = GetDlgItem(dialog, 30);
  // Pumping runs the first paint, so the draw log holds the label's text before the baseline
  // check.
  winplat::Ui().PumpUntilIdle();
  ASSERT_EQ(ShownTexts(label), std::vector<std::string>{"Bindings"});
  // As a page title is set: the label takes the new text's extent, then the text.
  SIZE extent{};
  // Measures "Logging" (7 characters) with the label's own font selected, because the extent
  // depends on that font. The previous object is put back before the DC is released.
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)));
  GetTextExtentPoint32A(dc, "Logging", 7, &extent);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  // Resizes only, keeping position and z order. The size change comes before the text change, as
  // the comment above sets out, so the check covers text left behind from the wider "Bindings".
  SetWindowPos(label, nullptr, 0, 0, extent.cx, extent.cy, SWP_NOMOVE | SWP_NOZORDER);
  SetWindowTextA(label, "Logging");
  winplat::Ui().PumpUntilIdle();
  EXPECT_EQ(ShownTexts(label), std::vector<std::string>{"Logging"}) << "not \"Logging\" over \"Bindings\"";
  DestroyWindow(dialog);
}

// Every case gets a fresh parent with a 60x20 child at (10,10), so the child covers the parent's
// {10,10,70,30}. Worked cases: shrinking to 30 wide uncovers {40,10,70,30}; moving down to y=20
// uncovers the strip {10,10,70,20}; growing uncovers nothing, so no update rectangle; MoveWindow
// with FALSE asks for no redraw, so also none.
TEST(Painting, AChildLeavingPartOfItsParentMakesTheParentRepaintThatPart) {
  FreshMachine machine;
  struct Case {
    const char* what;
    std::function<void(HWND)> act;
    RECT update;  // the parent's update rectangle after it; empty: none
  } cases[] = {
      {"moved away",
       [](HWND c) { SetWindowPos(c, nullptr, 100, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER); },
       {10, 10, 70, 30}},
      {"moved in part", [](HWND c) { MoveWindow(c, 10, 20, 60, 20, TRUE); }, {10, 10, 70, 20}},
      {"shrunk", [](HWND c) { SetWindowPos(c, nullptr, 0, 0, 30, 20, SWP_NOMOVE | SWP_NOZORDER); }, {40, 10, 70, 30}},
      {"grown", [](HWND c) { SetWindowPos(c, nullptr, 0, 0, 90, 20, SWP_NOMOVE | SWP_NOZORDER); }, {0, 0, 0, 0}},
      {"hidden", [](HWND c) { ShowWindow(c, SW_HIDE); }, {10, 10, 70, 30}},
      {"destroyed", [](HWND c) { DestroyWindow(c); }, {10, 10, 70, 30}},
      {"moved without redrawing", [](HWND c) { MoveWindow(c, 100, 10, 60, 20, FALSE); }, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    HWND parent = uitest::MakeTopLevel("parent");
    HWND child =
        CreateWindowExA(0, "Static", "child", WS_CHILD | WS_VISIBLE, 10, 10, 60, 20, parent, nullptr, nullptr, nullptr);
    // Validates the parent first, so the ASSERT confirms a clean start and any later update
    // rectangle comes from the action alone.
    UpdateWindow(parent);
    RECT update{};
    ASSERT_FALSE(GetUpdateRect(parent, &update, FALSE)) << c.what;
    c.act(child);
    // When there is no update region, GetUpdateRect empties the rectangle, which matches the
    // all-zero expectation.
    GetUpdateRect(parent, &update, FALSE);
    EXPECT_EQ(std::vector<LONG>({update.left, update.top, update.right, update.bottom}),
              std::vector<LONG>({c.update.left, c.update.top, c.update.right, c.update.bottom}))
        << c.what;
    DestroyWindow(parent);
  }
}

TEST(Painting, ButtonsEraseWhatTheyDrewBeforeAndTheirFocusFrames) {
  FreshMachine machine;
  // Texts wider than their controls, as the installers' licence box has.
  Template t(kDialogStyle, 200, 100, "Buttons");
  t.Item("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 5, 5, 60, 12, 10)
      .Item("Button", "I accept the terms of the licence agreement", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 5, 25,
            80, 10, 11)
      .Item("Button", "Install new named site here", WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, 5, 40, 60, 10, 12)
      .Item("Button", "Install the whole package", WS_VISIBLE | WS_TABSTOP, 5, 55, 50, 14, 13);
  HWND dialog = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, uitest::TestDialogProc, 0);
  HFONT bold = BoldDialogFont();
  // 11, 12 and 13 are the check box, the radio button and the push button. Edit 10 exists only to
  // take the focus away again.
  for (int id : {11, 12, 13}) {
    HWND button = GetDlgItem(dialog, id);
    char text[64] = {};
    GetWindowTextA(button, text, sizeof text);
    winplat::Ui().PumpUntilIdle();
    ASSERT_EQ(ShownTexts(button), std::vector<std::string>{text}) << id;
    // TRUE in lParam asks the button to redraw at once with the bold font.
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(bold), TRUE);
    winplat::Ui().PumpUntilIdle();
    EXPECT_EQ(ShownTexts(button), std::vector<std::string>{std::string("bold ") + text})
        << id << ": the regular text is gone under the bold one";
    SetFocus(button);
    winplat::Ui().PumpUntilIdle();
    EXPECT_EQ(FocusFrames(button), 1u) << id;
    SetFocus(GetDlgItem(dialog, 10));
    winplat::Ui().PumpUntilIdle();
    EXPECT_EQ(FocusFrames(button), 0u) << id << ": no focus frame once the focus left";
  }
  DestroyWindow(dialog);
  // The font is deleted only after the dialog is destroyed, since the buttons hold it until then.
  DeleteObject(bold);
}

TEST(Painting, AnEditableComboIsOneControlWithoutScrollBarsOfItsOwn) {
  FreshMachine machine;
  // Both drop-down kinds are given WS_VSCROLL, and each must still come out as one control without
  // a scroll bar of its own.
  for (DWORD kind : {static_cast<DWORD>(CBS_DROPDOWN), static_cast<DWORD>(CBS_DROPDOWNLIST)}) {
    Template t(kDialogStyle, 200, 60, "Combo");
    t.Item("ComboBox", "", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | kind | CBS_AUTOHSCROLL, 5, 5, 80, 60, 50);
    HWND dialog = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, uitest::TestDialogProc, 0);
    HWND combo = GetDlgItem(dialog, 50);
    RECT window{}, client{};
    GetWindowRect(combo, &window);
    GetClientRect(combo, &client);
    // The client rectangle starts at 0, so its right edge is the client width. A width equal to
    // the window width leaves no room for a scroll bar.
    EXPECT_EQ(client.right, window.right - window.left) << kind << ": no scroll bar beside the drop button";
    // A point 3 pixels inside the top-right corner, in screen coordinates, where a scroll bar
    // would sit, must hit the client area.
    EXPECT_EQ(SendMessageA(combo, WM_NCHITTEST, 0, MAKELPARAM(window.right - 3, window.top + 3)), HTCLIENT) << kind;
    size_t edges = 0;
    RECT arrow{};
    for (const winplat::DrawEntry& e : winplat::Ui().DrawLog(combo)) {
      if (e.kind == winplat::DrawKind::Edge) ++edges;
      if (e.kind == winplat::DrawKind::Mark && e.style == winplat::kMarkDropArrow) arrow = e.rect;
    }
    EXPECT_EQ(edges, 1u) << kind << ": the sunken frame alone";
    EXPECT_EQ(arrow.right, client.right - 2) << kind << ": the drop button ends the control";
    DestroyWindow(dialog);
  }
}

}  // namespace

}  // namespace painting_test
