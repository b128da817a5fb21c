#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui_test_support.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace edit_combo_test {

namespace {

using uitest::Template;
using winplat::testing::FreshMachine;

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;

std::vector<std::string> g_notes;

std::string Code(WORD code) {
  switch (code) {
    case EN_UPDATE:
      return "EN_UPDATE";
    case EN_CHANGE:
      return "EN_CHANGE";
    case EN_MAXTEXT:
      return "EN_MAXTEXT";
    case EN_SETFOCUS:
      return "EN_SETFOCUS";
    case EN_KILLFOCUS:
      return "EN_KILLFOCUS";
    default:
      return std::to_string(code);
  }
}

HWND Dialog(const Template& t) {
  uitest::SetDialogFunction([](HWND, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    if (m == WM_COMMAND) g_notes.push_back(std::to_string(LOWORD(w)) + " " + Code(HIWORD(w)));
    return FALSE;
  });
  return CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, uitest::TestDialogProc, 0);
}

TEST(Edits, ChangesNotifyAsTheirPartsExpect) {
  FreshMachine machine;
  Template t(kDialogStyle, 200, 100, "edits");
  t.Item("Edit", "", WS_VISIBLE | WS_TABSTOP, 5, 5, 80, 12, 10)
      .Item("Edit", "", WS_VISIBLE | WS_TABSTOP | ES_MULTILINE, 5, 20, 80, 40, 11);
  HWND dialog = Dialog(t);
  HWND single = GetDlgItem(dialog, 10), multi = GetDlgItem(dialog, 11);
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> notes;
  } cases[] = {
      {"WM_SETTEXT, single line", [&] { SetWindowTextA(single, "one"); }, {"10 EN_UPDATE", "10 EN_CHANGE"}},
      {"WM_SETTEXT, multi-line", [&] { SetWindowTextA(multi, "one"); }, {}},
      {"typing",
       [&] {
         SetFocus(single);
         SendMessageA(single, EM_SETSEL, 3, 3);
         g_notes.clear();
         winplat::Ui().Type("ab");
       },
       {"10 EN_UPDATE", "10 EN_CHANGE", "10 EN_UPDATE", "10 EN_CHANGE"}},
      {"typing, multi-line",
       [&] {
         SetFocus(multi);
         g_notes.clear();
         winplat::Ui().Type("x");
       },
       {"11 EN_UPDATE", "11 EN_CHANGE"}},
  };
  for (const Case& c : cases) {
    g_notes.clear();
    c.act();
    EXPECT_EQ(g_notes, c.notes) << c.what;
  }
  EXPECT_EQ(winplat::Ui().Text(single), "oneab");
  EXPECT_EQ(winplat::Ui().Text(multi), "xone");
  uitest::SetDialogFunction(nullptr);
}

TEST(Edits, KeysSelectionLimitsAndUndo) {
  FreshMachine machine;
  Template t(kDialogStyle, 200, 100, "keys");
  t.Item("Edit", "abcd", WS_VISIBLE | WS_TABSTOP, 5, 5, 80, 12, 10);
  HWND dialog = Dialog(t);
  HWND edit = GetDlgItem(dialog, 10);
  SetFocus(edit);
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string text;
  } cases[] = {
      {"a selection is replaced",
       [&] {
         SendMessageA(edit, EM_SETSEL, 1, 3);
         winplat::Ui().Type("X");
       },
       "aXd"},
      {"undo", [&] { EXPECT_TRUE(SendMessageA(edit, EM_UNDO, 0, 0)); }, "abcd"},
      {"Home, Shift+Right, Delete",
       [&] {
         winplat::Ui().Press(VK_HOME);
         winplat::Ui().Press(VK_RIGHT, winplat::kShift);
         winplat::Ui().Press(VK_DELETE);
       },
       "bcd"},
      {"End and Backspace",
       [&] {
         winplat::Ui().Press(VK_END);
         winplat::Ui().Press(VK_BACK);
       },
       "bc"},
      {"the limit",
       [&] {
         SendMessageA(edit, EM_LIMITTEXT, 4, 0);
         g_notes.clear();
         winplat::Ui().Type("xyz");
         EXPECT_EQ(g_notes.back(), "10 EN_MAXTEXT");
       },
       "bcxy"},
      {"read-only",
       [&] {
         SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
         winplat::Ui().Type("q");
         SendMessageA(edit, EM_SETREADONLY, FALSE, 0);
       },
       "bcxy"},
      {"EM_REPLACESEL",
       [&] {
         SendMessageA(edit, EM_SETSEL, 0, -1);
         SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("12"));
       },
       "12"},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(winplat::Ui().Text(edit), c.text) << c.what;
  }
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 2u);
  TEXTMETRICA metrics{};
  HDC dc = GetDC(edit);
  SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(edit, WM_GETFONT, 0, 0)));
  GetTextMetricsA(dc, &metrics);
  ReleaseDC(edit, dc);
  EXPECT_EQ(LOWORD(SendMessageA(edit, EM_POSFROMCHAR, 2, 0)), 1 + 2 * metrics.tmAveCharWidth);
  EXPECT_EQ(SendMessageA(edit, EM_POSFROMCHAR, 3, 0), -1);
  uitest::SetDialogFunction(nullptr);
}

TEST(Edits, NumbersOnlyBeepsAtOtherCharactersAlsoWhenSetLater) {
  FreshMachine machine;
  Template t(kDialogStyle, 200, 100, "numbers");
  t.Item("Edit", "", WS_VISIBLE | WS_TABSTOP | ES_NUMBER, 5, 5, 80, 12, 10)
      .Item("Edit", "", WS_VISIBLE | WS_TABSTOP, 5, 20, 80, 12, 11);
  HWND dialog = Dialog(t);
  HWND later = GetDlgItem(dialog, 11);
  SetWindowLongA(later, GWL_STYLE, GetWindowLongA(later, GWL_STYLE) | ES_NUMBER);
  for (int id : {10, 11}) {
    SetFocus(GetDlgItem(dialog, id));
    winplat::Transcript().Clear();
    winplat::Ui().Type("1a2.");
    EXPECT_EQ(winplat::Ui().Text(GetDlgItem(dialog, id)), "12") << id;
    EXPECT_EQ(winplat::Transcript().Texts("MessageBeep").size(), 2u) << id;
  }
  uitest::SetDialogFunction(nullptr);
}

TEST(Edits, ADoubleByteCharacterArrivesAsItsTwoBytes) {
  FreshMachine machine;
  machine.SetCodePages(932);
  Template t(kDialogStyle, 200, 100, "ime");
  t.Item("Edit", "", WS_VISIBLE | WS_TABSTOP, 5, 5, 80, 12, 10);
  HWND edit = GetDlgItem(Dialog(t), 10);
  SendMessageA(edit, WM_IME_CHAR, 'a', 1);
  SendMessageA(edit, WM_IME_CHAR, 0x82A0, 1);
  EXPECT_EQ(winplat::Ui().Text(edit), "a\x82\xA0");
  uitest::SetDialogFunction(nullptr);
}

std::vector<std::string> g_combo;

HWND ComboDialog(DWORD kind) {
  uitest::SetDialogFunction([](HWND, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    if (m == WM_COMMAND && LOWORD(w) == 50) g_combo.push_back(std::to_string(HIWORD(w)));
    return FALSE;
  });
  Template t(kDialogStyle, 200, 100, "combo");
  t.Item("ComboBox", "", WS_VISIBLE | WS_TABSTOP | kind, 5, 5, 100, 80, 50);
  return CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, uitest::TestDialogProc, 0);
}

TEST(ComboBoxes, ADropDownListSelectsAndNotifies) {
  FreshMachine machine;
  HWND dialog = ComboDialog(CBS_DROPDOWNLIST);
  HWND combo = GetDlgItem(dialog, 50);
  for (const char* item : {"Alpha", "beta", "Gamma"})
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(GetWindow(combo, GW_CHILD), nullptr);
  struct Case {
    const char* what;
    std::function<LRESULT()> act;
    LRESULT result;
    int selected;
    std::vector<std::string> notes;
  } cases[] = {
      {"CB_SETCURSEL", [&] { return SendMessageA(combo, CB_SETCURSEL, 1, 0); }, 1, 1, {}},
      {"CB_SELECTSTRING by a prefix in any case",
       [&] { return SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("gam")); },
       2,
       2,
       {}},
      {"CB_SELECTSTRING without a match",
       [&] { return SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("x")); },
       CB_ERR,
       2,
       {}},
      {"Up",
       [&] {
         SetFocus(combo);
         g_combo.clear();
         winplat::Ui().Press(VK_UP);
         return 0;
       },
       0,
       1,
       {std::to_string(CBN_SELCHANGE)}},
      {"a typed letter",
       [&] {
         winplat::Ui().Type("a");
         return 0;
       },
       0,
       0,
       {std::to_string(CBN_SELCHANGE)}},
      {"a pick from the dropped list",
       [&] {
         SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
         COMBOBOXINFO info{};
         info.cbSize = sizeof info;
         GetComboBoxInfo(combo, &info);
         RECT item{};
         SendMessageA(info.hwndList, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
         winplat::Ui().Click(info.hwndList, item.left + 3, item.top + 3);
         return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0);
       },
       FALSE,
       2,
       {std::to_string(CBN_DROPDOWN), std::to_string(CBN_CLOSEUP), std::to_string(CBN_SELCHANGE)}},
  };
  for (const Case& c : cases) {
    g_combo.clear();
    EXPECT_EQ(c.act(), c.result) << c.what;
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), c.selected) << c.what;
    EXPECT_EQ(g_combo, c.notes) << c.what;
  }
  EXPECT_EQ(winplat::Ui().Text(combo), "Gamma");
  EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("BETA")), 1);
  EXPECT_EQ(SendMessageA(combo, CB_DELETESTRING, 0, 0), 2);
  EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 5, 0), CB_ERR);
  uitest::SetDialogFunction(nullptr);
}

TEST(ComboBoxes, AnEditableComboHasItsEditAsFirstChild) {
  FreshMachine machine;
  HWND dialog = ComboDialog(CBS_DROPDOWN);
  HWND combo = GetDlgItem(dialog, 50);
  HWND edit = GetWindow(combo, GW_CHILD);
  char name[16] = {};
  GetClassNameA(edit, name, sizeof name);
  EXPECT_STREQ(name, "Edit");
  COMBOBOXINFO info{};
  info.cbSize = 52;
  EXPECT_FALSE(GetComboBoxInfo(combo, &info)) << "only the structure's own size";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  EXPECT_EQ(info.hwndItem, edit);
  EXPECT_EQ(info.hwndCombo, combo);
  char listName[16] = {};
  GetClassNameA(info.hwndList, listName, sizeof listName);
  EXPECT_STREQ(listName, "ComboLBox");
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("C:\\Data"));
  SetFocus(nullptr);
  g_combo.clear();
  SetFocus(combo);
  EXPECT_EQ(GetFocus(), edit);
  winplat::Ui().Type("C:");
  EXPECT_EQ(g_combo, (std::vector<std::string>{std::to_string(CBN_SETFOCUS), std::to_string(CBN_EDITUPDATE),
                                               std::to_string(CBN_EDITCHANGE), std::to_string(CBN_EDITUPDATE),
                                               std::to_string(CBN_EDITCHANGE)}));
  EXPECT_EQ(winplat::Ui().Text(combo), "C:");
  SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  DWORD start = 9, end = 9;
  SendMessageA(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 2u);
  EXPECT_EQ(SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("c:\\d")), 0);
  EXPECT_EQ(winplat::Ui().Text(combo), "C:\\Data");
  uitest::SetDialogFunction(nullptr);
}

// Items added with SendMessageW keep UTF-16 whole: the ANSI messages see them in the
// code page, the wide ones whole, and a pick puts the whole item into the edit.
TEST(ComboBoxes, WideItemsStayWholeThroughAPick) {
  FreshMachine machine;
  HWND dialog = ComboDialog(CBS_DROPDOWN);
  HWND combo = GetDlgItem(dialog, 50);
  const WString group = u"\u0413\u0440\u0443\u043F\u043F\u0430";
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Alpha"));
  EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(group.c_str())), 1);
  EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 1, 0), 6) << "one code page byte each";
  WString text(8, u'\0');
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text.data())), 6);
  EXPECT_EQ(text.substr(0, 6), group);
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text.data())), 5);
  EXPECT_EQ(WString(text.c_str()), u"Alpha") << "an ANSI item reads wide";
  const WString lower = u"\u0433\u0440\u0443";
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(lower.c_str())), 1);
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(lower.c_str())),
            CB_ERR);
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  RECT item{};
  SendMessageA(info.hwndList, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  winplat::Ui().Click(info.hwndList, item.left + 3, item.top + 3);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  WString shown(8, u'\0');
  shown.resize(static_cast<size_t>(GetWindowTextW(combo, shown.data(), 8)));
  EXPECT_EQ(shown, group);
  uitest::SetDialogFunction(nullptr);
}

}  // namespace

}  // namespace edit_combo_test
