// Editing on a member page: controls read back per kind, typing and leaving, error
// balloons, byte ranges, suggestions, links, the check of stored values before OK,
// Enter, and the password edit in the member's code page.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <cryptopp/cryptlib.h>
#include "VoRarEzu/crypto/nocrt_random.h"
#include "VoRarEzu/text/text_convert.h"

#include "config/rules/proxy_profile_list.h"
#include "config/sections/settings_root.h"
#include "demo_window.h"
#include "editor/combo_choice.h"
#include "editor/password_page.h"
#include "settings_host.h"
#include "testing/source_tree.h"
#include "ui/ip_address_field.h"
#include "ui/password_edit.h"
#include "win/commctrl.h"
#include "win/commdlg.h"
#include "winplat/com.h"

namespace member_page_edit_test {

namespace {

using winplat::Ui;

// Finds the member's main control window, the one a user types into or clicks, as opposed to the
// side window that carries a browse link or a summary.
HWND Control(MemberMapEvaluator& section, const char16_t* name) {
  return GetMemberWindow(section.AccessMemberInfo(name), kControlWindow);
}

// Focuses the control, selects its whole text and types over it.
void TypeOver(HWND control, const std::string& text) {
  // Pumping after SetFocus lets a composite control, such as a suggestion box, pass the focus on
  // to its inner edit, so GetFocus below returns the window that actually takes the keys.
  SetFocus(control);
  Ui().PumpUntilIdle();
  HWND edit = GetFocus();
  // Selecting from 0 to -1 selects the whole text, so the typed text replaces the old value
  // instead of being inserted into it.
  SendMessageA(edit, EM_SETSEL, 0, -1);
  Ui().Type(text);
}

// Returns its argument unchanged; it marks an expected value as raw stored bytes rather than
// readable text.
std::string Bytes(const std::string& s) { return s; }

// A password whose dialog fails with a cryptographic error.
class FailingPassword : public ProxyPasswordEvaluator {
 public:
  // The linked dialog never opens; the throw lets a click on the link show how the page reports a
  // cryptographic error (see the error-box case below).
  void ShowEditor() override {
    throw CryptoPP::Exception(CryptoPP::Exception::OTHER_ERROR, "The keys are unreadable.");
  }
};

// A stored password whose keys the test can take away.
class WithdrawableKeyBlock : public CryptBlock {
 public:
  // While keysGone is set, both key accessors return null, so sealing a new password cannot
  // succeed; clearing it makes the same fixed keys available again.
  const uint8_t* CipherKey() const override { return keysGone ? nullptr : kKeys; }
  const uint8_t* MacKey() const override { return keysGone ? nullptr : kKeys + 16; }
  bool keysGone = false;

 private:
  // Fixed keys, so a value sealed before the keys are withdrawn can still be opened after they
  // return; the first 16 bytes serve as the cipher key and the last 16 as the MAC key.
  static constexpr uint8_t kKeys[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                        17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
};

// A section with what the demo lacks: the proxy profiles with a member suggesting
// their names, a captioned port, browse members, a password with withdrawable keys.
class EditSection : public MemberMapEvaluator {
 public:
  // Defaults come first, and ResetNames then overrides the profile and the port, so the section
  // starts from "Corp" and 22 rather than the registered defaults.
  EditSection() {
    SetDefaults(false);
    ResetNames();
  }
  // Called again by EditWindow after the root has processed the profile instructions, so these two
  // values are the ones in place when the window opens.
  void ResetNames() {
    profile = NoCrtString("Corp");
    port = 22;
  }
  void RegisterMembers(MemberMap& map) override {
    AddMember(map, MemberInfo::MakeConstructed(u"proxyProfiles", &proxyProfiles));
    // The suggestion query lists the names of the proxy profiles; the combo box is expected to
    // hold "Corp" and "Default", and a text matching neither is refused.
    AddMember(map, MemberInfo::MakeCodePageStringNc(u"profile", &profile, "Default", 65001)
                       .SetCaption(u"Proxy profile")
                       .SetValuesQuery(u"$proxyProfiles.All.profileName"));
    // The caption, not the member name, appears in range errors, as in "The value must be between
    // 1 and 65535. (Port)".
    AddMember(
        map, MemberInfo::MakeWord32(u"port", &port, 22).SetCaption(u"Port").SetValidator(new RangeValidator(1, 65535)));
    // Browse kind 1 is the kind that the file-dialog case uses; the folder member below uses kind
    // 2 and the folder browser.
    AddMember(map, MemberInfo::MakeCodePageString(u"logFile", &logFile, "", 1252).SetBrowseKind(1));
    AddMember(map,
              MemberInfo::MakeCodePageString(u"logDir", &logDir, "", 1252).SetCaption(u"Log folder").SetBrowseKind(2));
    // A constructed member whose editor throws, reached through its link.
    AddMember(map, MemberInfo::MakeConstructed(u"failing", &failing));
    // The keyed block is stored encrypted, so whether a password typed into its edit can be sealed
    // depends on keysGone.
    AddMember(map, MemberInfo::MakeEncryptedString(u"keyed", &keyed, 65001));
  }
  ProxyProfileList proxyProfiles;
  FailingPassword failing;
  NoCrtString profile;
  uint32_t port = 0;
  std::string logFile;
  std::string logDir;
  WithdrawableKeyBlock keyed;
};

// The edit section as the top of a settings window, profiles "Corp" and "Default".
class EditWindow {
 public:
  // Members are initialized in declaration order: the fresh machine, then section, then m_root
  // bound to section, then the host opened over the root.
  explicit EditWindow(const HostOptions& options = {}, const std::string& profile = "xp-admin")
      : m_machine(profile), m_root(section) {
    // New followed by NewCommit adds a profile named "Corp", which the profile member's suggestion
    // list then offers.
    m_root.Process(u"proxyProfiles.New.profileName \"Corp\"");
    m_root.Process(u"proxyProfiles.NewCommit");
    section.ResetNames();
    m_host = std::make_unique<SettingsHost>(m_root);
    window = m_host->Open(options);
    // Pumping lets the window finish creating its pages and controls before any case looks them
    // up.
    Ui().PumpUntilIdle();
  }
  // Closes the host and its window while the root and the section it edits still exist.
  ~EditWindow() { m_host.reset(); }
  const SettingsWindowState& State() const { return m_root.Window(); }
  RootEvaluator& Root() { return m_root; }

 private:
  // Declared first, so the machine is built before, and destroyed after, every member that works
  // on it.
  winplat::testing::FreshMachine m_machine;

 public:
  // Declared before m_root, so the section already exists when the root's constructor receives it.
  EditSection section;
  HWND window = nullptr;

 private:
  RootEvaluator m_root;
  std::unique_ptr<SettingsHost> m_host;
};

// The balloon's title and text, or the message bar's text with an empty title.
std::pair<std::string, std::string> ShownError(const SettingsWindowState& w) {
  // A balloon takes precedence; the message bar counts only while it is visible, and when neither
  // is shown both strings are empty.
  if (w.m_balloon != nullptr) {
    const winplat::TooltipInfo tip = Ui().Tooltip(w.m_balloon);
    return {tip.title, tip.text};
  }
  if (w.m_messageBar != nullptr && IsWindowVisible(w.m_messageBar)) return {"", Ui().Text(w.m_messageBar)};
  return {"", ""};
}

HTREEITEM TreeSelection(const SettingsWindowState& w) {
  // TVGN_CARET asks the tree for its selected item, which is the page being shown.
  return reinterpret_cast<HTREEITEM>(SendMessageA(w.m_navTree, TVM_GETNEXTITEM, TVGN_CARET, 0));
}

class MemberPageEdit : public ::testing::Test {
 protected:
  NoCrtRandomScope m_random;
};

TEST_F(MemberPageEdit, ReadBackPerKind) {
  DemoWindow demo;
  ASSERT_NE(demo.window, nullptr);
  DemoPages& s = demo.section;
  MemberMapPage& page = demo.Page();
  // Each entry renders one stored field as a std::string in the same form as a case's expected
  // value; the name is copied by size, so any bytes it holds are kept.
  const std::map<std::u16string, std::function<std::string()>> stored = {
      {u"ratio", [&] { return std::to_string(s.ratio); }},
      {u"count", [&] { return std::to_string(s.count); }},
      {u"small", [&] { return std::to_string(s.small); }},
      {u"title", [&] { return WideToUtf8(s.title); }},
      {u"legacy", [&] { return s.legacy; }},
      {u"name", [&] { return std::string(s.name.c_str(), s.name.size()); }},
      {u"blob", [&] { return s.blob; }},
  };
  // check selects the full check made on leaving (true) or the lighter one made while typing
  // (false); result is ReadControl's return, and value is what must be stored afterwards.
  const struct {
    const char16_t* member;
    const char16_t* text;
    bool check;
    bool result;
    std::string value;
  } cases[] = {
      // The whole text is the number, as the language reads it.
      {u"count", u" 12 ", true, true, "12"},
      {u"count", u"  12abc", true, false, "12"},
      {u"count", u"", false, false, "12"},                    // while typing the field waits
      {u"count", u"4294967295", false, true, "4294967295"},   // ranges pass while typing
      {u"count", u"4294967296", false, false, "4294967295"},  // beyond 32 bits: never saturated
      {u"count", u"0x100000000", true, false, "4294967295"},
      {u"count", u"-5", false, false, "4294967295"},
      {u"count", u"0x40", true, true, "64"},
      {u"count", u"0", false, true, "0"},
      {u"count", u"10000", true, false, "0"},
      // A member with suggestions takes one of them; while typing, the field waits.
      {u"ratio", u"12", true, true, "12"},
      {u"ratio", u"5", false, false, "12"},
      {u"ratio", u"48", true, false, "12"},
      {u"ratio", u"  12abc", true, false, "12"},
      {u"ratio", u"0x18", true, true, "24"},
      {u"ratio", u"024", true, false, "24"},  // octal 20
      {u"small", u"12", true, true, "12"},
      {u"small", u"  12abc", true, false, "12"},
      {u"small", u"-1", true, false, "12"},
      {u"small", u"70000", false, false, "12"},  // never the low 8 bits (112)
      {u"small", u"70000", true, false, "12"},
      {u"small", u"255", false, true, "255"},
      {u"title", u"h\u00e9llo", true, true, "h\xC3\xA9llo"},
      {u"legacy", u"caf\u00e9", true, true, Bytes("caf\xE9")},
      {u"name", u"caf\u00e9", true, true, Bytes("caf\xC3\xA9")},
      {u"blob", u"0a:0B zz f-f", true, true, Bytes("\x0A\x0B\xFF")},
      {u"blob", u"", true, true, ""},
  };
  // The cases run in sequence on one section, so a refused read leaves the previous case's value;
  // for example, "  12abc" for count keeps the 12 stored by " 12 ".
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(WString(c.member)) + " '" + WideToUtf8(WString(c.text)) + "'");
    MemberInfo& member = s.AccessMemberInfo(c.member);
    EXPECT_EQ(page.ReadControl(c.check, member, c.text, Control(s, c.member)), c.result);
    EXPECT_EQ(stored.at(c.member)(), c.value);
  }
  // The failures were shown in the bar, the last one for the byte.
  EXPECT_EQ(ShownError(demo.State()).second, "The value must be between 0 and 255. (small)");
  // Kinds without a text form store nothing.
  EXPECT_FALSE(page.ReadControl(true, s.AccessMemberInfo(u"enabled"), u"1", Control(s, u"enabled")));
}

// A number beyond 32 bits read from a field is refused as a smaller number out of the
// member's range is, with the words the language refuses it with: the member's own range
// where it has one, else the range of 32 bits.
TEST_F(MemberPageEdit, ANumberBeyond32BitsMeetsTheMembersRange) {
  DemoWindow demo;
  ASSERT_NE(demo.window, nullptr);
  DemoPages& s = demo.section;
  MemberMapPage& page = demo.Page();
  const std::string own = "The value must be between 1 and 9999.";
  const std::string wide = "The value must be between 0 and 0xffffffff.";
  const struct {
    const char16_t* member;
    const char16_t* text;
    std::string refusal;
  } cases[] = {
      {u"count", u"10000", own},  // a smaller number
      {u"count", u"99999999999", own},  {u"count", u"4294967296", own},
      {u"count", u"0x100000000", own},  {u"count", u"0XFFFFFFFFFFFFFFFFFFFF", own},
      {u"count", u"040000000000", own}, {u"ratio", u"99999999999", wide},  // no range of its own
      {u"ratio", u"0x100000000", wide},
  };
  // For each case the page and a separate demo section must refuse with the same words; the page
  // adds the member in parentheses, while the language prefixes the input.
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(WString(c.member)) + " '" + WideToUtf8(WString(c.text)) + "'");
    MemberInfo& member = s.AccessMemberInfo(c.member);
    EXPECT_FALSE(page.ReadControl(true, member, c.text, Control(s, c.member)));
    EXPECT_EQ(ShownError(demo.State()).second, c.refusal + " (" + WideToUtf8(WString(c.member)) + ")");
    // A separate section and root, so processing the instruction cannot change what the open
    // window shows.
    demo::DemoSection probe;
    RootEvaluator probeRoot(probe);
    std::string language = "(no error)";
    try {
      probe.Process(WString(c.member) + u" " + c.text, probeRoot);
    } catch (const EvaluationErr& error) {
      language = WideToUtf8(error.Message());
    }
    EXPECT_EQ(language, "MemberMapEvaluator: Input '" + WideToUtf8(WString(c.member)) + " " +
                            WideToUtf8(WString(c.text)) + "': " + c.refusal);
  }
  // Every read in the loop was refused, so count still holds the value it had before the loop.
  EXPECT_EQ(s.count, 100u);
}

TEST_F(MemberPageEdit, TypingWritesOnlyWhileTheControlHasTheFocus) {
  DemoWindow demo;
  ASSERT_NE(demo.window, nullptr);
  DemoPages& s = demo.section;
  HWND title = Control(s, u"title");
  // With the focus on another control, a programmatic change to the title's text must not reach
  // the stored title.
  SetFocus(Control(s, u"legacy"));
  SetWindowTextA(title, "written by the program");
  Ui().PumpUntilIdle();
  EXPECT_EQ(WideToUtf8(s.title), "Demo");

  // A change while the control has the focus is stored; the change itself does not
  // mark the settings (the key presses do).
  SetFocus(title);
  Ui().PumpUntilIdle();
  // Cleared here so that the checks below show which step sets the flag: the programmatic change
  // stores without marking, the key presses mark.
  demo.Root().Window().m_modified = false;
  SetWindowTextA(title, "Set");
  EXPECT_EQ(WideToUtf8(s.title), "Set");
  EXPECT_FALSE(demo.State().m_modified);
  TypeOver(title, "Typed");
  EXPECT_EQ(WideToUtf8(s.title), "Typed");
  // Leaving the control keeps the typed value and leaves the settings marked as modified.
  Ui().Press(VK_TAB);
  EXPECT_NE(GetFocus(), title);
  EXPECT_TRUE(demo.State().m_modified);
  EXPECT_EQ(WideToUtf8(s.title), "Typed");
}

TEST_F(MemberPageEdit, LeavingABadValueShowsTheError) {
  // The same refusal must appear both as a balloon and in the message bar, so the case runs once
  // per mode on a fresh window.
  for (bool balloons : {true, false}) {
    SCOPED_TRACE(balloons ? "balloon" : "bar");
    HostOptions options;
    options.useBalloons = balloons;
    EditWindow host(options);
    ASSERT_NE(host.window, nullptr);
    HWND port = Control(host.section, u"port");
    // The range is not enforced while typing: 0 is stored as typed and refused only when the focus
    // leaves.
    TypeOver(port, "0");
    EXPECT_EQ(host.section.port, 0u) << "stored as typed";
    Ui().Press(VK_TAB);
    const auto [title, text] = ShownError(host.State());
    EXPECT_EQ(text, "The value must be between 1 and 65535. (Port)");
    if (balloons) {
      EXPECT_EQ(title, "Error");
      // The balloon is anchored to the port control, which tells the user where the bad value is.
      EXPECT_EQ(Ui().Tooltip(host.State().m_balloon).toolWindow, port);
    }
    // The stored 0 is still out of range, so the check made before OK fails until a good value is
    // typed.
    EXPECT_FALSE(host.section.ValidateMembers()) << "OK stays refused";
    TypeOver(port, "2222");
    Ui().Press(VK_TAB);
    EXPECT_EQ(host.section.port, 2222u);
    EXPECT_TRUE(host.section.ValidateMembers());
  }
}

TEST_F(MemberPageEdit, AByteOutOfRangeIsNeverStoredAndKeepsOkRefused) {
  HostOptions options;
  options.useBalloons = true;
  DemoWindow demo(options);
  ASSERT_NE(demo.window, nullptr);
  DemoPages& s = demo.section;
  HWND small = Control(s, u"small");
  // The keys arrive one at a time: "7" and "70" are in range and are stored, "700" is out of range
  // and is not, so 70 remains.
  TypeOver(small, "700");  // the edit takes three digits
  EXPECT_EQ(s.small, 70) << "the last text in range, never 700 & 255";
  Ui().Press(VK_TAB);
  EXPECT_EQ(ShownError(demo.State()),
            std::make_pair(std::string("Error"), std::string("The value must be between 0 and 255. (small)")));
  EXPECT_EQ(s.small, 70);
  EXPECT_FALSE(s.ValidateMembers());
  // The balloon points at the byte's own control.
  EXPECT_EQ(Ui().Tooltip(demo.State().m_balloon).toolWindow, small);
  TypeOver(small, "200");
  Ui().Press(VK_TAB);
  EXPECT_EQ(s.small, 200);
  EXPECT_TRUE(s.ValidateMembers());
}

TEST_F(MemberPageEdit, CheckBoxEnumerationAndAddressWriteAndMarkModified) {
  const struct {
    const char* what;
    std::function<void(DemoPages&)> act;
    std::function<bool(DemoPages&)> written;
  } cases[] = {
      {"check box", [](DemoPages& s) { Ui().Click(Control(s, u"enabled")); },
       [](DemoPages& s) { return s.enabled == 0; }},
      {"enumeration",
       [](DemoPages& s) {
         // The list starts at "mid"; Down moves to the next entry, which stores level 3.
         SetFocus(Control(s, u"level"));  // "mid"
         Ui().Press(VK_DOWN);
       },
       [](DemoPages& s) { return s.level == 3; }},
      {"address",
       [](DemoPages& s) {
         HWND field = Control(s, u"address");
         // Sets the field's value by message; entering one of its parts and then leaving for the
         // title control reads the value back as a user's edit would.
         SendMessageA(field, kIpAddressSet, 0x0A000102, 0);
         SetFocus(GetWindow(field, GW_CHILD));
         Ui().PumpUntilIdle();
         SetFocus(Control(s, u"title"));
       },
       [](DemoPages& s) { return s.address == 0x0A000102u; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each kind gets a fresh window, so the modified flag starts cleared and only this action can
    // set it.
    DemoWindow demo;
    ASSERT_NE(demo.window, nullptr);
    EXPECT_FALSE(demo.State().m_modified);
    c.act(demo.section);
    Ui().PumpUntilIdle();
    EXPECT_TRUE(c.written(demo.section));
    EXPECT_TRUE(demo.State().m_modified);
  }
}

TEST_F(MemberPageEdit, SuggestionsListAndComplete) {
  EditWindow host;
  ASSERT_NE(host.window, nullptr);
  HWND combo = Control(host.section, u"profile");
  SetFocus(combo);
  Ui().PumpUntilIdle();
  ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
  char item[64] = {};
  SendMessageA(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, "Corp");
  SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, "Default");

  // Selects the whole edit text of the combo, so the typed letters replace it.
  SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  Ui().Type("De");
  EXPECT_EQ(Ui().Text(combo), "Default");
  // CB_GETEDITSEL packs the selection start into the low word and the end into the high word; 2
  // and 7 cover the completed "fault" after the typed "De".
  const DWORD selection = static_cast<DWORD>(SendMessageA(combo, CB_GETEDITSEL, 0, 0));
  EXPECT_EQ(LOWORD(selection), 2);
  EXPECT_EQ(HIWORD(selection), 7) << "\"fault\" selected";

  // Backspace removes the selected completion and does not trigger a new one, leaving only the
  // typed "De".
  Ui().Press(VK_BACK);
  EXPECT_EQ(Ui().Text(combo), "De") << "Backspace does not complete";
  Ui().Type("x");
  EXPECT_EQ(Ui().Text(combo), "Dex");
  Ui().Press(VK_TAB);
  Ui().PumpUntilIdle();
  // A text matching no item stays as typed, refused; the stored value stays.
  EXPECT_EQ(Ui().Text(combo), "Dex");
  // "Default" was stored when typing completed to that item; "De" and "Dex" match no item, so they
  // store nothing.
  EXPECT_EQ(std::string(host.section.profile.c_str()), "Default");
  EXPECT_EQ(ShownError(host.State()).second, "The value must be one of the values in the list. (Proxy profile)");
  // The check reads what the control shows, so OK stays refused while "Dex" is there, even though
  // the stored value is valid.
  EXPECT_FALSE(host.section.ValidateMembers());
  EXPECT_EQ(std::string(host.section.profile.c_str()), "Default");
}

TEST_F(MemberPageEdit, LinkToAPageOfItsOwnSelectsItAndFocusesTheTree) {
  HostOptions options;
  options.rect = {30, 20, 640, 900};  // the whole page in view
  DemoWindow demo(options);
  ASSERT_NE(demo.window, nullptr);
  HWND link = Control(demo.section, u"tiny");
  // On the link's text, at its left.
  Ui().Click(link, 3, (Ui().Rect(link).bottom - Ui().Rect(link).top) / 2);
  EXPECT_EQ(TreeSelection(demo.State()), demo.section.tiny.EditorState().m_navItem);
  EXPECT_EQ(GetFocus(), demo.State().m_navTree);
}

TEST_F(MemberPageEdit, ValidateMembersShowsTheFailingPage) {
  HostOptions options;
  options.useBalloons = true;
  DemoWindow demo(options);
  ASSERT_NE(demo.window, nullptr);
  DemoPages& s = demo.section;
  const SettingsWindowState& w = demo.State();
  const HTREEITEM top = s.EditorState().m_navItem;
  const HTREEITEM tiny = s.tiny.EditorState().m_navItem;

  // A bad value on a hidden page: the tree switches to it, the balloon is there.
  SendMessageA(w.m_navTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(tiny));
  Ui().PumpUntilIdle();
  // Written straight into the field, bypassing the control, so only ValidateMembers can catch it.
  s.count = 0;
  EXPECT_FALSE(s.ValidateMembers());
  Ui().PumpUntilIdle();
  EXPECT_EQ(TreeSelection(w), top);
  EXPECT_EQ(ShownError(w).second, "The value must be between 1 and 9999. (count)");
  EXPECT_EQ(Ui().Tooltip(w.m_balloon).toolWindow, Control(s, u"count"));
  s.count = 5;

  // On a disabled page the tree refuses: false once, the tree stays.
  SetWindowTextA(Control(s.tiny, u"size"), "700");
  // With tiny's page disabled the tree cannot move to it: the check fails and the tree stays on
  // top; once the page is enabled again, the same check moves the tree to tiny.
  s.tiny.EditorState().m_enabled = 0;
  EXPECT_FALSE(s.ValidateMembers());
  EXPECT_EQ(TreeSelection(w), top);
  s.tiny.EditorState().m_enabled = 1;
  EXPECT_FALSE(s.ValidateMembers());
  EXPECT_EQ(TreeSelection(w), tiny);
  SetWindowTextA(Control(s.tiny, u"size"), "9");
  // Checking stores nothing: bytes that are no UTF-8 stay.
  s.name = NoCrtString("\xFF\xFE");
  EXPECT_TRUE(s.ValidateMembers());
  EXPECT_EQ(std::string(s.name.c_str(), s.name.size()), "\xFF\xFE");
}

// Enter moves the focus as Tab does: to the next control after the one holding it that
// takes the focus (the dialog manager's GetNextDlgTabItem judges); a control's own
// windows (a suggestion box's edit, an IP field's parts) count as the control.
TEST_F(MemberPageEdit, EnterMovesToTheNextControl) {
  DemoWindow demo;
  ASSERT_NE(demo.window, nullptr);
  HWND page = demo.Page().PageWindow();
  const struct {
    const char* what;
    HWND control;
    HWND focused;  // the window in it that gets the focus
    // For an IP field the last window is the last of its parts, found as the last sibling of its
    // first child.
    HWND last;     // its last window in tab order
  } cases[] = {
      {"edit", Control(demo.section, u"title"), Control(demo.section, u"title"), Control(demo.section, u"title")},
      {"suggestion box", Control(demo.section, u"ratio"), GetWindow(Control(demo.section, u"ratio"), GW_CHILD),
       Control(demo.section, u"ratio")},
      {"IP field", Control(demo.section, u"address"), GetWindow(Control(demo.section, u"address"), GW_CHILD),
       GetWindow(GetWindow(Control(demo.section, u"address"), GW_CHILD), GW_HWNDLAST)},
      {"embedded page's edit", Control(demo.section.inner, u"label"), Control(demo.section.inner, u"label"),
       Control(demo.section.inner, u"label")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.focused, nullptr);
    // Starts from the inner window that really takes the focus, since Enter is handled wherever
    // the focus is.
    SetFocus(c.focused);
    Ui().PumpUntilIdle();
    ASSERT_EQ(GetFocus(), c.focused);
    Ui().Press(VK_RETURN);
    HWND focus = GetFocus();
    // The expected target is what the dialog manager's tab order gives after the control's last
    // window, so Enter skips every window belonging to the control.
    EXPECT_EQ(focus, GetNextDlgTabItem(page, c.last, FALSE));
    EXPECT_TRUE(IsChild(page, focus));
    EXPECT_FALSE(focus == c.control || IsChild(c.control, focus)) << "left the control";
    const LONG style = GetWindowLongA(focus, GWL_STYLE);
    EXPECT_TRUE((style & WS_TABSTOP) != 0 && IsWindowVisible(focus) && IsWindowEnabled(focus));
  }
}

TEST_F(MemberPageEdit, PasswordEditWorksInTheMembersCodePage) {
  DemoWindow demo;
  ASSERT_NE(demo.window, nullptr);
  DemoPages& s = demo.section;
  HWND edit = Control(s, u"secret");
  Utf16Text typed(u"p\u00e4sswort");
  // The edit receives UTF-16 text containing a non-ASCII letter, and the member's code page
  // decides which bytes get sealed.
  SecurePasswordEdit_SetPlainText(edit, &typed);
  SetFocus(edit);
  Ui().PumpUntilIdle();
  // Leaving the edit is what seals its text into the member.
  Ui().Press(VK_TAB);
  CodecLog log;
  // Opening the sealed value yields the plain bytes: the letter appears as its UTF-8 bytes, and
  // ClearPlain discards the plain copy afterwards.
  ASSERT_TRUE(s.secret.SetPlainFromCrypt(log));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.secret.Plain().Data()), s.secret.Plain().Size()),
            "p\xC3\xA4sswort");
  s.secret.ClearPlain();
  EXPECT_TRUE(demo.State().m_modified);

  // Shown again from the stored value: the same UTF-16 text.
  SecurePasswordEdit_Clear(edit);
  // The edit is emptied first, so the text read back below can only have come from the stored
  // value.
  demo.Page().RefreshControls(0);
  Utf16Text shown;
  // GetPlainText is expected to return 1 when it hands over the edit's text.
  ASSERT_EQ(SecurePasswordEdit_GetPlainText(edit, &shown), 1);
  EXPECT_EQ(shown.Str(), u"p\u00e4sswort");
}

// A password edit whose text cannot be sealed (the keys are gone) keeps the password
// stored before, says why in a balloon and leaves the modified flag alone.
TEST_F(MemberPageEdit, APasswordThatCannotBeSealedKeepsTheStoredOne) {
  EditWindow host(HostOptions{true});
  ASSERT_NE(host.window, nullptr);
  EditSection& s = host.section;
  HWND edit = Control(s, u"keyed");
  // Into the edit, the text put there, out of it; the settings unmodified while in it.
  auto leaveWith = [&](const char16_t* text) {
    SetFocus(edit);
    Ui().PumpUntilIdle();
    host.Root().SetModified(false);
    Utf16Text typed(text);
    SecurePasswordEdit_SetPlainText(edit, &typed);
    SetFocus(Control(s, u"port"));
    Ui().PumpUntilIdle();
  };
  // Opens the stored value and returns a copy of its plain bytes, or "(none)" if it cannot be
  // opened; the plain copy is cleared before returning.
  auto stored = [&] {
    CodecLog log;
    if (!s.keyed.SetPlainFromCrypt(log)) return std::string("(none)");
    std::string plain(reinterpret_cast<const char*>(s.keyed.Plain().Data()), s.keyed.Plain().Size());
    s.keyed.ClearPlain();
    return plain;
  };
  // The sealed bytes themselves, so a refused store can be shown to have left them exactly as they
  // were.
  auto envelope = [&] {
    return std::string(reinterpret_cast<const char*>(s.keyed.Crypt().Data()), s.keyed.Crypt().Size());
  };
  leaveWith(u"first");
  ASSERT_EQ(stored(), "first");
  const std::string before = envelope();

  s.keyed.keysGone = true;
  leaveWith(u"second");
  // The keys come back before the checks, so stored() can still open the value sealed as "first".
  s.keyed.keysGone = false;
  EXPECT_EQ(envelope(), before);
  EXPECT_EQ(stored(), "first");
  // A refused store leaves the modified flag cleared, as leaveWith set it.
  EXPECT_FALSE(host.State().m_modified);
  EXPECT_EQ(ShownError(host.State()),
            std::make_pair(std::string("Error"),
                           std::string("The password could not be stored; the one stored before stays.\n"
                                       "[Error] Allocation failed")));
  EXPECT_EQ(Ui().Tooltip(host.State().m_balloon).toolWindow, edit);

  // Once it can be sealed, the new password is stored.
  leaveWith(u"second");
  EXPECT_EQ(stored(), "second");
  EXPECT_TRUE(host.State().m_modified);
}

void MakeFile(const char* folder, const char* path) {
  // An existing folder makes CreateDirectoryA fail, which is ignored; CREATE_ALWAYS creates the
  // file empty or truncates an existing one.
  CreateDirectoryA(folder, nullptr);
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

// Clicks a member's browse link on its text.
void ClickBrowse(EditSection& section, const char16_t* name) {
  // The browse link is the member's side window, not its text control.
  HWND link = GetMemberWindow(section.AccessMemberInfo(name), kSideControlWindow);
  ASSERT_NE(link, nullptr);
  Ui().Click(link, 3, (Ui().Rect(link).bottom - Ui().Rect(link).top) / 2);
}

TEST_F(MemberPageEdit, BrowseForAFile) {
  const struct {
    const char* profile;
    size_t size;
  } cases[] = {{"xp-admin", sizeof(OPENFILENAMEA)}, {"nt4-sp6-admin", OPENFILENAME_SIZE_VERSION_400A}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    EditWindow host({}, c.profile);
    ASSERT_NE(host.window, nullptr);
    MakeFile("C:\\Logs", "C:\\Logs\\a.log");
    HWND control = Control(host.section, u"logFile");
    winplat::Transcript().Clear();
    // A null answer cancels the open-file dialog; the control, the field and the modified flag
    // must all stay as they were.
    Ui().AnswerOpenFile(std::nullopt);
    ClickBrowse(host.section, u"logFile");
    EXPECT_EQ(Ui().Text(control), "");
    EXPECT_EQ(host.section.logFile, "");
    EXPECT_FALSE(host.State().m_modified) << "Cancel changes nothing";

    Ui().AnswerOpenFile(std::string("C:\\Logs\\a.log"));
    ClickBrowse(host.section, u"logFile");
    EXPECT_EQ(Ui().Text(control), "C:\\Logs\\a.log");
    EXPECT_EQ(host.section.logFile, "C:\\Logs\\a.log");
    EXPECT_TRUE(host.State().m_modified);
    // Both dialog calls are recorded; the second, answered with a file, must carry the expected
    // flags and structure size.
    const std::vector<std::string> calls = winplat::Transcript().Texts("OpenFile");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[1].find(" flags 0x00801800 size " + std::to_string(c.size) + " "), std::string::npos) << calls[1];
  }
}

TEST_F(MemberPageEdit, BrowseForAFolder) {
  EditWindow host;
  ASSERT_NE(host.window, nullptr);
  CreateDirectoryA("C:\\Data", nullptr);
  HWND control = Control(host.section, u"logDir");
  winplat::Transcript().Clear();
  // A null answer cancels the folder browser, which must change neither the field nor the modified
  // flag.
  Ui().AnswerBrowse(std::nullopt);
  ClickBrowse(host.section, u"logDir");
  EXPECT_EQ(host.section.logDir, "");
  EXPECT_FALSE(host.State().m_modified);
  Ui().AnswerBrowse(std::string("C:\\Data"));
  ClickBrowse(host.section, u"logDir");
  EXPECT_EQ(Ui().Text(control), "C:\\Data");
  EXPECT_EQ(host.section.logDir, "C:\\Data");
  EXPECT_TRUE(host.State().m_modified);
  // No task blocks may remain in use after the browser returns, which shows that the item list was
  // freed.
  EXPECT_EQ(winplat::TaskBlocksInUse(), 0u) << "the item list is freed";
  EXPECT_EQ(winplat::Transcript().Texts("Browse"),
            (std::vector<std::string>{"\"Log folder\" flags 0x00000040 selection none -> cancel queued",
                                      "\"Log folder\" flags 0x00000040 selection none -> \"C:\\Data\" queued"}));
}

TEST_F(MemberPageEdit, LinksToDialogsRunThemAndShowTheirSummary) {
  HostOptions options;
  options.rect = {30, 20, 640, 900};  // the whole page in view
  DemoWindow demo(options);
  ASSERT_NE(demo.window, nullptr);
  HWND link = Control(demo.section, u"password");
  // Runs on each idle turn of a modal loop: on the first idle call in the password dialog it types
  // "pw" into both fields and clicks OK, and on any later call with a window it cancels, so a
  // dialog left open cannot hang the case.
  Ui().OnIdle([](winplat::ModalContext& m) {
    if (m.window == nullptr) return;
    if (m.idleCalls != 1) {
      EndDialog(m.window, IDCANCEL);
      return;
    }
    for (int field : {PasswordPage::kPasswordEditId, PasswordPage::kConfirmationEditId}) {
      SetFocus(GetDlgItem(m.window, field));
      Ui().Type("pw");
    }
    Ui().Click(GetDlgItem(m.window, PasswordPage::kOkId));
  });
  Ui().Click(link, 3, (Ui().Rect(link).bottom - Ui().Rect(link).top) / 2);
  // Removes the handler so later modal loops run without it.
  Ui().OnIdle(nullptr);
  EXPECT_FALSE(demo.section.password.IsDefault());
  // After the dialog the side window's summary reads "set".
  EXPECT_EQ(Ui().Text(GetMemberWindow(demo.section.AccessMemberInfo(u"password"), kSideControlWindow)), "set");
}

TEST_F(MemberPageEdit, ACryptographicErrorFromALinkedDialogBecomesAnErrorBox) {
  EditWindow host;
  ASSERT_NE(host.window, nullptr);
  winplat::Transcript().Clear();
  HWND link = Control(host.section, u"failing");
  // The click runs the throwing editor; the exception has to end up as the recorded error message
  // box, not escape the page.
  Ui().Click(link, 3, (Ui().Rect(link).bottom - Ui().Rect(link).top) / 2);
  EXPECT_EQ(winplat::Transcript().Texts("MessageBox"),
            std::vector<std::string>{"Error | The keys are unreadable. | 0x00000010"});
}

// Whether the whole control lies inside the page's client area.
bool InView(HWND page, HWND control) {
  // The client area is mapped to screen coordinates, since the two rectangles are compared in the
  // same space; only top and bottom are compared, strictly.
  const RECT item = Ui().Rect(control);
  RECT view{};
  GetClientRect(page, &view);
  MapWindowPoints(page, nullptr, reinterpret_cast<POINT*>(&view), 2);
  return item.top > view.top && item.bottom < view.bottom;
}

TEST_F(MemberPageEdit, AFailureIsScrolledIntoView) {
  HostOptions options;
  options.useBalloons = true;
  DemoWindow demo(options);
  ASSERT_NE(demo.window, nullptr);
  DemoPages& s = demo.section;
  MemberMapPage& page = demo.Page();
  MemberInfo& ratio = s.AccessMemberInfo(u"ratio");
  // A narrower range makes "1" a failure for ratio, whose control starts below the visible part of
  // the page.
  ratio.SetValidator(new RangeValidator(5, 10));
  HWND control = Control(s, u"ratio");
  ASSERT_FALSE(InView(page.PageWindow(), control)) << "below the window";
  // The failed read scrolls the page so the failing control is in view; a negative offset shows
  // that the page moved up.
  EXPECT_FALSE(page.ReadControl(true, ratio, u"1", control));
  EXPECT_TRUE(InView(page.PageWindow(), control));
  EXPECT_LT(page.ScrollOffset(), 0);
  EXPECT_EQ(Ui().Tooltip(demo.State().m_balloon).toolWindow, control);
  // Back up to a control above.
  HWND first = Control(s, u"enabled");
  ASSERT_FALSE(InView(page.PageWindow(), first));
  // ScrollIntoView also works upwards, for a control above the current view.
  page.ScrollIntoView(first);
  EXPECT_TRUE(InView(page.PageWindow(), first));
}

// The settings window over a cfgshell settings file, edited as a user would.
class MemberPageEditEndToEnd : public ::testing::Test {
 protected:
  // Runs a cfgshell script over the fresh machine and returns its output; an empty output from
  // save is taken as success.
  std::string Shell(const std::string& script) { return RunCfgShell(m_machine.Root(), script); }
  static void Select(SettingsHost& host, Evaluator& page) {
    // Selecting a page's tree item shows that page; the pump lets the switch finish before its
    // controls are used.
    SendMessageA(host.State().m_navTree, TVM_SELECTITEM, TVGN_CARET,
                 reinterpret_cast<LPARAM>(page.EditorState().m_navItem));
    Ui().PumpUntilIdle();
  }
  static void Tick(HWND box) {
    SetFocus(box);
    // Space toggles the focused check box.
    Ui().Press(VK_SPACE);
  }

  NoCrtRandomScope m_random;
  winplat::testing::FreshMachine m_machine;
};

TEST_F(MemberPageEditEndToEnd, EditedPagesSaveWhatInstructionsSet) {
  // Writes a settings file that the window then loads; saving again below recreates it the same
  // way.
  ASSERT_EQ(Shell("save C:\\settings.bin\n"), "");
  // The level's query output before editing, for comparison once the level has been changed.
  const std::string defaultLevel = Shell("load C:\\settings.bin\nq server.logging.logFileLevel\n");
  MakeFile("C:\\Data", "C:\\Data\\banner.txt");
  {
    HostOptions options;
    options.useBalloons = true;
    options.rect = {0, 0, 1000, 900};  // every row in view
    SettingsHost host("C:\\settings.bin");
    ASSERT_TRUE(host.Loaded());
    ASSERT_NE(host.Open(options), nullptr);
    Ui().PumpUntilIdle();
    auto& root = dynamic_cast<SettingsRoot&>(host.Store().RootNode());
    Select(host, root.server);
    TypeOver(Control(root.server, u"acceptDelayMs"), "300");
    Tick(Control(root.server, u"omitVersion"));
    Select(host, root.server.logging);
    SetFocus(Control(root.server.logging, u"logFileLevel"));
    Ui().Press(VK_DOWN);
    // Ticking rollover by time must enable the base-hour control, which is asserted before typing
    // into it.
    Tick(Control(root.server.logging, u"logFileRolloverByTime"));
    HWND baseHour = Control(root.server.logging, u"logFileRolloverBaseHr");
    ASSERT_TRUE(Ui().Enabled(baseHour));
    // Typed digit by digit: 7 and 70 are stored, 700 is refused, leaving 70 outside the 0 to 23
    // range, which the leave check reports.
    TypeOver(baseHour, "700");
    Ui().Press(VK_TAB);
    EXPECT_EQ(root.server.logging.logFileRolloverBaseHr, 70) << "the last text in a byte's range, never 700 & 255";
    EXPECT_EQ(Ui().Tooltip(host.State().m_balloon).text,
              "The value must be between 0 and 23. (Textual log file rollover: Base time)");
    // Away to another page, the balloon gone: OK checks the stored values and takes the
    // user back.
    Select(host, root.session);
    // The balloon is hidden by hand, so the balloon seen after OK has to come from the OK check.
    host.Root().HideBalloonTip();
    Ui().Click(host.State().m_okButton);
    Ui().PumpUntilIdle();
    // No command was produced, so OK was refused, and the window went back to the logging page
    // with the balloon on the base-hour control.
    EXPECT_TRUE(host.Commands().empty()) << "OK refused";
    EXPECT_EQ(host.State().m_currentPage, &root.server.logging) << "the failing page is shown";
    EXPECT_EQ(Ui().Tooltip(host.State().m_balloon).toolWindow, baseHour);
    TypeOver(baseHour, "5");
    Ui().Press(VK_TAB);
    Select(host, root.session);
    Ui().AnswerOpenFile(std::string("C:\\Data\\banner.txt"));
    HWND browse = GetMemberWindow(root.session.AccessMemberInfo(u"bannerFile"), kSideControlWindow);
    ASSERT_NE(browse, nullptr);
    Ui().Click(browse, 3, (Ui().Rect(browse).bottom - Ui().Rect(browse).top) / 2);
    EXPECT_EQ(Ui().Text(Control(root.session, u"bannerFile")), "C:\\Data\\banner.txt");
    Ui().Click(host.State().m_okButton);
    Ui().PumpUntilIdle();
    // Once every value passes, OK produces one command and the settings are saved.
    ASSERT_EQ(host.Commands().size(), 1u);
    EXPECT_TRUE(host.Saved());
  }
  const std::string level = Shell("load C:\\settings.bin\nq server.logging.logFileLevel\n");
  EXPECT_NE(level, defaultLevel);
  // Dumps every setting of the edited file.
  const std::string edited = Shell("load C:\\settings.bin\nq %\n");
  ASSERT_EQ(Shell("save C:\\settings.bin\n"), "");
  // Applies the same changes as instructions to a fresh default file; the level's query output is
  // spliced in as it is, with no newline added, so it must end with its own line end for the next
  // instruction to start on a new line.
  const std::string instructed = Shell(
      "load C:\\settings.bin\n"
      "server.acceptDelayMs 300\n"
      "server.omitVersion 1\n"
      "server.logging.logFileLevel " +
      level +
      "server.logging.logFileRolloverByTime 1\n"
      "server.logging.logFileRolloverBaseHr 5\n"
      "session.bannerFile \"C:\\\\Data\\\\banner.txt\"\n"
      "q %\n");
  // The window's edits and the instructions must give identical settings.
  EXPECT_EQ(edited, instructed);
}

}  // namespace

}  // namespace member_page_edit_test
