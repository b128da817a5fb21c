// The message box run whole inside its modal loop: buttons and their rules, Esc and
// the close box, Help, icons and beeps, style bits, the size it takes for its text,
// and a rich-edit library that does not load.
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/child_case.h"
#include "ui/window_geometry.h"
#include "ui/window_metrics.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"
#include "winplat/ui.h"
#include "zizer/dll_loader.h"

namespace message_box_test {

namespace {

using winplat::ModalContext;
using winplat::Ui;
using winplat::testing::FreshMachine;

// Collects every HELPINFO the owner receives. A function-local static lets the plain window
// procedure reach it, and SetUp clears it so each test starts with none.
std::vector<HELPINFO>& Helps() {
  static std::vector<HELPINFO> helps;
  return helps;
}

// Copies the HELPINFO by value because the test reads it after the box has ended. Every message,
// WM_HELP included, still goes on to DefWindowProcA.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELP) Helps().push_back(*reinterpret_cast<const HELPINFO*>(lParam));
  return DefWindowProcA(window, message, wParam, lParam);
}

// What a box showed when it first went idle.
struct Seen {
  std::vector<std::string> buttons;  // captions, left to right
  // Control ids, in the same order as the captions.
  std::vector<int> ids;
  int defaultId = 0;  // the button with BS_DEFPUSHBUTTON
  // Id of the control that has the focus, or 0 when no window has it.
  int focusId = 0;
  // Whether Close in the system menu is enabled, which the tests tie to the box having a cancel
  // route.
  bool closeEnabled = false;
  LONG style = 0;
  LONG exStyle = 0;
  // The icon control, or null when the box shows none.
  HWND icon = nullptr;
  LONG iconWidth = 0;
  RECT text{};    // in the box's client coordinates
  RECT row{};     // around the buttons
  SIZE client{};  // of the box
  RECT box{};     // on the screen
  // 7, 10 and 8 horizontal dialog units in pixels, converted against the box itself, so the layout
  // checks need no fixed pixel sizes.
  int x7 = 0;
  int x10 = 0;
  int x8 = 0;
};

// Walks the box's children in z order and keeps only those of class Button; the text and the icon
// are found afterwards by their ids.
Seen Look(HWND box) {
  Seen s;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[32] = {};
    GetClassNameA(c, cls, sizeof cls);
    if (std::string(cls) != "Button") continue;
    s.buttons.push_back(Ui().Text(c));
    s.ids.push_back(GetDlgCtrlID(c));
    // If several buttons carry the bit, the last one in child order wins.
    if (GetWindowLongA(c, GWL_STYLE) & BS_DEFPUSHBUTTON) s.defaultId = GetDlgCtrlID(c);
    RECT r = Ui().Rect(c);
    RectScreenToClient(box, r);
    // The row takes its top, bottom and left from the first button and its right from each later
    // one. With the buttons on one line, left to right, it spans them all.
    if (s.ids.size() == 1) s.row = r;
    s.row.right = r.right;
  }
  s.focusId = Ui().Focus() ? GetDlgCtrlID(Ui().Focus()) : 0;
  s.closeEnabled = IsSystemCloseEnabled(box);
  s.style = GetWindowLongA(box, GWL_STYLE);
  s.exStyle = GetWindowLongA(box, GWL_EXSTYLE);
  s.icon = GetDlgItem(box, MessageBoxDialog::kIconId);
  if (s.icon) s.iconWidth = Ui().Rect(s.icon).right - Ui().Rect(s.icon).left;
  // Converted to client coordinates so it compares with the client size and the margins.
  s.text = Ui().Rect(GetDlgItem(box, MessageBoxDialog::kTextId));
  RectScreenToClient(box, s.text);
  GetClientSize(box, s.client);
  s.box = Ui().Rect(box);
  s.x7 = DialogXToPixels(box, 7);
  s.x10 = DialogXToPixels(box, 10);
  s.x8 = DialogXToPixels(box, 8);
  return s;
}

// m_machine is built with the fixture, before SetUp, so the owner class and window belong to a
// fresh machine in each test. The owner is visible and uses OwnerProc to catch WM_HELP.
class MessageBox : public ::testing::Test {
 protected:
  void SetUp() override {
    Helps().clear();
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = OwnerProc;
    cls.lpszClassName = "BoxOwner";
    ASSERT_NE(RegisterClassExA(&cls), 0);
    m_owner = CreateWindowExA(0, "BoxOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // The idle hook is cleared before the owner goes, so no callback capturing a finished test's
    // state stays installed.
    Ui().OnIdle(nullptr);
    DestroyWindow(m_owner);
  }

  // Runs a box; `act` is called at each idle time of its loop (1 the first) with what
  // the box showed first, and ends it or not. After 10 idle calls the box is ended
  // with -2.
  int Run(const std::u16string& text, UINT flags, std::function<void(HWND, unsigned, const Seen&)> act,
          const std::u16string& caption = u"Note") {
    // The hook captures act and this by reference; both live until ShowMessageBox returns, and the
    // hook is removed just after that.
    Ui().OnIdle([&](ModalContext& m) {
      // Idle times with no box window yet are skipped.
      if (!m.window) return;
      // Taken at the first idle, before act runs, so m_seen shows the box as it opened.
      if (m.idleCalls == 1) m_seen = Look(m.window);
      // A test whose act never ends the box still returns: call 11 ends it with -2 before act sees
      // it, and the test's expectations then fail.
      if (m.idleCalls > 10) {
        EndDialog(m.window, -2);
        return;
      }
      act(m.window, m.idleCalls, m_seen);
    });
    // Runs the modal loop and returns the id the box ended with.
    const int result = ShowMessageBox(m_owner, Utf16Text(text.c_str()), Utf16Text(caption.c_str()), flags);
    Ui().OnIdle(nullptr);
    return result;
  }

  FreshMachine m_machine;
  HWND m_owner = nullptr;
  // Overwritten by each Run, so tests copy it when they compare two boxes.
  Seen m_seen;
};

TEST_F(MessageBox, ButtonsDefaultsAndTheCancelRule) {
  // Each case runs twice, once with Esc and once with the close box. With a cancel route the box
  // ends at once with IDCANCEL, even for a lone Ok. Without one it stays, and the second idle
  // clicks the default: for MB_YESNO | MB_DEFBUTTON2 the click on No returns IDNO. MB_DEFBUTTON4
  // with three buttons falls back to the first, and the values 7 and 15 give a lone Ok.
  struct Case {
    UINT flags;
    std::vector<std::string> buttons;
    int defaultId;
    bool cancel;
  } cases[] = {
      {MB_OK, {"Ok"}, IDOK, true},
      {MB_OKCANCEL | MB_DEFBUTTON2, {"Ok", "Cancel"}, IDCANCEL, true},
      {MB_ABORTRETRYIGNORE, {"&Abort", "&Retry", "&Ignore"}, IDABORT, false},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, {"&Yes", "&No", "Cancel"}, IDCANCEL, true},
      {MB_YESNOCANCEL | MB_DEFBUTTON4, {"&Yes", "&No", "Cancel"}, IDYES, true},
      {MB_YESNO | MB_DEFBUTTON2, {"&Yes", "&No"}, IDNO, false},
      {MB_RETRYCANCEL, {"&Retry", "Cancel"}, IDRETRY, true},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, {"Cancel", "&Try Again", "&Continue"}, IDCONTINUE, true},
      {MB_OK | MB_HELP | MB_DEFBUTTON2, {"Ok", "Help"}, IDHELP, true},
      {MB_YESNO | MB_HELP | MB_DEFBUTTON1, {"&Yes", "&No", "Help"}, IDYES, false},
      {7, {"Ok"}, IDOK, true},
      {15, {"Ok"}, IDOK, true},
  };
  for (const Case& c : cases) {
    for (bool escape : {true, false}) {
      SCOPED_TRACE("flags " + std::to_string(c.flags) + (escape ? " Esc" : " close box"));
      // Esc or the close box first; when the box stays, its default button.
      const int result = Run(u"Proceed?", c.flags, [&](HWND box, unsigned call, const Seen& seen) {
        if (call == 1) {
          if (escape)
            Ui().Press(VK_ESCAPE);
          else
            SendMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else {
          // Reached only when the first idle left the box open.
          Ui().Click(GetDlgItem(box, seen.defaultId));
        }
      });
      EXPECT_EQ(m_seen.buttons, c.buttons);
      EXPECT_EQ(m_seen.defaultId, c.defaultId);
      EXPECT_EQ(m_seen.focusId, c.defaultId);
      EXPECT_EQ(m_seen.closeEnabled, c.cancel);
      EXPECT_EQ(result, c.cancel ? IDCANCEL : c.defaultId);
    }
  }
}

// Each button ends the box with its own control id.
TEST_F(MessageBox, ButtonsEndTheBoxWithTheirIds) {
  for (int id : {IDYES, IDNO, IDCANCEL}) {
    const int result =
        Run(u"Save?", MB_YESNOCANCEL, [&](HWND box, unsigned, const Seen&) { Ui().Click(GetDlgItem(box, id)); });
    EXPECT_EQ(result, id);
  }
  // Alt and a mnemonic press the button.
  EXPECT_EQ(Run(u"Save?", MB_YESNO, [](HWND, unsigned, const Seen&) { Ui().Alt('n'); }), IDNO);
}

// Help sends WM_HELP to the owner and the box stays open, so the second idle has to click Ok.
// Exactly one HELPINFO arrives, naming the Help button by its id and its handle.
TEST_F(MessageBox, HelpTellsTheOwnerAndLeavesTheBoxOpen) {
  HWND help = nullptr;
  const int result = Run(u"Read the help", MB_OK | MB_HELP, [&](HWND box, unsigned call, const Seen&) {
    if (call == 1) {
      help = GetDlgItem(box, IDHELP);
      Ui().Click(help);
    } else {
      Ui().Click(GetDlgItem(box, IDOK));
    }
  });
  EXPECT_EQ(result, IDOK);
  ASSERT_EQ(Helps().size(), 1u);
  EXPECT_EQ(Helps()[0].cbSize, sizeof(HELPINFO));
  EXPECT_EQ(Helps()[0].iContextType, HELPINFO_WINDOW);
  EXPECT_EQ(Helps()[0].iCtrlId, IDHELP);
  EXPECT_EQ(Helps()[0].hItemHandle, static_cast<HANDLE>(help));
}

// Each box logs exactly one MessageBeep, with the icon part of its flags as text, and 0 when it
// has no icon.
TEST_F(MessageBox, IconsBeepsAndStyleBits) {
  struct Case {
    UINT flags;
    bool icon;
    const char* beep;
  } cases[] = {
      {MB_OK, false, "0x00000000"},
      {MB_ICONHAND, true, "0x00000010"},
      {MB_ICONQUESTION | MB_TOPMOST, true, "0x00000020"},
      {MB_ICONEXCLAMATION | MB_SYSTEMMODAL, true, "0x00000030"},
      {MB_ICONASTERISK | MB_SETFOREGROUND, true, "0x00000040"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // Cleared for each case so only this box's beep is counted.
    winplat::Transcript().Clear();
    Run(u"Look", c.flags, [](HWND box, unsigned, const Seen&) { Ui().Click(GetDlgItem(box, IDOK)); });
    EXPECT_EQ(winplat::Transcript().Texts("MessageBeep"), std::vector<std::string>{c.beep});
    EXPECT_EQ(m_seen.icon != nullptr, c.icon);
    if (c.icon) {
      // An icon is 32 pixels wide and pushes the text right: a 7-DU margin, then the icon, then 10
      // DU.
      EXPECT_EQ(m_seen.iconWidth, 32);
      EXPECT_EQ(m_seen.text.left, m_seen.x7 + m_seen.iconWidth + m_seen.x10);
    } else {
      EXPECT_EQ(m_seen.text.left, m_seen.x7);
    }
    // Each flag is checked both ways, so the style bit must also be absent when the flag is.
    EXPECT_EQ((m_seen.exStyle & WS_EX_TOPMOST) != 0, (c.flags & MB_TOPMOST) != 0);
    EXPECT_EQ((m_seen.style & DS_SYSMODAL) != 0, (c.flags & MB_SYSTEMMODAL) != 0);
    EXPECT_EQ((m_seen.style & DS_SETFOREGROUND) != 0, (c.flags & MB_SETFOREGROUND) != 0);
  }
}

TEST_F(MessageBox, SizedToItsText) {
  auto ok = [](HWND box, unsigned, const Seen&) { Ui().Click(GetDlgItem(box, IDOK)); };
  // One word: as wide as the button row and the margins need.
  Run(u"Done.", MB_OK, ok);
  const Seen word = m_seen;
  // The client is the button row plus a 7-DU margin on each side: with 7 DU = 11 pixels and an
  // 80-pixel row, the client is 102 pixels wide.
  EXPECT_EQ(word.client.cx, (word.row.right - word.row.left) + 2 * word.x7);
  // The row is centred, compared with integer halves: a row at 11..91 in a 102-pixel client has
  // midpoint 51 = 102 / 2.
  EXPECT_EQ((word.row.left + word.row.right) / 2, word.client.cx / 2);

  // A long paragraph: wider, in steps of 10 pixels from the 8 dialog units it starts
  // at, and inside the work area.
  std::u16string paragraph;
  // 120 copies of a 47-character sentence make 5,640 characters, enough to push the width to its
  // limit.
  for (int i = 0; i < 120; ++i) paragraph += u"The installation needs more room on the drive. ";
  Run(paragraph, MB_OK, ok);
  const Seen para = m_seen;
  SIZE work{};
  ASSERT_TRUE(GetWorkAreaSize(work));
  const LONG width = para.text.right - para.text.left;
  EXPECT_GT(width, 300);
  // Widths grow from 8 DU in 10-pixel steps: with 8 DU = 12 pixels, 412 passes and 415 does not.
  EXPECT_EQ((width - word.x8) % 10, 0) << width;
  // The box fits the work area's width and does not start left of the screen.
  EXPECT_LE(para.box.right - para.box.left, work.cx);
  EXPECT_GE(para.box.left, 0);
  EXPECT_GT(para.text.bottom - para.text.top, word.text.bottom - word.text.top);
  // The text above the row of buttons.
  EXPECT_LE(para.text.bottom, para.row.top);
}

// The shorthand {\r is taken as RTF. The rich edit keeps only the text, and a bold run indexes
// into it: start 6 and length 5 for Retry.
TEST_F(MessageBox, RtfTextShowsItsBoldRuns) {
  HWND text = nullptr;
  winplat::RichEditInfo info;
  Run(u"{\\r Press {\\b Retry} to try again.}", MB_RETRYCANCEL, [&](HWND box, unsigned, const Seen&) {
    text = GetDlgItem(box, MessageBoxDialog::kTextId);
    info = Ui().RichEdit(text);
    Ui().Click(GetDlgItem(box, IDCANCEL));
  });
  EXPECT_EQ(info.text, "Press Retry to try again.");
  // The flag makes the test fail when no run is bold, since the loop alone would then check
  // nothing.
  bool bold = false;
  for (const winplat::RichRunInfo& run : info.runs)
    if (run.bold) {
      EXPECT_EQ(info.text.substr(run.start, run.length), "Retry");
      bold = true;
    }
  EXPECT_TRUE(bold);
}

// Set to take its text in UTF-16, the box keeps what the ANSI code page cannot hold and
// shows RTF as it stands; otherwise the text goes through the ANSI code page.
TEST_F(MessageBox, Utf16TextKeepsWhatTheCodePageCannot) {
  // The dialog is built directly so SetUtf16Text can be chosen. Through the code page Ω becomes ?,
  // so the RTF case reads as {\r {\b ?}} and only ? is left.
  struct Case {
    bool utf16;
    std::u16string text;
    std::string shown;
  } cases[] = {
      {true, u"Ω = 1 Ω", "Ω = 1 Ω"},
      {false, u"Ω = 1 Ω", "? = 1 ?"},
      {true, u"{\\r {\\b Ω}}", "{\\r {\\b Ω}}"},
      {false, u"{\\r {\\b Ω}}", "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    MessageBoxDialog box;
    box.SetStyle(MB_OK);
    box.SetTitle(Utf16Text(u"Note"));
    box.SetText(Utf16Text(c.text.c_str()));
    box.SetUtf16Text(c.utf16);
    box.SetParent(m_owner);
    std::string shown;
    // Reads the text at the first idle that has a window, and clicks Ok in the same call.
    Ui().OnIdle([&](ModalContext& m) {
      if (!m.window) return;
      shown = Ui().RichEdit(GetDlgItem(m.window, MessageBoxDialog::kTextId)).text;
      Ui().Click(GetDlgItem(m.window, IDOK));
    });
    EXPECT_EQ(RunModalDialog(box), IDOK);
    // Cleared before the next case because the hook captures the local shown by reference.
    Ui().OnIdle(nullptr);
    EXPECT_EQ(shown, c.shown);
  }
}

// Run by the test below through qtest::RunChild, which must see it end with 0.
CHILD_TEST(MessageBoxWithoutRichEdit, Run) {
  FreshMachine machine;
  // The profile value 0 for riched20 makes the library fail to load, as the thrown message shows.
  machine.SetProfileValue("modules", "riched20", "0");
  std::string thrown;
  try {
    ShowMessageBox(nullptr, Utf16Text(u"text"), Utf16Text(u"caption"), MB_OK);
  } catch (const DllLoader::Err& e) {
    thrown = CodePageText(e).Str();
  }
  // rfind at position 0 matches only a prefix, so the message must begin with the load failure.
  EXPECT_EQ(thrown.rfind("LoadLibrary(RICHED20.DLL) failed.", 0), 0u) << thrown;
  // A later box in the same run does not throw again but returns -1.
  EXPECT_EQ(ShowMessageBox(nullptr, Utf16Text(u"text"), Utf16Text(u"caption"), MB_OK), -1);
}

TEST(MessageBoxWithoutRichEdit, FirstBoxThrowsLaterOnesFail) {
  EXPECT_EQ(qtest::RunChild("MessageBoxWithoutRichEdit.Run"), 0);
}

}  // namespace

}  // namespace message_box_test
