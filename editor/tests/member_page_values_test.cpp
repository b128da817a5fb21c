// A member page's values: the rows filled per kind, the reset modes, enabling by
// conditions, the saved help layout, "Load Defaults"; end to end over cfgshell's files.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "VoRarEzu/crypto/nocrt_random.h"
#include "VoRarEzu/text/number_text.h"
#include "VoRarEzu/text/text_convert.h"
#include "config/sections/settings_root.h"
#include "demo_window.h"
#include "editor/confirm_defaults.h"
#include "editor/editor_registry.h"
#include "evaluators/enum_info.h"
#include "settings_host.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "ui/ip_address_field.h"
#include "ui/password_edit.h"
#include "ui/text_measure.h"
#include "win/commctrl.h"
#include "winwrap/registry.h"

namespace member_page_values_test {

namespace {

using winplat::Ui;

// Looks up the member by name and returns its editing control; Row below returns any other window
// of the row (label, help toggle, side label) chosen by the MemberWindow selector.
HWND Control(MemberMapEvaluator& section, const char16_t* name) {
  return GetMemberWindow(section.AccessMemberInfo(name), kControlWindow);
}
HWND Row(MemberMapEvaluator& section, const char16_t* name, MemberWindow which) {
  return GetMemberWindow(section.AccessMemberInfo(name), which);
}

// What the member's control shows: "checked" or "unchecked", a combo's selected item,
// a dotted address, a password's plain text after its placeholder, else the text.
std::string Shown(MemberMapEvaluator& section, const char16_t* name) {
  const MemberInfo& member = section.AccessMemberInfo(name);
  HWND control = GetMemberWindow(member, kControlWindow);
  // The member's kind decides how the control is read, so the expected strings in the tests must
  // use the same form per kind.
  switch (member.m_kind) {
    case kMemberBoolean:
      // Only BST_CHECKED reads as "checked"; any other check state, indeterminate included, gives
      // "unchecked".
      return SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? "checked" : "unchecked";
    case kMemberWord32Enum:
    case kMemberByteEnum: {
      // CB_GETCURSEL gives a negative value (CB_ERR) when nothing is selected, which is reported
      // as "(none)" instead of reading item text.
      const LRESULT index = SendMessageA(control, CB_GETCURSEL, 0, 0);
      if (index < 0) return "(none)";
      // The item text is read into a fixed 256-byte buffer, zero-filled so the result ends even if
      // the item is empty.
      char text[256] = {};
      SendMessageA(control, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
      return text;
    }
    case kMemberIpAddress: {
      uint32_t address = 0;
      SendMessageA(control, kIpAddressGet, reinterpret_cast<WPARAM>(&address), 0);
      std::string text;
      FormatIpAddress(address, text);
      return text;
    }
    case kMemberEncryptedString: {
      Utf16Text plain;
      // When the plain text cannot be taken from the password edit (any result but 1), "(sealed)"
      // is returned; otherwise the control's placeholder text and the plain text are joined by one
      // space, e.g. "******* hunter2".
      if (SecurePasswordEdit_GetPlainText(control, &plain) != 1) return "(sealed)";
      return Ui().Text(control) + " " + CodePageText(plain, 1252).Str();
    }
    default:
      // Every other kind, numbers, strings and blobs included, is compared through the control's
      // window text.
      return Ui().Text(control);
  }
}

// Seals the text as the demo's password member keeps it (UTF-8).
void Seal(CryptBlock& block, const std::u16string& text) {
  // The UTF-16 text is first converted to UTF-8 bytes, the form the sealed block holds.
  const std::string bytes = WideToUtf8(WString(text));
  block.Plain().Assign(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  CodecLog log;
  // ASSERT_TRUE in a void helper only returns from Seal, so the calling test goes on; a failed
  // seal shows as an assertion failure here.
  ASSERT_TRUE(block.SetCryptFromPlain(log));
  // The plain copy is dropped after sealing, leaving the block with only its sealed bytes.
  block.ClearPlain();
}

// The saved layout values under the editor's key: name -> bytes.
std::map<std::string, std::string> SavedLayouts() {
  std::map<std::string, std::string> values;
  HKEY key = nullptr;
  // A missing key yields an empty map, which is what the tests compare against when no layout is
  // written.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quarvel\\Evaluators", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return values;
  // Values are enumerated by index until RegEnumValueA reports an error, which also happens at the
  // end of the list.
  for (DWORD index = 0;; ++index) {
    char name[256] = {};
    // Name and data lengths are in/out arguments, so they are set again on each pass; values
    // longer than 256 bytes make the call fail and end the loop.
    DWORD nameLength = sizeof name;
    BYTE data[256] = {};
    DWORD dataLength = sizeof data;
    DWORD type = 0;
    if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataLength) != ERROR_SUCCESS) break;
    // Only REG_BINARY values are kept, and the explicit length keeps embedded zero bytes in the
    // string.
    if (type == REG_BINARY) values[name] = std::string(reinterpret_cast<char*>(data), dataLength);
  }
  RegCloseKey(key);
  return values;
}

// Opens the key for reading only to learn whether it exists; the handle is closed at once.
bool EvaluatorsKeyExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quarvel\\Evaluators", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// Writes one binary layout value under the editor's key; tests use it to preload layouts before a
// window opens and to overwrite one while it is open.
void SaveLayout(const char* name, const std::string& bytes) {
  datavect<BYTE> data;
  data.Assign(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  ASSERT_TRUE(RUDuv::RegValueWriter(kEvaluatorsKeyPath, name, data, REG_BINARY).Succeeded());
}

// Answers the confirm-defaults dialog at its first idle time with the steps ("tick",
// "ok", "cancel"); a dialog still open later is cancelled.
void AnswerConfirm(const std::vector<std::string>& steps) {
  // The idle handler receives the modal context; it acts only when a modal window is present.
  Ui().OnIdle([steps](winplat::ModalContext& m) {
    if (m.window == nullptr) return;
    // Only the first idle call performs the steps; on any later call the dialog is ended with
    // IDCANCEL, so a dialog left open or opened again cannot block the test.
    if (m.idleCalls != 1) {
      EndDialog(m.window, IDCANCEL);
      return;
    }
    // Steps run in the given order, so "tick" sets the check box before "ok" or "cancel" closes
    // the dialog.
    for (const std::string& step : steps) {
      if (step == "tick") Ui().Click(GetDlgItem(m.window, ConfirmDefaultsDialog::kCheckBoxId));
      if (step == "ok") Ui().Click(GetDlgItem(m.window, IDOK));
      if (step == "cancel") Ui().Click(GetDlgItem(m.window, IDCANCEL));
    }
  });
}

// Secrets are sealed with random bytes: the generator is set up before any window.
class MemberPageValues : public ::testing::Test {
 protected:
  // Held for the whole test as a fixture member, so it is in place before the test body creates
  // windows and stays until they are gone.
  NoCrtRandomScope m_random;
};

TEST_F(MemberPageValues, EachKindFillsItsControl) {
  // DemoWindow opens the demo page with its controls; a null window means nothing else can be
  // checked.
  DemoWindow demo;
  ASSERT_NE(demo.window, nullptr);
  demo::DemoSection& s = demo.section;
  // In order: an enumeration value that is not listed keeps the selection before it.
  struct Case {
    const char16_t* member;
    std::function<void()> set;
    std::string shown;
  } cases[] = {
      {u"enabled", [&] { s.enabled = 1; }, "checked"},
      {u"enabled", [&] { s.enabled = 2; }, "unchecked"},
      {u"enabled", [&] { s.enabled = 0; }, "unchecked"},
      {u"count", [&] { s.count = 4294967295u; }, "4294967295"},
      {u"small", [&] { s.small = 255; }, "255"},
      {u"level", [&] { s.level = 3; }, "high"},
      {u"level", [&] { s.level = 99; }, "high"},
      {u"color", [&] { s.color = 2; }, "green"},
      {u"shade", [&] { s.shade = 8; }, "cyan"},
      {u"address", [&] { s.address = 0xC0A80102; }, "192.168.1.2"},
      {u"title", [&] { s.title = u"Zo\u00eb \u263a"; }, "Zo\xEB ?"},
      {u"legacy", [&] { s.legacy = "na\xEFve"; }, "na\xEFve"},
      {u"name", [&] { s.name = NoCrtString("\303\274ber"); }, "\374ber"},
      {u"name", [&] { s.name = NoCrtString(); }, ""},
      {u"secret", [&] { Seal(s.secret, u"hunter2"); }, "******* hunter2"},
      {u"blob", [&] { s.blob = std::string("\x0A\x0B\xFF", 3); }, "0A0BFF"},
      {u"blob", [&] { s.blob.clear(); }, ""},
  };
  // Each case sets a field, reloads the controls with mode 0 (no reset) and reads the control
  // back; enabled = 2 shows "unchecked" because only 1 is checked, and level = 99 keeps "high"
  // from the case before.
  for (const Case& c : cases) {
    // Members repeat across cases, so the trace names both the member and the expected text.
    SCOPED_TRACE(WideToUtf8(WString(c.member)) + " " + c.shown);
    c.set();
    s.RefreshControls(0);
    EXPECT_EQ(Shown(s, c.member), c.shown);
  }
  // The embedded page shows its own values.
  s.inner.depth = 42;
  // Refreshing the outer page also reloads the rows of its embedded page.
  s.RefreshControls(0);
  EXPECT_EQ(Shown(s.inner, u"depth"), "42");
}

TEST_F(MemberPageValues, ResetModesReachTheirPages) {
  // Each mode is run on a fresh window; the flags state which fields end up at their defaults
  // (count 100, depth 5, tiny size 3) after that refresh.
  struct Case {
    int mode;
    bool thisPage;  // this page and its embedded page reset
    bool ownPages;  // the nested pages of their own reset
    bool password;  // the own-dialog password reset
  } cases[] = {{0, false, false, false}, {2, true, false, true}, {3, true, true, true}, {7, true, true, true}};
  // Per the table, mode 0 resets nothing, mode 2 resets this page, its embedded page and the
  // password, and modes 3 and 7 also reset the nested pages of their own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    DemoWindow demo;
    ASSERT_NE(demo.window, nullptr);
    DemoPages& s = demo.section;
    // The changes go through the root's command processor; the committed new binding makes the
    // list differ from its default.
    for (const char16_t* line : {u"count 5", u"inner.depth 9", u"tiny.size 27", u"password.Set \"pw\"",
                                 u"bindings.New.port 2222", u"bindings.NewCommit"})
      demo.Root().Process(line);
    ASSERT_FALSE(s.bindings.IsDefault());
    // The refresh mode alone decides which pages are reset before the controls are reloaded.
    s.RefreshControls(c.mode);
    EXPECT_EQ(s.count == 100, c.thisPage);
    EXPECT_EQ(Shown(s, u"count"), c.thisPage ? "100" : "5");
    EXPECT_EQ(s.inner.depth == 5, c.thisPage);
    EXPECT_EQ(Shown(s.inner, u"depth"), c.thisPage ? "5" : "9");
    EXPECT_EQ(s.tiny.size == 3, c.ownPages);
    // In mode 2 the tiny page's field keeps 27 while its row shows the default "3"; in the other
    // modes the row shows the field's value.
    EXPECT_EQ(Shown(s.tiny, u"size"), c.ownPages || c.mode == 0 ? UIntToString(s.tiny.size) : "3");
    EXPECT_EQ(s.bindings.IsDefault(), c.ownPages);
    EXPECT_EQ(s.password.IsDefault(), c.password);
    // The list's side label follows.
    WString summary;
    // The list's summary, converted to code page 1252, must match the side label after every mode.
    s.bindings.GetSummary(summary);
    EXPECT_EQ(Ui().Text(Row(s, u"bindings", kSideControlWindow)), CodePageText(summary, 1252).Str());
  }
}

TEST_F(MemberPageValues, UpdateButtonsFollowsConditions) {
  DemoWindow demo;
  ASSERT_NE(demo.window, nullptr);
  DemoPages& s = demo.section;
  // Builds a new condition each time, true only while s.enabled equals 1, so each row holds its
  // own condition object.
  auto onlyWhenEnabled = [&] {
    return RefPtr<MemberCondition>(MakeByteEqualCondition(&s.enabled, ByteConditionOperands(1), nullptr));
  };
  s.AccessMemberInfo(u"count").SetCondition(onlyWhenEnabled());
  s.AccessMemberInfo(u"inner").SetCondition(onlyWhenEnabled());
  s.AccessMemberInfo(u"tiny").SetCondition(onlyWhenEnabled());
  // The values 0, 1, 0 check that rows are disabled, enabled and disabled again.
  for (BYTE enabled : {0, 1, 0}) {
    SCOPED_TRACE(enabled);
    s.enabled = enabled;
    // While editing is on, UpdateButtons returns true after applying the conditions.
    EXPECT_TRUE(s.UpdateButtons());
    EXPECT_EQ(Ui().Enabled(Row(s, u"count", kLabelWindow)), enabled == 1);
    EXPECT_EQ(Ui().Enabled(Control(s, u"count")), enabled == 1);
    // Rows without conditions on a top page are left alone.
    EXPECT_TRUE(Ui().Enabled(Control(s, u"small")));
    // The embedded page takes the row's state for its rows without conditions.
    EXPECT_EQ(s.inner.EditorState().m_enabled, enabled);
    EXPECT_EQ(Ui().Enabled(Control(s.inner, u"depth")), enabled == 1);
    EXPECT_EQ(Ui().Enabled(Row(s.inner, u"depth", kLabelWindow)), enabled == 1);
    // A page of its own gets the flag; its link follows the row.
    EXPECT_EQ(s.tiny.EditorState().m_enabled, enabled);
    EXPECT_EQ(Ui().Enabled(Control(s, u"tiny")), enabled == 1);
  }
  // Editing switched off: nothing changes.
  demo.Root().Window().m_editingEnabled = false;
  s.enabled = 1;
  EXPECT_FALSE(s.UpdateButtons());
  EXPECT_FALSE(Ui().Enabled(Control(s, u"count")));
  EXPECT_EQ(s.inner.EditorState().m_enabled, 0);
  demo.Root().Window().m_editingEnabled = true;
}

TEST_F(MemberPageValues, LinksKeepTheirCaptionsAndShowSummariesBeside) {
  DemoWindow demo;
  ASSERT_NE(demo.window, nullptr);
  DemoPages& s = demo.section;
  // The link control and its side label are separate windows; only the side label's text is
  // expected to change.
  HWND link = Control(s, u"bindings");
  HWND side = Row(s, u"bindings", kSideControlWindow);
  ASSERT_NE(side, nullptr);
  const std::string caption = Ui().Text(link);
  const std::string before = Ui().Text(side);
  // Two bindings are added and committed so the list's summary differs from the one captured
  // before.
  for (const char16_t* line :
       {u"bindings.New.port 2222", u"bindings.NewCommit", u"bindings.New.port 2223", u"bindings.NewCommit"})
    demo.Root().Process(line);
  // UpdateButtons is what refreshes the side label here.
  EXPECT_TRUE(s.UpdateButtons());
  WString summary;
  s.bindings.GetSummary(summary);
  const std::string text = CodePageText(summary, 1252).Str();
  EXPECT_NE(text, before);
  EXPECT_EQ(Ui().Text(side), text);
  EXPECT_EQ(Ui().Text(link), caption);
  const RECT box = Ui().Rect(side);
  // The side label is sized to its text: the summary's extent in the page font plus 10 pixels.
  EXPECT_EQ(box.right - box.left, GetTextExtentW(MakeUtf16Text(summary), side, demo.Page().PageFont()).cx + 10);
  // Links without a side label (an empty summary) keep their captions.
  EXPECT_EQ(Row(s, u"tiny", kSideControlWindow), nullptr);
  EXPECT_EQ(Ui().Text(Control(s, u"tiny")), "tiny");
  // A password's summary tells whether one is set.
  EXPECT_EQ(Ui().Text(Row(s, u"password", kSideControlWindow)), "not set");
  EXPECT_EQ(Ui().Text(Control(s, u"password")), "password");
}

TEST_F(MemberPageValues, EnableControlsReachesEmbeddedRows) {
  DemoWindow demo;
  ASSERT_NE(demo.window, nullptr);
  DemoPages& s = demo.section;
  // Disabling first, then enabling, checks both directions on top, embedded and own-page rows.
  for (bool enable : {false, true}) {
    s.EnableControls(enable);
    EXPECT_EQ(Ui().Enabled(Control(s, u"count")), enable);
    EXPECT_EQ(Ui().Enabled(Row(s, u"count", kLabelWindow)), enable);
    EXPECT_EQ(Ui().Enabled(Control(s.inner, u"depth")), enable);
    EXPECT_EQ(Ui().Enabled(Control(s.tiny, u"size")), enable);
    // Help toggles stay.
    EXPECT_TRUE(Ui().Enabled(Row(s, u"enabled", kHelpToggleWindow)));
  }
}

// A section without any help text.
class PlainSection : public MemberMapEvaluator {
 public:
  // Registers a single Word32 member with no help text, so the page has nothing to remember in its
  // layout.
  void RegisterMembers(MemberMap& map) override { AddMember(map, MemberInfo::MakeWord32(u"count", &count, 1)); }
  uint32_t count = 1;
};

TEST_F(MemberPageValues, LayoutIsSavedWhenTheWindowCloses) {
  // The bytes the demo's list page writes for its column widths; they are compared as written.
  const std::string kListWidths("\x00\x00\x00\x78\x00\x00\x00\x78", 8);
  // Saved bytes come back as they were loaded: the description row of the embedded
  // page first, then its member rows.
  const std::map<std::string, std::string> saved = {
      {"Settings", std::string("\x01", 1)}, {"inner", std::string("\x00\x01", 2)}, {"tiny", std::string("\x01", 1)}};
  {
    // Each block uses its own FreshMachine, so values written in one block do not reach the next.
    winplat::testing::FreshMachine machine;
    for (const auto& [name, bytes] : saved) SaveLayout(name.c_str(), bytes);
    {
      DemoPages section;
      RootEvaluator root(section);
      SettingsHost host(root);
      HostOptions options;
      // With rememberLayout set, the host loads the saved layouts when opening and writes them
      // when closing.
      options.rememberLayout = true;
      ASSERT_NE(host.Open(options), nullptr);
      Ui().PumpUntilIdle();
      // The embedded page's description row is collapsed, its depth row expanded.
      const MemberMapPage& inner = *MemberMapPage::Of(section.inner);
      HWND depthToggle = Row(section.inner, u"depth", kHelpToggleWindow);
      // The embedded page has two help rows, its description row and its depth row.
      ASSERT_EQ(inner.HelpRows().size(), 2u);
      // Only the row whose toggle is the depth toggle may be expanded.
      for (const auto& [toggle, row] : inner.HelpRows()) EXPECT_EQ(row.expanded, toggle == depthToggle);
      // Nothing is written while the window is open.
      SaveLayout("inner", std::string("\x01\x01", 2));
      // Closing the window writes each page's layout.
      host.Close();
    }
    // The demo's list page saves its two column widths beside them.
    std::map<std::string, std::string> written = saved;
    written["bindings"] = kListWidths;
    EXPECT_EQ(SavedLayouts(), written);
  }
  // A fresh machine: every row starts collapsed; the rows opened by their toggles are
  // saved open.
  {
    winplat::testing::FreshMachine machine;
    DemoPages section;
    RootEvaluator root(section);
    SettingsHost host(root);
    HostOptions options;
    options.rememberLayout = true;
    ASSERT_NE(host.Open(options), nullptr);
    Ui().PumpUntilIdle();
    // The top page's help toggle is clicked like a user would, opening its description row.
    Ui().Click(Row(section, u"enabled", kHelpToggleWindow));
    // Below the visible part of the page: pressed as the page procedure passes it on.
    MemberMapPage::Of(section.inner)->OnHelpToggleState(Row(section.inner, u"depth", kHelpToggleWindow));
    Ui().PumpUntilIdle();
    host.Close();
    const std::map<std::string, std::string> expected = {{"Settings", std::string("\x01", 1)},
                                                         {"inner", std::string("\x00\x01", 2)},
                                                         {"tiny", std::string("\x00", 1)},
                                                         {"bindings", kListWidths}};
    EXPECT_EQ(SavedLayouts(), expected);
  }
  // A page without help writes no value.
  {
    winplat::testing::FreshMachine machine;
    PlainSection section;
    RootEvaluator root(section);
    SettingsHost host(root);
    HostOptions options;
    options.rememberLayout = true;
    ASSERT_NE(host.Open(options), nullptr);
    // A section without help text reports no help, so its page has no layout to save.
    EXPECT_FALSE(section.HasHelp());
    host.Close();
    EXPECT_TRUE(SavedLayouts().empty());
  }
  // Layouts not remembered: no key at all.
  {
    winplat::testing::FreshMachine machine;
    DemoPages section;
    RootEvaluator root(section);
    SettingsHost host(root);
    // Opened without options, so layouts are not remembered.
    ASSERT_NE(host.Open(), nullptr);
    // Asked directly, the page declines to save and creates no key.
    EXPECT_FALSE(MemberMapPage::Of(section)->SaveLayout());
    host.Close();
    EXPECT_FALSE(EvaluatorsKeyExists());
  }
}

TEST_F(MemberPageValues, HelpAndSubPages) {
  DemoWindow demo;
  ASSERT_NE(demo.window, nullptr);
  EXPECT_TRUE(demo.section.HasHelp());
  EXPECT_TRUE(demo.section.HasSubPages());
  EXPECT_TRUE(demo.section.inner.HasHelp());
  // The embedded section has help of its own but no sub-pages.
  EXPECT_FALSE(demo.section.inner.HasSubPages());
}

TEST_F(MemberPageValues, LoadDefaultsAsksThroughThePage) {
  struct Case {
    const char* what;
    // Each inner vector answers one opening of the dialog; "tick, Cancel, then OK" shows the tick
    // does not carry over to the second dialog, so only this page is reset.
    std::vector<std::vector<std::string>> dialogs;  // the steps in each dialog, in turn
    bool thisPage;
    bool ownPages;
  } cases[] = {
      {"Cancel", {{"cancel"}}, false, false},
      {"OK", {{"ok"}}, true, false},
      {"tick, OK", {{"tick", "ok"}}, true, true},
      {"tick, Cancel, then OK", {{"tick", "cancel"}, {"ok"}}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DemoWindow demo;
    ASSERT_NE(demo.window, nullptr);
    DemoPages& s = demo.section;
    const SettingsWindowState& w = demo.State();
    // The commands change this page, a page of its own and the list, without marking the window
    // modified.
    for (const char16_t* line : {u"count 5", u"tiny.size 27", u"bindings.New.port 2222", u"bindings.NewCommit"})
      demo.Root().Process(line);
    s.RefreshControls(0);
    ASSERT_FALSE(w.m_modified);
    // The window's "Load Defaults" link asks the page shown.
    ASSERT_EQ(w.m_currentPage, &s);
    // For each dialog the answer is armed, the link is clicked to open the modal dialog, and the
    // idle handler is cleared so it cannot act on later dialogs.
    for (const std::vector<std::string>& steps : c.dialogs) {
      AnswerConfirm(steps);
      Ui().Click(w.m_loadDefaults);
      Ui().OnIdle(nullptr);
    }
    EXPECT_EQ(s.count == 100, c.thisPage);
    EXPECT_EQ(Shown(s, u"count"), c.thisPage ? "100" : "5");
    EXPECT_EQ(s.tiny.size == 3, c.ownPages);
    EXPECT_EQ(s.bindings.IsDefault(), c.ownPages);
    // Only a reset of this page marks the window modified and enables OK.
    EXPECT_EQ(w.m_modified, c.thisPage);
    EXPECT_EQ(IsWindowEnabled(w.m_okButton) != FALSE, c.thisPage);
  }
}

// The settings window over files written by cfgshell.
class MemberPageEndToEnd : public ::testing::Test {
 protected:
  // Runs a cfgshell script against the test machine's files and returns its output.
  std::string Shell(const std::string& script) { return RunCfgShell(m_machine.Root(), script); }

  // Ends by saving to C:\settings.bin; the file name inside the quotes reaches the script with
  // doubled backslashes.
  static constexpr const char* kChanges =
      "server.acceptDelayMs 500\n"
      "server.omitVersion 1\n"
      "server.bindings.New.port 2222\n"
      "server.bindings.NewCommit\n"
      "server.logging.logToFile 0\n"
      "server.logging.logFileDir \"D:\\\\Server Logs\"\n"
      "server.logging.logFileRolloverMb 64\n"
      "server.logging.logFileRolloverRepeatHr 12\n"
      "session.loginTimeout 120\n"
      "session.maxLoginAttempts 7\n"
      "session.clearPwFromCacheOnFailure 1\n"
      "save C:\\settings.bin\n";

  // Selects a page in the navigation tree.
  static void Select(SettingsHost& host, Evaluator& page) {
    // Selecting the tree item with TVGN_CARET makes that page current; pumping lets the page
    // switch finish.
    SendMessageA(host.State().m_navTree, TVM_SELECTITEM, TVGN_CARET,
                 reinterpret_cast<LPARAM>(page.EditorState().m_navItem));
    Ui().PumpUntilIdle();
  }

  // Members are built in order, so the random scope is set up before the machine and outlives it.
  NoCrtRandomScope m_random;
  winplat::testing::FreshMachine m_machine;
};

TEST_F(MemberPageEndToEnd, PagesShowWhatCfgshellAnswers) {
  // An empty output is taken as a successful run of the changes.
  ASSERT_EQ(Shell(kChanges), "");
  SettingsHost host("C:\\settings.bin");
  ASSERT_TRUE(host.Loaded());
  ASSERT_NE(host.Open(), nullptr);
  Ui().PumpUntilIdle();
  // dynamic_cast on a reference throws std::bad_cast if the root is not a SettingsRoot.
  auto& root = dynamic_cast<SettingsRoot&>(host.Store().RootNode());
  // Inside this test the name Row means this struct, hiding the Row helper above.
  struct Row {
    const char* path;
    MemberMapEvaluator* section;
    const char16_t* member;
  } rows[] = {
      {"server.acceptDelayMs", &root.server, u"acceptDelayMs"},
      {"server.omitVersion", &root.server, u"omitVersion"},
      {"server.logging.logToFile", &root.server.logging, u"logToFile"},
      {"server.logging.logFileDir", &root.server.logging, u"logFileDir"},
      {"server.logging.logFileRolloverMb", &root.server.logging, u"logFileRolloverMb"},
      {"server.logging.logFileRolloverRepeatHr", &root.server.logging, u"logFileRolloverRepeatHr"},
      {"server.logging.logFileLevel", &root.server.logging, u"logFileLevel"},
      {"session.loginTimeout", &root.session, u"loginTimeout"},
      {"session.maxLoginAttempts", &root.session, u"maxLoginAttempts"},
      {"session.clearPwFromCacheOnFailure", &root.session, u"clearPwFromCacheOnFailure"},
      {"session.pwCacheAutoSave", &root.session, u"pwCacheAutoSave"},
  };
  // Each path is asked of cfgshell separately by loading the saved file and querying it;
  // logFileLevel and pwCacheAutoSave are not set in kChanges, so their defaults are compared.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    std::string answer = Shell(std::string("load C:\\settings.bin\nq ") + row.path + "\n");
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    const MemberInfo& member = row.section->AccessMemberInfo(row.member);
    std::string expected = answer;
    // A boolean answer of "1" or "true" must show as checked; anything else as unchecked.
    if (member.m_kind == kMemberBoolean) {
      expected = answer == "1" || answer == "true" ? "checked" : "unchecked";
    } else if (member.m_enumInfo != nullptr) {
      WString caption;
      const WString name = Utf8ToWide(answer);
      // An enumeration answer is the item name; when the enum info gives a non-empty caption for
      // it, the control is expected to show that caption instead.
      if (member.m_enumInfo->GetCaption(name, caption) && !caption.empty()) expected = WideToUtf8(caption);
    }
    EXPECT_EQ(Shown(*row.section, row.member), expected) << "cfgshell: " << answer;
  }
}

TEST_F(MemberPageEndToEnd, LoadDefaultsOnTheServerPageIsServerSetDefaults) {
  ASSERT_EQ(Shell(kChanges), "");
  // The reference for a ticked reset: the whole tree after server.SetDefaults on the saved file.
  const std::string defaults = Shell("load C:\\settings.bin\nserver.SetDefaults\nq %\n");
  // The bindings as kChanges left them, the reference for an unticked reset.
  const std::string bindings = Shell("load C:\\settings.bin\nq server.bindings.%\n");
  for (bool tick : {true, false}) {
    SCOPED_TRACE(tick);
    // The file is rewritten each pass because the previous pass saved over it.
    ASSERT_EQ(Shell(kChanges), "");
    {
      SettingsHost host("C:\\settings.bin");
      ASSERT_TRUE(host.Loaded());
      ASSERT_NE(host.Open(), nullptr);
      Ui().PumpUntilIdle();
      const SettingsWindowState& w = host.State();
      auto& root = dynamic_cast<SettingsRoot&>(host.Store().RootNode());
      Select(host, root.server);
      ASSERT_EQ(w.m_currentPage, &root.server);
      AnswerConfirm(tick ? std::vector<std::string>{"tick", "ok"} : std::vector<std::string>{"ok"});
      Ui().Click(w.m_loadDefaults);
      Ui().OnIdle(nullptr);
      // After the reset the page shows 200, where kChanges had set 500.
      EXPECT_EQ(Shown(root.server, u"acceptDelayMs"), "200");
      Ui().Click(w.m_okButton);
      Ui().PumpUntilIdle();
      // Pressing OK records exactly one command and saves the file.
      ASSERT_EQ(host.Commands().size(), 1u);
      EXPECT_TRUE(host.Saved());
    }
    if (tick) {
      // With the box ticked the saved tree equals the SetDefaults result, so the bindings and
      // logging were reset as well.
      EXPECT_EQ(Shell("load C:\\settings.bin\nq %\n"), defaults);
    } else {
      EXPECT_EQ(Shell("load C:\\settings.bin\nq server.bindings.%\n"), bindings);
      EXPECT_EQ(Shell("load C:\\settings.bin\nq server.acceptDelayMs\n"), "200\n");
      // The logging page has a page of its own: untouched.
      EXPECT_EQ(Shell("load C:\\settings.bin\nq server.logging.logFileRolloverMb\n"), "64\n");
    }
  }
}

}  // namespace

}  // namespace member_page_values_test
