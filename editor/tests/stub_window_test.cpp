// The settings window over a stub tree: shape, keys, OK and Cancel, entry dialogs,
// saved sizes and failures.
#include <gtest/gtest.h>

#include <cryptopp/cryptlib.h>

#include "editor/config_tab.h"
#include "editor/keyboard_hooks.h"
#include "editor/settings_editor.h"
#include "editor/settings_window.h"
#include "settings_host.h"
#include "stub_nodes.h"
#include "testing/child_case.h"
#include "ui/window_metrics.h"
#include "win/commctrl.h"
#include "win/ole.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace stub_window_test {

namespace {

using winplat::Faults;
using winplat::Ui;
using winplat::testing::FreshMachine;

// Maps the window's screen rectangle into the parent's client coordinates. With a count of 2,
// MapWindowPoints treats the RECT as its two corner POINTs.
RECT ClientRectOf(HWND window, HWND parent) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Returns the tab control's current selection index, which is -1 when no tab is selected.
int SelectedTab(const SettingsWindowState& w) {
  return static_cast<int>(SendMessageA(w.m_tabControl, TCM_GETCURSEL, 0, 0));
}

// Each test starts on a fresh machine with a "Settings" node and three children: Server, Access
// and Logging. m_machine is declared first, so it exists before the nodes and the root are built.
class StubWindowTest : public ::testing::Test {
 protected:
  // Profile is called during construction, so this class's own version is the one used and the
  // profile is "xp-admin".
  StubWindowTest() : m_machine(Profile()), m_top("Settings"), m_root(m_top) {
    m_top.Add("Server");
    m_top.Add("Access");
    m_top.Add("Logging");
  }
  virtual std::string Profile() const { return "xp-admin"; }

  // Each call makes a new SettingsHost and destroys the previous one. Pumping until idle lets
  // creation messages finish before the test asserts.
  HWND Open(const HostOptions& options = {}) {
    m_host = std::make_unique<SettingsHost>(m_root);
    HWND window = m_host->Open(options);
    Ui().PumpUntilIdle();
    return window;
  }
  const SettingsWindowState& W() const { return m_root.Window(); }
  // TVGN_CARET makes the node's item the selected item. The node must already be in an open
  // window's tree.
  void Select(StubNode& node) {
    SendMessageA(W().m_navTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node.Item()));
  }

  FreshMachine m_machine;
  StubNode m_top;
  RootEvaluator m_root;
  std::unique_ptr<SettingsHost> m_host;
};

// Reads the first four template bytes as a little-endian DWORD. For example, bytes C0 00 01 16
// give 0x160100C0. The template must hold at least four bytes.
DWORD TemplateStyle(const datavect<BYTE>& bytes) {
  return static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 | static_cast<DWORD>(bytes[2]) << 16 |
         static_cast<DWORD>(bytes[3]) << 24;
}

TEST_F(StubWindowTest, TemplateStylesOfBothKinds) {
  // A root initialised from a parent builds a template with a different style from the top-level
  // root's.
  EXPECT_EQ(TemplateStyle(BuildSettingsTemplate(m_root)), 0x160100C0u);
  StubNode entry("Entry");
  RootEvaluator child(entry);
  child.InitFromParent(m_root, &entry, nullptr);
  EXPECT_EQ(TemplateStyle(BuildSettingsTemplate(child)), 0x96CF00C0u);
}

TEST_F(StubWindowTest, TabsTreeAndOk) {
  HWND window = Open();
  ASSERT_NE(window, nullptr);
  const winplat::TabInfo tabs = Ui().Tabs(W().m_tabControl);
  EXPECT_EQ(tabs.labels, (std::vector<std::string>{"&Configuration", "&Query"}));
  EXPECT_EQ(tabs.selected, 0);
  EXPECT_TRUE(GetWindowLongPtrA(W().m_tabControl, GWL_STYLE) & WS_TABSTOP);
  const winplat::TreeViewInfo tree = Ui().TreeView(W().m_navTree);
  // Four items: the top node and its three children. items[1] being "Server" shows that the
  // children follow the top node in Add order.
  ASSERT_EQ(tree.items.size(), 4u);
  EXPECT_EQ(tree.items[0].text, "Settings");
  EXPECT_EQ(tree.items[1].text, "Server");
  EXPECT_EQ(tree.selected, m_top.Item());
  EXPECT_EQ(W().m_currentPage, &m_top);

  // Each tab's tooltip text is requested the way the tooltip control would ask: TTN_GETDISPINFOA
  // from the tab tooltip, with the tab index as idFrom. The window fills lpszText.
  for (int item : {0, 1}) {
    NMTTDISPINFOA info = {};
    info.hdr.hwndFrom = tabs.tooltip;
    info.hdr.idFrom = static_cast<UINT_PTR>(item);
    info.hdr.code = TTN_GETDISPINFOA;
    SendMessageA(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_STREQ(info.lpszText, item == 0 ? "Configuration tab: use Alt + C to switch to this tab"
                                          : "Query tab: use Alt + Q to switch to this tab");
  }

  // The OK button's enabled state follows the modified flag in both directions.
  EXPECT_FALSE(IsWindowEnabled(W().m_okButton));
  m_root.SetModified(true);
  EXPECT_TRUE(IsWindowEnabled(W().m_okButton));
  m_root.SetModified(false);
  EXPECT_FALSE(IsWindowEnabled(W().m_okButton));
}

TEST_F(StubWindowTest, SizeLayoutMinimumAndGrip) {
  HWND window = Open();
  // Worked layout for a 700x500 outer window. The tab control has a 10-pixel margin and leaves 52
  // pixels below. The grip is the lower-right 15 pixels. Cancel sits 20 from the right edge, OK
  // sits 10 further left, and both sit 34 above the bottom.
  SetWindowPos(window, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
  RECT client = {};
  GetClientRect(window, &client);
  const int width = client.right, height = client.bottom;
  const RECT tab = ClientRectOf(W().m_tabControl, window);
  EXPECT_EQ(tab.left, 10);
  EXPECT_EQ(tab.top, 10);
  EXPECT_EQ(tab.right - tab.left, width - 20);
  EXPECT_EQ(tab.bottom - tab.top, height - 52);
  const RECT grip = ClientRectOf(W().m_sizeGrip, window);
  EXPECT_EQ(grip.left, width - 15);
  EXPECT_EQ(grip.top, height - 15);
  const RECT cancel = ClientRectOf(W().m_cancelButton, window);
  const RECT ok = ClientRectOf(W().m_okButton, window);
  EXPECT_EQ(cancel.left, width - (cancel.right - cancel.left) - 20);
  EXPECT_EQ(cancel.top, height - 34);
  EXPECT_EQ(ok.left, width - (cancel.right - cancel.left) - (ok.right - ok.left) - 30);
  EXPECT_EQ(ok.top, height - 34);
  RECT rect = {};
  GetWindowRect(window, &rect);
  // m_windowRect follows the outer size after a resize.
  EXPECT_EQ(W().m_windowRect.right - W().m_windowRect.left, rect.right - rect.left);

  MINMAXINFO info = {};
  SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // WM_GETMINMAXINFO limits dragging to at least 500 by 240.
  EXPECT_EQ(info.ptMinTrackSize.x, 500);
  EXPECT_EQ(info.ptMinTrackSize.y, 240);

  // The size grip is hidden while the window is maximized and comes back when it is restored.
  EXPECT_TRUE(IsWindowVisible(W().m_sizeGrip));
  ShowWindow(window, SW_MAXIMIZE);
  EXPECT_FALSE(IsWindowVisible(W().m_sizeGrip));
  ShowWindow(window, SW_RESTORE);
  EXPECT_TRUE(IsWindowVisible(W().m_sizeGrip));

  // The lower-right corner is the sizing corner.
  GetWindowRect(window, &rect);
  EXPECT_EQ(SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(rect.right - 5, rect.bottom - 5)), HTBOTTOMRIGHT);
  // A click on the Query tab's item still switches (the tab change is allowed).
  RECT item = {};
  ASSERT_TRUE(SendMessageA(W().m_tabControl, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item)));
  // Clicks the centre of the Query tab's item rectangle rather than selecting it by message, so
  // the click goes through the tab change as a user's would.
  Ui().Click(W().m_tabControl, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
  Ui().PumpUntilIdle();
  EXPECT_EQ(SelectedTab(W()), 1);
  EXPECT_TRUE(IsWindowVisible(W().m_tabPages[1]));
}

// The face name of a font. lfFaceName starts zero-filled, so a failed GetObjectA yields an empty
// string.
std::string FaceOf(HFONT font) {
  LOGFONTA log = {};
  GetObjectA(font, sizeof(log), &log);
  return log.lfFaceName;
}

struct FontCase {
  const char* profile;
  const char* face;
};
// The dialog face each machine profile should give. The title and path fonts are fixed whatever
// the profile.
const FontCase kFontCases[] = {{"xp-admin", "MS Shell Dlg 2"}, {"nt4-sp5-admin", "MS Shell Dlg"}};

// In a child: the Windows version is read once per process.
CHILD_TEST(SettingsWindowFonts, One) {
  // The parent passes a profile as the child's role; only the matching case runs in that child
  // process.
  for (const FontCase& c : kFontCases) {
    if (qtest::ChildRole() != c.profile) continue;
    FreshMachine machine(c.profile);
    StubNode top("Settings");
    RootEvaluator root(top);
    SettingsHost host(root);
    ASSERT_NE(host.Open(), nullptr);
    const SettingsWindowState& w = root.Window();
    EXPECT_EQ(FaceOf(w.m_dialogFont), c.face);
    EXPECT_EQ(FaceOf(w.m_boldFont), c.face);
    EXPECT_EQ(FaceOf(w.m_linkFont), c.face);
    EXPECT_EQ(FaceOf(w.m_titleFont), "Arial");
    EXPECT_EQ(FaceOf(w.m_pathFont), "Courier New");
    LOGFONTA link = {};
    GetObjectA(w.m_boldLinkFont, sizeof(link), &link);
    // The bold link font uses weight 800 and an underline. The title font's negative height asks
    // for a 16-unit character height.
    EXPECT_EQ(link.lfWeight, 800);
    EXPECT_TRUE(link.lfUnderline);
    LOGFONTA title = {};
    GetObjectA(w.m_titleFont, sizeof(title), &title);
    EXPECT_EQ(title.lfHeight, -16);
    EXPECT_EQ(title.lfWeight, 600);
  }
}

TEST(SettingsWindowFonts, ByWindowsVersion) {
  // Runs the child test once per profile. An exit code of 0 means every expectation in the child
  // passed.
  for (const FontCase& c : kFontCases) EXPECT_EQ(qtest::RunChild("SettingsWindowFonts.One", c.profile), 0) << c.profile;
}

TEST_F(StubWindowTest, AcceleratorKeys) {
  Open();
  // On the Query tab, Alt+Q does nothing more, and Alt+A and Alt+E reach no page command. A typed
  // Q goes to the query input as text.
  Ui().Alt('q');
  EXPECT_EQ(SelectedTab(W()), 1);
  EXPECT_TRUE(IsWindowVisible(W().m_tabPages[1]));
  EXPECT_FALSE(IsWindowVisible(W().m_tabPages[0]));
  Ui().Alt('Q');  // already there: nothing
  EXPECT_EQ(SelectedTab(W()), 1);
  Ui().Alt('a');  // ignored on the Query tab
  Ui().Alt('E');
  EXPECT_TRUE(m_top.commands.empty());
  SetFocus(W().m_queryInput);
  Ui().Type("Q");
  EXPECT_EQ(Ui().Text(W().m_queryInput), "Q");

  Ui().Alt('C');
  EXPECT_EQ(SelectedTab(W()), 0);
  EXPECT_TRUE(IsWindowVisible(W().m_tabPages[0]));
  SetFocus(W().m_cancelButton);
  // Alt+C while the Configuration tab is already showing moves the focus to the navigation tree.
  // Alt+A, Alt+R and Alt+E then send commands 2, 3 and 4 to the current page.
  Ui().Alt('c');  // again: the tree gets the focus
  EXPECT_EQ(GetFocus(), W().m_navTree);
  Ui().Alt('a');
  Ui().Alt('R');
  Ui().Alt('e');
  EXPECT_EQ(m_top.commands, (std::vector<int>{2, 3, 4}));
  // Return reaches the current page as a single OnEnterKey.
  Ui().Press(VK_RETURN);
  EXPECT_EQ(m_top.enters, 1);
}

TEST_F(StubWindowTest, OkAndCancel) {
  Open();
  m_root.SetModified(true);
  // A page that fails ValidateMembers blocks OK: no command reaches the host.
  m_top.valid = false;
  Ui().Click(W().m_okButton);
  EXPECT_TRUE(m_host->Commands().empty());
  m_top.valid = true;
  // A shown balloon stops OK too.
  m_root.Window().m_balloon = m_host->Parent();
  Ui().Click(W().m_okButton);
  EXPECT_TRUE(m_host->Commands().empty());
  m_root.Window().m_balloon = nullptr;
  Ui().Click(W().m_okButton);
  Ui().Click(W().m_cancelButton);
  // Each valid click posts one command. OK's lParam carries the OK button's handle.
  ASSERT_EQ(m_host->Commands().size(), 2u);
  EXPECT_EQ(m_host->Commands()[0].id, IDOK);
  EXPECT_EQ(m_host->Commands()[0].lParam, reinterpret_cast<LPARAM>(W().m_okButton));
  EXPECT_EQ(m_host->Commands()[1].id, IDCANCEL);
}

TEST_F(StubWindowTest, EnableEditing) {
  Open();
  m_root.SetModified(true);
  // Disabling editing turns off OK, Load Defaults and the query input, and passes false to the
  // current page's EnableControls.
  m_root.EnableEditing(false);
  EXPECT_FALSE(IsWindowEnabled(W().m_okButton));
  EXPECT_FALSE(IsWindowEnabled(W().m_loadDefaults));
  EXPECT_FALSE(IsWindowEnabled(W().m_queryInput));
  EXPECT_FALSE(m_top.controlsEnabled);
  m_root.EnableEditing(true);
  EXPECT_TRUE(IsWindowEnabled(W().m_okButton));
  EXPECT_TRUE(IsWindowEnabled(W().m_loadDefaults));
  EXPECT_TRUE(IsWindowEnabled(W().m_queryInput));
  EXPECT_TRUE(m_top.controlsEnabled);
  m_root.SetModified(false);
  // Re-enabling brings OK back only while the root is modified.
  m_root.EnableEditing(true);
  EXPECT_FALSE(IsWindowEnabled(W().m_okButton));
}

// An entry dialog of the top-level window, its size from its page unless saved.
struct EntryCase {
  const char* label;
  bool subPages;
  int labelWidth;
  int pageHeight;
  DWORD savedWidth, savedHeight;  // 0: nothing saved
};

TEST_F(StubWindowTest, EntryDialogSize) {
  // The third option is the remember flag, as in SizeSavedOnlyWhenRemembered, so the entry
  // dialog's saved size is consulted.
  Open(HostOptions{false, false, true, {30, 20, 640, 420}});
  RECT work = {};
  ASSERT_TRUE(QueryWorkArea(work));
  const int workHeight = work.bottom - work.top;
  const int cySize = GetSystemMetrics(SM_CYSIZE);
  const EntryCase cases[] = {
      {"no sub-pages, short page", false, 60, 100, 0, 0},
      {"sub-pages", true, 60, 100, 0, 0},
      {"tall page", false, 0, 400, 0, 0},
      {"taller than the work area", false, 0, 5000, 0, 0},
      {"saved size wins", false, 60, 100, 610, 470},
      {"a zero saved height is ignored", false, 60, 100, 610, 0},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.label);
    HKEY key = nullptr;
    // Each case starts with neither entry size value stored. Both values are written only when a
    // saved width is given, even if the saved height is 0.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quarvel\\Evaluators", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegDeleteValueA(key, "Entry Window Width");
    RegDeleteValueA(key, "Entry Window Height");
    if (c.savedWidth != 0) {
      RegSetValueExA(key, "Entry Window Width", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.savedWidth), 4);
      RegSetValueExA(key, "Entry Window Height", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.savedHeight), 4);
    }
    RegCloseKey(key);

    StubNode entry("Entry");
    entry.subPages = c.subPages;
    entry.labelWidth = c.labelWidth;
    entry.pageHeight = c.pageHeight;
    entry.SetContextName("Entry");
    // The child root is built over m_top, cleared, then initialised from m_root with the entry and
    // the host window as owner. The returned bool is expected to match the entry's sub-pages.
    RootEvaluator child(m_top);
    child.Clear();
    EXPECT_EQ(child.InitFromParent(m_root, &entry, m_host->Window()), c.subPages);
    entry.SetEditorContext(&child, &child, CodePageText("Entry", kTextAll, GetACP()));
    HWND dialog = child.CreateDialog(m_host->Window());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(W().m_dialogs, std::vector<HWND>{dialog});
    // The tree's width from the template (42 dialog units) when the size was taken.
    const int treeWidth = c.subPages ? DialogXToPixels(child.Window().m_tabPages[0], 42) : 0;
    // Example for "no sub-pages, short page": width = 0 + 60 + 432 - 40 = 452, and height = 100 +
    // cySize + 120. The height is cut to workHeight - 30 only when it would come within 30 of the
    // work area's height, then raised to at least 450.
    int width = treeWidth + c.labelWidth + 432 + (c.subPages ? 140 : -40);
    int height = c.pageHeight + cySize + 120;
    if (height + 30 > workHeight) height = workHeight - 30;
    height = std::max(height, 450);
    // A saved size replaces both computed values only when width and height are both non-zero. So
    // "a zero saved height is ignored" keeps the computed size.
    if (c.savedWidth > 0 && c.savedHeight > 0) {
      width = static_cast<int>(c.savedWidth);
      height = static_cast<int>(c.savedHeight);
    }
    // The window's minimum tracking size holds too.
    width = std::max(width, kSettingsMinWidth);
    if (!c.subPages) {
      EXPECT_EQ(GetWindowWidth(child.Window().m_navTree), 0);
      EXPECT_FALSE(IsWindowVisible(child.Window().m_navTree));
    }
    EXPECT_EQ(GetWindowWidth(dialog), width);
    EXPECT_EQ(GetWindowHeight(dialog), height);
    // Its commands go to the owner window, not the host.
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    DestroyWindow(dialog);
    // Destroying the dialog removes it from the owner's m_dialogs.
    EXPECT_TRUE(W().m_dialogs.empty());
  }
}

// found is true only when the key opens, the query succeeds and the value is a REG_DWORD. A
// missing key returns 0.
DWORD ReadDword(const char* name, bool& found) {
  HKEY key = nullptr;
  found = false;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quarvel\\Evaluators", 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD value = 0, size = sizeof(value), type = 0;
  found = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
          type == REG_DWORD;
  RegCloseKey(key);
  return value;
}

TEST_F(StubWindowTest, SizeSavedOnlyWhenRemembered) {
  // The false case must run first: its check that the key was never created holds only before the
  // true case has written values.
  for (bool remember : {false, true}) {
    SCOPED_TRACE(remember);
    HWND window = Open(HostOptions{false, false, remember, {30, 20, 640, 420}});
    SetWindowPos(window, nullptr, 0, 0, 720, 510, SWP_NOMOVE | SWP_NOZORDER);
    m_host->Close();
    bool found = false;
    const DWORD width = ReadDword("Settings Window Width", found);
    EXPECT_EQ(found, remember);
    const DWORD height = ReadDword("Settings Window Height", found);
    EXPECT_EQ(found, remember);
    HKEY key = nullptr;
    const bool keyMade =
        RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quarvel\\Evaluators", 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (keyMade) RegCloseKey(key);
    EXPECT_EQ(keyMade, remember);
    int32_t loadedWidth = -1, loadedHeight = -1;
    // LoadWindowSize reports whether sizes were saved. When none were, it leaves the outputs
    // untouched, so the width stays -1.
    EXPECT_EQ(m_root.LoadWindowSize(CodePageText("Settings", kTextAll, GetACP()), loadedWidth, loadedHeight), remember);
    if (remember) {
      EXPECT_EQ(width, 720u);
      EXPECT_EQ(height, 510u);
      EXPECT_EQ(loadedWidth, 720);
      EXPECT_EQ(loadedHeight, 510);
    } else {
      EXPECT_EQ(loadedWidth, -1);
    }
  }
}

TEST_F(StubWindowTest, NullCreationParameter) {
  // The settings dialog procedure given a zero creation parameter throws InvalidArgument. The
  // exception is caught here, around CreateDialogIndirectParamA.
  InstallSettingsEditor();
  const datavect<BYTE> bytes = BuildSettingsTemplate(m_root);
  try {
    CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), nullptr, SettingsDialogProc,
                               0);
    ADD_FAILURE() << "no exception";
  } catch (const CryptoPP::InvalidArgument& e) {
    EXPECT_EQ(std::string(e.what()), "lParam must point to a RootEvaluator");
  }
}

TEST_F(StubWindowTest, InjectedFailures) {
  const struct {
    const char* function;
    const char* match;
    const char* message;
    const char* operation;
  } cases[] = {
      {"SetWindowsHookExA", "", "Error setting window hook.", "SetWindowsHookEx"},
      {"CreateAcceleratorTableA", "", "Error creating accelerator table.", "CreateAcceleratorTable"},
      {"CreateFontIndirectA", "", "WM_GETFONT message returned invalid font handle", "WM_GETFONT"},
      {"CreateWindowExA", "STATIC", "CreateWindow call failed", "CreateWindow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    // Makes the named function fail with error code 8. A non-empty match, such as "STATIC", limits
    // the fault to the matching call. Each failure must surface as an OS_Error carrying its
    // message, the operation's name and that code.
    Faults().Add(c.function, 8, 1, c.match);
    try {
      Open();
      ADD_FAILURE() << "no exception";
    } catch (const CryptoPP::OS_Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(e.GetOperation(), c.operation);
      EXPECT_EQ(e.GetErrorCode(), 8);
    }
    Faults().Clear();
    m_host.reset();
    // Nothing of the failed window is left in the thread's slots.
    EXPECT_EQ(MsgFilterHookSlot(), nullptr);
    EXPECT_EQ(GetMessageHookSlot(), nullptr);
  }
  // A shared font: the fault set once the dialog manager has made the dialog's font.
  InstallSettingsEditor();
  const datavect<BYTE> bytes = BuildSettingsTemplate(m_root);
  // A lambda without captures converts to a DLGPROC. It arms the font fault on WM_SETFONT and then
  // forwards every message to the real procedure.
  const DLGPROC failFontsLater = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
    if (message == WM_SETFONT) Faults().Add("CreateFontIndirectA", 8, 1);
    return SettingsDialogProc(window, message, wParam, lParam);
  };
  try {
    CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), nullptr, failFontsLater,
                               reinterpret_cast<LPARAM>(&m_root));
    ADD_FAILURE() << "no exception";
  } catch (const CryptoPP::OS_Error& e) {
    EXPECT_EQ(std::string(e.what()), "Error creating font");
    EXPECT_EQ(e.GetOperation(), "CreateFontIndirect");
  }
  Faults().Clear();
  // A window opens again afterwards.
  EXPECT_NE(Open(), nullptr);
}

}  // namespace

namespace {

// COM is initialised on the thread: a probe's CoInitializeEx is not the first.
bool ComInitialized() {
  // S_OK means this probe was the thread's first initialisation. Any other result, including a
  // failure from a different model, means COM was already there. A success is undone at once, so
  // the probe leaves the count unchanged.
  const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(result)) CoUninitialize();
  return result != S_OK;
}

// The window pairs its own CoInitializeEx: the host's COM outlives it in every model.
TEST(SettingsWindowCom, PairedWithTheHostsInitialisation) {
  const struct {
    const char* label;
    // Each case chooses how the host initialises COM before the window opens.
    int hostModel;  // -1: the host has no COM
  } cases[] = {
      {"host apartment", COINIT_APARTMENTTHREADED}, {"host multithreaded", COINIT_MULTITHREADED}, {"no host COM", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FreshMachine machine;
    StubNode top("Settings");
    RootEvaluator root(top);
    SettingsHost host(root);
    CoUninitialize();  // the host's own; this case sets its model
    if (c.hostModel >= 0) {
      ASSERT_EQ(CoInitializeEx(nullptr, static_cast<DWORD>(c.hostModel)), S_OK);
    }
    ASSERT_NE(host.Open(), nullptr);
    EXPECT_TRUE(ComInitialized());
    // Only with a multithreaded host does the window hold no initialisation of its own. In the
    // other two cases it has one to release at close.
    EXPECT_EQ(root.Window().m_comInitialized, c.hostModel != COINIT_MULTITHREADED);
    host.Close();
    // After Close, COM stays only when the host initialised it. The test then releases the host's
    // own initialisation and expects none left.
    EXPECT_EQ(ComInitialized(), c.hostModel >= 0);
    if (c.hostModel >= 0) CoUninitialize();
    EXPECT_FALSE(ComInitialized());
  }
}

}  // namespace

namespace {

// Keys in an entry dialog in front of the top-level window.
TEST(EntryDialogKeys, TabMovesOnceAndAltCFocusesItsTree) {
  FreshMachine machine;
  StubNode top("Settings");
  RootEvaluator root(top);
  SettingsHost host(root);
  ASSERT_NE(host.Open(), nullptr);
  StubNode entry("Entry");
  entry.subPages = true;
  RootEvaluator child(top);
  child.InitFromParent(root, &entry, host.Window());
  entry.SetEditorContext(&child, &child, CodePageText("Entry", kTextAll, GetACP()));
  HWND dialog = child.CreateDialog(host.Window());
  ASSERT_NE(dialog, nullptr);
  SetForegroundWindow(dialog);
  const SettingsWindowState& w = child.Window();
  SetFocus(w.m_loadDefaults);
  // The expected focus target is the dialog's own next tab stop from Load Defaults. Landing
  // exactly there shows one Tab press moves the focus once.
  const HWND next = GetNextDlgTabItem(dialog, w.m_loadDefaults, FALSE);
  ASSERT_NE(next, w.m_loadDefaults);
  Ui().Press(VK_TAB);
  Ui().PumpUntilIdle();
  EXPECT_EQ(GetFocus(), next);
  SetFocus(w.m_loadDefaults);
  Ui().Alt('c');
  Ui().PumpUntilIdle();
  EXPECT_EQ(GetFocus(), w.m_navTree);
  Ui().Alt('a');
  Ui().PumpUntilIdle();
  // Alt+A in the entry dialog sends command 2 to the entry page only, never to the top-level
  // window's page.
  EXPECT_EQ(entry.commands, std::vector<int>{2});
  EXPECT_TRUE(top.commands.empty());
  DestroyWindow(dialog);
}

}  // namespace

namespace {

// Balloons through the root: one at a time, hidden by a mouse activation, and OK
// waits while one shows.
TEST(SettingsWindowBalloons, ThroughTheRoot) {
  FreshMachine machine;
  StubNode top("Settings");
  RootEvaluator root(top);
  SettingsHost host(root);
  HostOptions options;
  options.useBalloons = true;
  ASSERT_NE(host.Open(options), nullptr);
  const SettingsWindowState& w = root.Window();
  // With balloons on, no message bar is created.
  EXPECT_EQ(w.m_messageBar, nullptr);
  root.SetModified(true);
  root.ShowBalloonTip(w.m_cancelButton, u"Bad value", u"Error");
  ASSERT_NE(w.m_balloon, nullptr);
  Ui().Click(w.m_okButton);
  EXPECT_TRUE(host.Commands().empty());
  // A mouse activation of the host window hides the balloon. A later HideBalloonTip returns false
  // because none is showing, and OK then goes through once.
  SendMessageA(host.Window(), WM_MOUSEACTIVATE, 0, 0);
  EXPECT_EQ(w.m_balloon, nullptr);
  EXPECT_FALSE(root.HideBalloonTip());
  Ui().Click(w.m_okButton);
  ASSERT_EQ(host.Commands().size(), 1u);
}

}  // namespace

}  // namespace stub_window_test
