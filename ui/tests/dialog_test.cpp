// Dialogs through the shared procedure: modal and modeless runs, the window table, the
// record's life, failures at creation; the units, sizes and versions dialogs share.
#include "ui/dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "testing/child_case.h"
#include "ui/window_geometry.h"
#include "ui/window_metrics.h"
#include "winplat/faults.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace dialog_test {

namespace {

using winplat::testing::FreshMachine;

// Drives the dialog classes through their shared procedure on a simulated machine that is reset
// for each test. Probe logs the messages it cares about before forwarding every message to
// Dialog::DialogProc, and its destructor logs too, so each test reads the order of initialisation,
// window destruction and record release from one static list. Modal runs are ended by an idle
// callback that the test installs before RunModalDialog. Modeless windows are ended or destroyed
// by the test itself. Profile checks run once per profile, each in its own child process.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// A dialog that logs what its own procedure gets and when it goes.
class Probe : public Dialog {
 public:
  explicit Probe(const char* name = "probe") : m_name(name) {
    SetStyle(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
    SetTitle(Utf16Text(u"Probe"));
    SetWidth(100);
    SetHeight(50);
    SetDefaultDialogFont(*this);
  }
  ~Probe() override { Log().push_back("~" + m_name); }
  // Logs the message first, then hands every message on to Dialog::DialogProc, so the base class's
  // handling is what the tests observe.
  INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SETFONT) Log().push_back("WM_SETFONT");
    if (message == WM_INITDIALOG) {
      Log().push_back("WM_INITDIALOG " + std::to_string(lParam));
      // Keeps the handle so the test can check, after the window is gone, that the handle is no
      // longer a window and no longer counts as modal.
      m_window = window;
    }
    if (message == WM_NCDESTROY) Log().push_back("WM_NCDESTROY");
    return Dialog::DialogProc(window, message, wParam, lParam);
  }
  HWND m_window = nullptr;

 private:
  std::string m_name;
};

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override { Log().clear(); }
  // Replaces the idle callback with an empty one, so a lambda that captured a finished test's
  // locals cannot run in a later modal loop.
  void TearDown() override { winplat::Ui().OnIdle({}); }
  FreshMachine m_machine;
};

TEST_F(Dialogs, AModalRunEndsWithTheResultAndForgetsItsWindow) {
  Probe probe;
  bool modalSeen = false;
  // Runs once the modal loop is idle. The window only exists inside RunModalDialog, so both the
  // modal check and the ending call have to happen here.
  winplat::Ui().OnIdle([&](winplat::ModalContext& m) {
    modalSeen = probe.IsModalWindow(m.window);
    probe.EndWithResult(m.window, 42);
  });
  // The 42 passed to EndWithResult becomes RunModalDialog's return value.
  EXPECT_EQ(RunModalDialog(probe), 42);
  EXPECT_TRUE(modalSeen);
  EXPECT_FALSE(probe.IsModalWindow(probe.m_window)) << "after WM_NCDESTROY";
  EXPECT_FALSE(IsWindow(probe.m_window));
  EXPECT_EQ(Log(), (std::vector<std::string>{"WM_INITDIALOG 0", "WM_NCDESTROY"}))
      << "WM_SETFONT comes before WM_INITDIALOG and never reaches the dialog";
}

TEST_F(Dialogs, AModelessDialogLivesUntilItsWindowsLastMessage) {
  HWND window = nullptr;
  {
    // The only outside reference is dropped at the closing brace. The log then shows no
    // destructor, so the created window keeps the dialog alive.
    RefPtr<Dialog> dialog(new Probe("modeless"));
    window = CreateModelessDialog(dialog);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(dialog->IsModalWindow(window));
  }
  EXPECT_EQ(Log(), std::vector<std::string>{"WM_INITDIALOG 0"}) << "the window holds the dialog";
  EXPECT_NE(GetPropA(window, "QUARVEL_DLGBOX_PARAM"), nullptr);
  // The window property holds the DialogBoxParam record, and the record points back to the dialog.
  // Ending through it proves the dialog can be reached from the window alone.
  auto* record = static_cast<DialogBoxParam*>(GetPropA(window, "QUARVEL_DLGBOX_PARAM"));
  record->dialog->EndWithResult(window, 3);
  EXPECT_FALSE(IsWindow(window));
  // The destructor is logged after WM_NCDESTROY, so the window's reference is released only at its
  // last message.
  EXPECT_EQ(Log(), (std::vector<std::string>{"WM_INITDIALOG 0", "WM_NCDESTROY", "~modeless"}));
}

TEST_F(Dialogs, OneDialogMayHaveSeveralWindows) {
  RefPtr<Dialog> dialog(new Probe("twice"));
  HWND first = CreateModelessDialog(dialog), second = CreateModelessDialog(dialog);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  // Destroying one window leaves the dialog and its other window working.
  DestroyWindow(first);
  EXPECT_TRUE(IsWindow(second));
  dialog->EndWithResult(second, 0);
  EXPECT_FALSE(IsWindow(second));
  Log().clear();
  // Once both windows are gone, only this reference remains, so releasing it runs the destructor
  // exactly once.
  dialog.Release();
  EXPECT_EQ(Log(), std::vector<std::string>{"~twice"});
}

TEST_F(Dialogs, FailuresAtCreationGiveMinusOneAndNullWithTheRecordFreedOnce) {
  struct Case {
    const char* name;
    std::function<void(Dialog&)> prepare;
  } cases[] = {
      {"the property cannot be stored",
       [](Dialog&) { winplat::Faults().Add("SetPropA", ERROR_NOT_ENOUGH_MEMORY, 0, "QUARVEL_DLGBOX_PARAM"); }},
      {"a control of an unknown class",
       [](Dialog& d) {
         DialogItem item;
         item.SetClass(Utf16Text(u"NoSuchClass"));
         item.SetStyle(WS_CHILD);
         d.AddItem(item);
       }},
  };
  // Each case runs the same failure through both a modal and a modeless creation. The log must
  // show one destructor for each dialog and no WM_INITDIALOG.
  for (const Case& c : cases) {
    Log().clear();
    {
      Probe modal("modal");
      // The fault or the bad item has to be in place before creation, because both cases fail
      // while the window is being built.
      c.prepare(modal);
      EXPECT_EQ(RunModalDialog(modal), -1) << c.name;
    }
    RefPtr<Dialog> modeless(new Probe("modeless"));
    c.prepare(*modeless.Get());
    EXPECT_EQ(CreateModelessDialog(modeless), nullptr) << c.name;
    modeless.Release();
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "~modal"), 1) << c.name;
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "~modeless"), 1) << c.name;
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "WM_INITDIALOG 0"), 0) << c.name;
    // Clears the injected SetPropA fault, so the next case fails only for its own reason.
    winplat::Faults().Clear();
  }
}

TEST_F(Dialogs, UnitsSizesAndTheSystemMenu) {
  RefPtr<Probe> held(new Probe);
  HWND window = CreateModelessDialog(held);
  ASSERT_NE(window, nullptr);
  // On this machine 4 horizontal dialog units are 6 pixels and 8 vertical units are 13. So 10 maps
  // to 15, 8 maps to 13, and the 100 by 50 unit dialog below gets a 150 by 81 pixel client area
  // (81.25 rounded down).
  const RECT mapped = DialogUnitsToPixels(window, {0, 0, 10, 8});
  EXPECT_EQ(mapped.left, 0);
  EXPECT_EQ(mapped.top, 0);
  EXPECT_EQ(mapped.right, 15);
  EXPECT_EQ(mapped.bottom, 13);
  const POINT point = DialogPointToPixels(window, {4, 0});
  EXPECT_EQ(point.x, 6);
  EXPECT_EQ(point.y, 0);
  EXPECT_EQ(DialogXToPixels(window, 8), 12);
  EXPECT_EQ(DialogYToPixels(window, 16), 26);
  // 1440 twips make 96 pixels with either flag, which is 15 twips per pixel. So -721 gives -48.07,
  // and the result shows the fraction is dropped towards zero.
  EXPECT_EQ(TwipsToPixels(1440, false), 96);
  EXPECT_EQ(PixelsToTwips(96, true), 1440);
  EXPECT_EQ(TwipsToPixels(-721, true), -48) << "truncating towards zero";

  EXPECT_EQ(GetClientWidth(window), 150);
  EXPECT_EQ(GetClientHeight(window), 81);
  EXPECT_GT(GetWindowWidth(window), GetClientWidth(window));
  EXPECT_GT(GetWindowHeight(window), GetClientHeight(window));
  ASSERT_TRUE(SetWindowSize(window, {300, 200}));
  EXPECT_EQ(GetWindowWidth(window), 300);
  EXPECT_EQ(GetWindowHeight(window), 200);
  ASSERT_TRUE(MoveWindowToRect(window, {10, 20, 110, 70}, FALSE));
  RECT rect{15, 30, 25, 40};
  // The rectangle is moved by the client origin in screen coordinates, which ClientToScreen on
  // (0,0) supplies.
  ASSERT_TRUE(RectScreenToClient(window, rect));
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  EXPECT_EQ(rect.left, 15 - origin.x);
  EXPECT_EQ(rect.bottom, 40 - origin.y);
  EXPECT_EQ(GetWindowInstance(window), GetModuleHandleA(nullptr));
  EXPECT_NE(GetWindowStyle(window) & WS_CAPTION, 0);
  EXPECT_NE(QueryWindowFont(window), nullptr);
  NONCLIENTMETRICSA metrics{};
  EXPECT_TRUE(GetNonClientMetrics(metrics));
  // GetNonClientMetrics sets the size field itself before the query. The caller's zeroed struct
  // comes back with 340.
  EXPECT_EQ(metrics.cbSize, 340u);
  RECT area{};
  EXPECT_TRUE(QueryWorkArea(area));
  EXPECT_GT(area.right, 0);

  EXPECT_TRUE(IsSystemCloseEnabled(window));
  // Removing SC_CLOSE from the system menu is enough to make IsSystemCloseEnabled report false.
  RemoveMenu(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND);
  EXPECT_FALSE(IsSystemCloseEnabled(window));
  DestroyWindow(window);
}

// Per profile, in a child: the version cache starts empty there.
struct ProfileCase {
  const char* profile;
  bool nt5;
  const char* face;
  VersionTriple comctl32;
};
const ProfileCase kProfiles[] = {
    {"xp-admin", true, "MS Shell Dlg 2", {6, 0, 2900}},
    {"w2k-admin", true, "MS Shell Dlg 2", {5, 81, 0}},
    {"nt4-sp6-admin", false, "MS Shell Dlg", {5, 81, 0}},
    {"win98", false, "MS Shell Dlg", {5, 81, 0}},
};

CHILD_TEST(DialogProfiles, One) {
  for (const ProfileCase& c : kProfiles) {
    // Each child process is started with one profile name and skips every table row but its own.
    if (qtest::ChildRole() != c.profile) continue;
    FreshMachine machine(c.profile);
    EXPECT_EQ(IsNt5OrLater(), c.nt5);
    EXPECT_EQ(GetComctl32Version(), c.comctl32);
    RefPtr<Probe> held(new Probe);
    HWND window = CreateModelessDialog(held);
    ASSERT_NE(window, nullptr);
    LOGFONTA font{};
    GetObjectA(QueryWindowFont(window), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, c.face);
    DestroyWindow(window);
  }
}

TEST(DialogProfiles, TheFontAndTheVersionsFollowTheProfile) {
  // A nonzero exit code from the child marks a failed expectation for that profile.
  for (const ProfileCase& c : kProfiles) EXPECT_EQ(qtest::RunChild("DialogProfiles.One", c.profile), 0) << c.profile;
}

}  // namespace

}  // namespace dialog_test
