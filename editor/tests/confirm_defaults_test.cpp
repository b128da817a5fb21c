// The confirm-defaults dialog in its modal loop over a page window, and which pages
// count as sub-pages.
#include "editor/confirm_defaults.h"

#include <cryptopp/cryptlib.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "evaluators/root_evaluator.h"
#include "evaluators/tests/demo_section.h"
#include "member_pages.h"
#include "ui/window_metrics.h"
#include "winplat/faults.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"
#include "winplat/ui.h"

namespace confirm_defaults_test {

namespace {

using winplat::Ui;

class ConfirmDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    // InstallEditorPageFactory hands back the factory that was in place; it is kept in m_previous
    // so TearDown can put it back, while m_pages records what the dialog asks of the pages.
    m_previous = InstallEditorPageFactory(&m_pages);
    // As the settings window does.
    ASSERT_NE(LoadLibraryA("RICHED20.DLL"), nullptr);
    // A bare class whose procedure is DefWindowProcA, so the page window has no behaviour of its
    // own and only serves as the dialog's owner.
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = DefWindowProcA;
    cls.lpszClassName = "PageHost";
    ASSERT_NE(RegisterClassExA(&cls), 0);
    m_page = CreateWindowExA(0, "PageHost", "page", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 400, nullptr,
                             nullptr, nullptr, nullptr);
    // A stock object, so nothing here has to delete it at teardown.
    m_font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }
  void TearDown() override {
    // Clears any idle handler a test left behind before the page window goes away and the previous
    // factory is restored.
    Ui().OnIdle(nullptr);
    DestroyWindow(m_page);
    InstallEditorPageFactory(m_previous);
  }

  // Runs ConfirmSetDefaults on the evaluator; `act` gets the dialog at its first idle
  // time and must end it.
  INT_PTR Confirm(MemberMapEvaluator& section, RootEvaluator& root, const std::function<void(HWND)>& act) {
    // Binds the section to the root as its editor context; the 7 is the length of "section".
    section.SetEditorContext(&root, &root, CodePageText("section", 7, 1252));
    // Idle calls made while no modal window exists are skipped. The first call that has one runs
    // `act`, and every later call ends the dialog with -2, so an `act` that leaves the dialog open
    // yields -2 instead of a hung test.
    Ui().OnIdle([&](winplat::ModalContext& m) {
      if (m.window == nullptr) return;
      if (m.idleCalls == 1)
        act(m.window);
      else
        EndDialog(m.window, -2);
    });
    // Blocks in the dialog's modal loop until one of the clicks or the idle handler ends it.
    const INT_PTR result = ConfirmSetDefaults(section, m_page, m_font);
    // Drops the handler so it no longer refers to `act`, a reference that is only valid during
    // this call.
    Ui().OnIdle(nullptr);
    return result;
  }

  // Declared first, so it is built before the other members and destroyed after them.
  winplat::testing::FreshMachine m_machine;
  TestPages m_pages;
  EditorPageFactory* m_previous = nullptr;
  HWND m_page = nullptr;
  HFONT m_font = nullptr;
};

TEST_F(ConfirmDefaults, DialogWithAndWithoutTheCheckBox) {
  struct Case {
    bool subPages;
    int heightUnits;
  } cases[] = {{true, 62}, {false, 52}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subPages);
    demo::DemoSection withPages;
    WithPassword withoutPages;
    // DemoSection has sub-pages and WithPassword has none; the cast gives both branches of the
    // conditional one type.
    MemberMapEvaluator& section = c.subPages ? static_cast<MemberMapEvaluator&>(withPages) : withoutPages;
    RootEvaluator root(section);
    // Cleared so the beep check below sees only this dialog's calls.
    winplat::Transcript().Clear();
    RECT client{}, expected{};
    std::string title, question;
    // These start at the opposite of what is expected, so a dialog that never reached `act` fails
    // the checks.
    bool boxShown = true, warningShown = true;
    RECT ok{}, cancel{};
    const INT_PTR result = Confirm(section, root, [&](HWND dialog) {
      GetClientRect(dialog, &client);
      // Converted with the dialog's own font, so the expected size follows whatever font the
      // dialog ended up with.
      expected = DialogUnitsToPixels(dialog, RECT{0, 0, 236, c.heightUnits});
      title = Ui().Text(dialog);
      question = Ui().Text(Ui().FindChild(dialog, "Are you sure you want to set default values?"));
      boxShown = Ui().Visible(GetDlgItem(dialog, ConfirmDefaultsDialog::kCheckBoxId));
      warningShown = Ui().Visible(Ui().FindChild(dialog, "RichEdit20A"));
      ok = Ui().Rect(GetDlgItem(dialog, IDOK));
      cancel = Ui().Rect(GetDlgItem(dialog, IDCANCEL));
      // With nullptr as the source, the RECT's two corners are mapped as two POINTs from screen to
      // dialog client coordinates.
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&ok), 2);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&cancel), 2);
      Ui().Click(GetDlgItem(dialog, IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(client.right, expected.right);
    EXPECT_EQ(client.bottom, expected.bottom);
    EXPECT_EQ(title, "Confirm Default Set");
    EXPECT_EQ(question, "Are you sure you want to set default values?");
    EXPECT_EQ(boxShown, c.subPages);
    EXPECT_FALSE(warningShown);
    EXPECT_EQ(ok.top, 45);
    // The buttons sit symmetrically around the client centre with a 20-pixel gap: for a client
    // width of 354, OK ends at 167 and Cancel starts at 187, and the two have equal widths.
    EXPECT_EQ(ok.right, client.right / 2 - 10);
    EXPECT_EQ(cancel.left, client.right / 2 + 10);
    EXPECT_EQ(ok.right - ok.left, cancel.right - cancel.left);
    // Exactly one beep per dialog, with the argument as the transcript records it.
    EXPECT_EQ(winplat::Transcript().Texts("MessageBeep"), std::vector<std::string>{"0x00000020"});
    // Cancel changes nothing.
    EXPECT_TRUE(m_pages.log.empty());
    EXPECT_FALSE(root.Window().m_modified);
  }
}

TEST_F(ConfirmDefaults, TickingGrowsByTheWarningAndClearingRestores) {
  demo::DemoSection section;
  RootEvaluator root(section);
  RECT first{}, ticked{}, cleared{};
  RECT warning{};
  bool warningShown = false, warningHidden = true;
  std::string warningText;
  bool boldWarning = false;
  int warningHeight = 0;
  Confirm(section, root, [&](HWND dialog) {
    HWND box = GetDlgItem(dialog, ConfirmDefaultsDialog::kCheckBoxId);
    HWND pane = Ui().FindChild(dialog, "RichEdit20A");
    GetWindowRect(dialog, &first);
    Ui().Click(box);
    GetWindowRect(dialog, &ticked);
    warningShown = Ui().Visible(pane);
    warning = Ui().Rect(pane);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&warning), 2);
    const winplat::RichEditInfo info = Ui().RichEdit(pane);
    warningText = info.text;
    // "WARNING" has 7 characters, so this checks that the first run is bold and covers exactly
    // that word.
    boldWarning = !info.runs.empty() && info.runs[0].bold && info.runs[0].length == 7;
    RECT client{};
    GetClientRect(dialog, &client);
    // Measured from the pane's top to the client bottom; the check that the pane's own height
    // equals this places the pane against the bottom edge.
    warningHeight = client.bottom - warning.top;
    Ui().Click(box);
    GetWindowRect(dialog, &cleared);
    warningHidden = !Ui().Visible(pane);
    Ui().Click(GetDlgItem(dialog, IDCANCEL));
  });
  // Guards against a growth of zero, which would make the size checks below pass without any pane.
  EXPECT_GT(warningHeight, 5);
  // The window grows downward only: the top stays where it was and the height grows by the pane's
  // height.
  EXPECT_EQ(ticked.bottom - ticked.top, first.bottom - first.top + warningHeight);
  EXPECT_EQ(ticked.top, first.top);
  EXPECT_EQ(cleared.bottom - cleared.top, first.bottom - first.top);
  EXPECT_TRUE(warningShown);
  EXPECT_TRUE(warningHidden);
  EXPECT_EQ(warning.left, 10);
  EXPECT_EQ(warning.bottom - warning.top, warningHeight);
  // rfind with position 0 matches only at the start, so this is a starts-with test.
  EXPECT_EQ(warningText.rfind("WARNING: Checking this option will set all descendent pages", 0), 0u) << warningText;
  EXPECT_TRUE(boldWarning);
  EXPECT_TRUE(m_pages.log.empty());
}

TEST_F(ConfirmDefaults, OkResetsThisPageOrItsDescendantsAndMarksModified) {
  struct Case {
    const char* what;
    std::vector<const char*> steps;  // "tick", "ok", "cancel", "escape"
    INT_PTR result;
    std::vector<std::string> log;
  } cases[] = {
      {"OK", {"ok"}, IDOK, {"RefreshControls(2)"}},
      {"tick, OK", {"tick", "ok"}, IDOK, {"RefreshControls(3)"}},
      {"tick twice, OK", {"tick", "tick", "ok"}, IDOK, {"RefreshControls(2)"}},
      {"tick, Cancel", {"tick", "cancel"}, IDCANCEL, {}},
      {"Escape", {"escape"}, IDCANCEL, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    demo::DemoSection section;
    RootEvaluator root(section);
    // m_pages outlives the cases within one fixture, so its log is emptied for each case.
    m_pages.log.clear();
    const INT_PTR result = Confirm(section, root, [&](HWND dialog) {
      for (const char* step : c.steps) {
        const std::string s = step;
        if (s == "tick") Ui().Click(GetDlgItem(dialog, ConfirmDefaultsDialog::kCheckBoxId));
        if (s == "ok") Ui().Click(GetDlgItem(dialog, IDOK));
        if (s == "cancel") Ui().Click(GetDlgItem(dialog, IDCANCEL));
        if (s == "escape") Ui().Press(VK_ESCAPE);
      }
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(m_pages.log, c.log);
    // Only a dialog ended with OK marks the window modified.
    EXPECT_EQ(root.Window().m_modified, c.result == IDOK);
  }
}

TEST_F(ConfirmDefaults, ABoxTickedInACancelledDialogIsForgotten) {
  demo::DemoSection section;
  RootEvaluator root(section);
  EXPECT_EQ(Confirm(section, root,
                    [](HWND dialog) {
                      // Ticks the box and then cancels, which must leave no trace on the next run.
                      Ui().Click(GetDlgItem(dialog, ConfirmDefaultsDialog::kCheckBoxId));
                      Ui().Click(GetDlgItem(dialog, IDCANCEL));
                    }),
            IDCANCEL);
  bool boxClear = false;
  EXPECT_EQ(Confirm(section, root,
                    [&](HWND dialog) {
                      // Read at the first idle call, before any click, so this is the box's
                      // starting state.
                      boxClear = Ui().Checked(GetDlgItem(dialog, ConfirmDefaultsDialog::kCheckBoxId)) == BST_UNCHECKED;
                      Ui().Click(GetDlgItem(dialog, IDOK));
                    }),
            IDOK);
  EXPECT_TRUE(boxClear);
  // Descendant pages untouched: this page only.
  EXPECT_EQ(m_pages.log, std::vector<std::string>{"RefreshControls(2)"});

  // The same dialog object run again starts clear too.
  ConfirmDefaultsDialog dialog(m_page, m_font, true);
  // A dialog object built directly and run twice: the first run ticks and OKs, and the second only
  // OKs. ResetDescendants reflects the latest run, so the tick does not carry over into the
  // second.
  Ui().OnIdle([](winplat::ModalContext& m) {
    if (m.window == nullptr) return;
    Ui().Click(GetDlgItem(m.window, ConfirmDefaultsDialog::kCheckBoxId));
    Ui().Click(GetDlgItem(m.window, IDOK));
  });
  EXPECT_EQ(dialog.Run(), IDOK);
  EXPECT_TRUE(dialog.ResetDescendants());
  Ui().OnIdle([](winplat::ModalContext& m) {
    if (m.window != nullptr) Ui().Click(GetDlgItem(m.window, IDOK));
  });
  EXPECT_EQ(dialog.Run(), IDOK);
  EXPECT_FALSE(dialog.ResetDescendants());
  Ui().OnIdle(nullptr);
}

TEST_F(ConfirmDefaults, AMissingWindowIsAnOsError) {
  // Makes CreateWindowExA fail with ERROR_NOT_ENOUGH_MEMORY when it creates a RichEdit20A window,
  // so the dialog cannot build its warning pane.
  winplat::Faults().Add("CreateWindowExA", ERROR_NOT_ENOUGH_MEMORY, 1, "RichEdit20A");
  demo::DemoSection section;
  RootEvaluator root(section);
  try {
    // The exception leaves Confirm before it clears the idle handler, so TearDown is what removes
    // it.
    Confirm(section, root, [](HWND dialog) { EndDialog(dialog, IDOK); });
    ADD_FAILURE() << "no exception";
  } catch (const CryptoPP::OS_Error& e) {
    EXPECT_EQ(e.GetWhat(), "Error creating messagebox content.");
    EXPECT_EQ(e.GetOperation(), "CreateWindow");
    EXPECT_EQ(e.GetErrorCode(), ERROR_NOT_ENOUGH_MEMORY);
  }
  // A failed dialog refreshes no page and leaves the window unmodified.
  EXPECT_TRUE(m_pages.log.empty());
  EXPECT_FALSE(root.Window().m_modified);
}

}  // namespace

}  // namespace confirm_defaults_test
