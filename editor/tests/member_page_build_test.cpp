// Building a member-map page: template, rows, controls, geometry, fonts, help panes,
// saved layouts and the page procedure.
#include <gtest/gtest.h>

#include <cryptopp/cryptlib.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "VoRarEzu/crypto/nocrt_random.h"
#include "demo_window.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/tests/demo_section.h"
#include "member_pages.h"
#include "testing/child_case.h"
#include "ui/dialog_template.h"
#include "ui/help_pane.h"
#include "ui/text_measure.h"
#include "ui/window_metrics.h"
#include "winplat/transcript.h"

namespace member_page_build_test {

namespace {

// A section of the test's own as the top of a settings window; the window opens when
// the test says so (after it has prepared the machine).
template <class Section>
class SectionWindow {
 public:
  explicit SectionWindow(const std::string& profile = "xp-admin") : m_machine(profile), m_root(section) {}
  ~SectionWindow() { m_host.reset(); }
  SectionWindow(const SectionWindow&) = delete;
  SectionWindow& operator=(const SectionWindow&) = delete;

  HWND Open(const HostOptions& options = {}) {
    m_host = std::make_unique<SettingsHost>(m_root);
    window = m_host->Open(options);
    winplat::Ui().PumpUntilIdle();
    return window;
  }
  void Close() { m_host.reset(); }
  MemberMapPage& Page() { return DemoWindow::Page(section); }
  RootEvaluator& Root() { return m_root; }
  winplat::testing::FreshMachine& Machine() { return m_machine; }

 private:
  winplat::testing::FreshMachine m_machine;

 public:
  Section section;
  HWND window = nullptr;

 private:
  RootEvaluator m_root;
  std::unique_ptr<SettingsHost> m_host;
};

// Members without help.
class NoHelpSection : public MemberMapEvaluator {
 public:
  void RegisterMembers(MemberMap& map) override {
    AddMember(map, MemberInfo::MakeWord32(u"port", &port, 22));
    AddMember(map, MemberInfo::MakeUnicodeString(u"host", &host, u""));
  }
  uint32_t port = 0;
  WString host;
};

// Labels of every combination of the sort-key and unique flags, and an enumeration
// with a caption.
class FlagsSection : public MemberMapEvaluator {
 public:
  static const EnumInfo& Modes() {
    static const EnumInfo* info = [] {
      auto* e = new EnumInfo(u"Mode");
      e->AddNamedValue(u"fast", 1, u"Fast and loose");
      e->AddNamedValue(u"safe", 2);
      return e;
    }();
    return *info;
  }
  void RegisterMembers(MemberMap& map) override {
    AddMember(map, MemberInfo::MakeUnicodeString(u"plain", &plain, u""));
    AddMember(map, MemberInfo::MakeUnicodeString(u"sorted", &sorted, u"").SetSortKey());
    AddMember(map, MemberInfo::MakeUnicodeString(u"unique", &unique, u"").SetUnique());
    AddMember(map, MemberInfo::MakeUnicodeString(u"both", &both, u"").SetSortKey().SetUnique());
    AddMember(
        map,
        MemberInfo::MakeWord32Enum(u"mode", &mode, 1, Modes()).SetCaption(u"Working mode").SetHelp(u"How it works."));
    AddMember(map, MemberInfo::MakeUnicodeString(u"file", &file, u"").SetBrowseKind(1));
  }
  WString plain, sorted, unique, both, file;
  uint32_t mode = 0;
};

// Five rows with help.
class FiveHelpSection : public MemberMapEvaluator {
 public:
  void RegisterMembers(MemberMap& map) override {
    static const char16_t* const kNames[] = {u"one", u"two", u"three", u"four", u"five"};
    for (int i = 0; i < 5; ++i) AddMember(map, MemberInfo::MakeWord32(kNames[i], &values[i], 0).SetHelp(u"Some help."));
  }
  uint32_t values[5] = {};
};

// An embedded section as the last row.
class EmbeddedLast : public MemberMapEvaluator {
 public:
  void RegisterMembers(MemberMap& map) override {
    AddMember(map, MemberInfo::MakeUnicodeString(u"title", &title, u""));
    AddMember(map, MemberInfo::MakeConstructed(u"inner", &inner).UpdateNestedFlag());
  }
  WString title;
  demo::InnerSection inner;
};

// A section that records its page's commands.
class RecordingSection : public FiveHelpSection {
 public:
  bool OnCommand(HWND page, WPARAM wParam, HWND control) override {
    commands.push_back({wParam, control});
    return FiveHelpSection::OnCommand(page, wParam, control);
  }
  std::vector<std::pair<WPARAM, HWND>> commands;
};

// A section whose page commands throw.
class ThrowingSection : public NoHelpSection {
 public:
  enum Thrown { kEvaluationErr, kStandard, kUnknown };
  bool OnCommand(HWND, WPARAM, HWND) override {
    if (thrown == kStandard) throw std::runtime_error("not an evaluation error");
    if (thrown == kUnknown) throw 42;
    throw EvaluationErr(u"The value is wrong.");
  }
  Thrown thrown = kEvaluationErr;
};

struct ChildInfo {
  std::string className;
  int id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::string text;
  RECT rect{};  // in the page's client coordinates
};

ChildInfo Describe(HWND window) {
  ChildInfo info;
  char buffer[256] = {};
  GetClassNameA(window, buffer, sizeof buffer);
  info.className = buffer;
  info.id = GetDlgCtrlID(window);
  info.style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  info.exStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
  GetWindowTextA(window, buffer, sizeof buffer);
  info.text = buffer;
  GetWindowRect(window, &info.rect);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&info.rect), 2);
  return info;
}

std::vector<BYTE> Bytes(const datavect<BYTE>& bytes) { return {bytes.Data(), bytes.Data() + bytes.Size()}; }

MemberInfo& Member(MemberMapEvaluator& section, const char16_t* name) { return section.AccessMemberInfo(name); }

HWND Window(MemberMapEvaluator& section, const char16_t* name, MemberWindow which) {
  return GetMemberWindow(Member(section, name), which);
}

std::string ComboText(HWND combo, int index) {
  char buffer[128] = {};
  SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

struct TemplateCase {
  const char* profile;
  bool nested;
  DWORD exStyle;
  const char16_t* face;
};
const TemplateCase kTemplateCases[] = {
    {"xp-admin", false, 0x30000, u"MS Shell Dlg 2"},
    {"xp-admin", true, 0x10000, u"MS Shell Dlg 2"},
    {"nt4-sp6-admin", false, 0x30000, u"MS Shell Dlg"},
};

// The Windows version is read once per process: each profile in a child of its own.
CHILD_TEST(MemberPageTemplate, One) {
  for (const TemplateCase& c : kTemplateCases) {
    if (qtest::ChildRole() != c.profile) continue;
    winplat::testing::FreshMachine machine(c.profile);
    EditorPages pages;
    demo::InnerSection section;
    auto page = pages.CreatePage(section);
    // The nested flag is the evaluator's; CreateEditor sets it before it asks.
    section.EditorState().m_nested = c.nested;
    DialogTemplate built;
    page->GetDialogTemplate(built);
    DialogTemplate expected;
    expected.SetFont(8, Utf16Text(c.face));
    expected.SetStyle(0x42210410);
    expected.SetExStyle(c.exStyle);
    expected.SetWidth(50);
    expected.SetHeight(50);
    expected.SetTitle(Utf16Text(u"MemberMapEvaluatorDialog."));
    EXPECT_EQ(built.GetStyle(), 0x42210450u) << c.profile;
    EXPECT_EQ(Bytes(built.Build()), Bytes(expected.Build())) << c.profile << " nested " << c.nested;
  }
}

TEST(MemberPageTemplate, ByEmbeddingAndWindowsVersion) {
  for (const char* profile : {"xp-admin", "nt4-sp6-admin"})
    EXPECT_EQ(qtest::RunChild("MemberPageTemplate.One", profile), 0) << profile;
}

// Class, identifier, styles and text of each kind of row on the demo page.
TEST(MemberPageBuild, ControlsByDataType) {
  DemoWindow demo;
  DemoPages& s = demo.section;
  struct Row {
    const char16_t* member;
    MemberWindow which;
    const char* className;
    int id;
    DWORD style;
    DWORD exStyle;
    const char* text;
  } rows[] = {
      {u"enabled", kControlWindow, "Button", 7004, 0x50014023, 0, "enabled"},
      {u"enabled", kHelpToggleWindow, "Button", 7009, 0x5001400B, 0, "enabled"},
      // Collapsed, so hidden once the page was shown.
      {u"enabled", kHelpPaneWindow, "RichEdit20A", 7006, 0x40000804, WS_EX_STATICEDGE, nullptr},
      {u"count", kLabelWindow, "Static", 7007, 0x50000000, 0, "count"},
      {u"count", kControlWindow, "Edit", 7000, 0x50010080 | ES_NUMBER, WS_EX_CLIENTEDGE, nullptr},
      {u"level", kControlWindow, "ComboBox", 7001, 0x50010603, 0, nullptr},
      {u"address", kControlWindow, "Edit", 7003, 0x50010000, 0x10200, nullptr},
      {u"small", kControlWindow, "Edit", 7000, 0x50010080 | ES_NUMBER, WS_EX_CLIENTEDGE, nullptr},
      {u"color", kControlWindow, "ComboBox", 7001, 0x50010603, 0, nullptr},
      {u"title", kControlWindow, "Edit", 7000, 0x50010080, WS_EX_CLIENTEDGE, nullptr},
      {u"legacy", kControlWindow, "Edit", 7000, 0x50010080, WS_EX_CLIENTEDGE, nullptr},
      {u"name", kControlWindow, "Edit", 7000, 0x50010080, WS_EX_CLIENTEDGE, nullptr},
      {u"secret", kControlWindow, "Edit", 7005, 0x50010080, WS_EX_CLIENTEDGE, nullptr},
      {u"blob", kControlWindow, "Edit", 7000, 0x50010080, WS_EX_CLIENTEDGE, nullptr},
      {u"ratio", kControlWindow, "ComboBox", 7001, 0x50210642, 0, nullptr},
      {u"tiny", kControlWindow, "Static", 7002, 0x54010100, 0, "tiny"},
      {u"password", kControlWindow, "Static", 7002, 0x54010100, 0, "password"},
      {u"bindings", kControlWindow, "Static", 7002, 0x54010100, 0, "bindings"},
  };
  for (const Row& r : rows) {
    HWND window = Window(s, r.member, r.which);
    const std::string where = CodePageText(WString(r.member), 1252).Str() + " window " + std::to_string(r.which);
    ASSERT_NE(window, nullptr) << where;
    const ChildInfo info = Describe(window);
    EXPECT_EQ(GetParent(window), demo.Page().PageWindow()) << where;
    EXPECT_EQ(info.className, r.className) << where;
    EXPECT_EQ(info.id, r.id) << where;
    EXPECT_EQ(info.style, r.style) << where;
    EXPECT_EQ(info.exStyle, r.exStyle) << where;
    if (r.text != nullptr) {
      EXPECT_EQ(info.text, r.text) << where;
    }
    // Controls and toggles carry their member, links to nested pages do not.
    LONG_PTR user = 0;
    if (r.which == kHelpToggleWindow || (r.which == kControlWindow && Member(s, r.member).m_kind != kMemberConstructed))
      user = reinterpret_cast<LONG_PTR>(&Member(s, r.member));
    if (r.which != kHelpPaneWindow && r.which != kLabelWindow) {
      EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), user) << where;
    }
  }

  // Digits only, at most 9 of a word32 and 3 of a byte, also in a suggestion box's edit.
  HWND ratioEdit = GetWindow(Window(s, u"ratio", kControlWindow), GW_CHILD);
  ASSERT_NE(ratioEdit, nullptr);
  EXPECT_NE(GetWindowLongA(ratioEdit, GWL_STYLE) & ES_NUMBER, 0);
  EXPECT_EQ(SendMessageA(ratioEdit, EM_GETLIMITTEXT, 0, 0), 9);
  EXPECT_EQ(SendMessageA(Window(s, u"count", kControlWindow), EM_GETLIMITTEXT, 0, 0), 9);
  EXPECT_EQ(SendMessageA(Window(s, u"small", kControlWindow), EM_GETLIMITTEXT, 0, 0), 3);

  // The enumeration's names in value order; one separator line.
  HWND level = Window(s, u"level", kControlWindow);
  ASSERT_EQ(SendMessageA(level, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(ComboText(level, 0), "low");
  EXPECT_EQ(ComboText(level, 2), "high");
  // The separator under the "Expand / Collapse all help" link, then the member one.
  ASSERT_EQ(demo.Page().SeparatorLines().size(), 2u);
  const ChildInfo line = Describe(demo.Page().SeparatorLines()[1]);
  EXPECT_EQ(line.id, 7008);
  EXPECT_EQ(line.rect.left, 5);
  EXPECT_EQ(line.rect.bottom - line.rect.top, 4);
}

TEST(MemberPageBuild, NestedSectionsAsEmbeddedPagesOrLinks) {
  DemoWindow demo;
  DemoPages& s = demo.section;
  MemberMapPage& page = demo.Page();
  ASSERT_EQ(page.EmbeddedPages(), std::vector<Evaluator*>{&s.inner});
  EXPECT_EQ(page.Links().at(Window(s, u"tiny", kControlWindow)), &s.tiny);
  EXPECT_EQ(page.Links().at(Window(s, u"password", kControlWindow)), &s.password);
  EXPECT_EQ(page.Links().at(Window(s, u"bindings", kControlWindow)), &s.bindings);

  // The embedded page is a child of this page, has no tree item of its own and its
  // description is the member's help.
  MemberMapPage& inner = DemoWindow::Page(s.inner);
  EXPECT_EQ(GetParent(inner.PageWindow()), page.PageWindow());
  EXPECT_EQ(s.inner.EditorState().m_description, WString(DemoPages::kInnerHelp));
  EXPECT_EQ(s.inner.EditorState().m_navItem, s.EditorState().m_navItem);
  EXPECT_EQ(s.inner.EditorState().m_pathText.Str(), "inner");
  EXPECT_EQ(s.tiny.EditorState().m_pathText.Str(), "tiny");
  EXPECT_EQ(s.tiny.EditorState().m_parent, &s);
  EXPECT_EQ(reinterpret_cast<Evaluator*>(GetWindowLongPtrA(inner.PageWindow(), DWLP_USER)),
            static_cast<Evaluator*>(&s.inner));

  // Its box: x 5, 10 narrower than the page, as high as its content + 30 once it sized
  // itself.
  const ChildInfo box = Describe(inner.PageWindow());
  RECT client{};
  GetClientRect(page.PageWindow(), &client);
  EXPECT_EQ(box.rect.left, 5);
  EXPECT_EQ(box.rect.right - box.rect.left, client.right - 10);
  EXPECT_EQ(box.rect.bottom - box.rect.top, inner.GetPageHeight() + 20);
  EXPECT_NE(GetWindowLongA(inner.PageWindow(), GWL_STYLE) & WS_VISIBLE, 0);

  // The list's link has its summary beside it.
  HWND summary = Window(s, u"bindings", kSideControlWindow);
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(Describe(summary).rect.left,
            Describe(Window(s, u"bindings", kControlWindow)).rect.left + page.LabelColumnWidth());
}

TEST(MemberPageBuild, ListLinkShowsItsSummary) {
  SectionWindow<WithList> w;
  w.section.list.Process(u"Clear", w.Root());
  w.Open();
  HWND summary = Window(w.section, u"bindings", kSideControlWindow);
  ASSERT_NE(summary, nullptr);
  const ChildInfo info = Describe(summary);
  EXPECT_EQ(info.text, "0 entries");
  EXPECT_EQ(info.id, 7007);
  EXPECT_EQ(Describe(Window(w.section, u"bindings", kControlWindow)).text, "bindings");
}

TEST(MemberPageBuild, TreeItemsAndTheirLabels) {
  SectionWindow<WithDeepPage> w;
  w.Open();
  // The embedded demo's own nested sections get items under the top page's item;
  // their labels name the embedded parent.
  const winplat::TreeViewInfo tree = winplat::Ui().TreeView(w.Root().Window().m_navTree);
  std::vector<std::string> labels;
  for (const winplat::TreeItemInfo& item : tree.items) labels.push_back(std::string(item.depth, '-') + item.text);
  EXPECT_EQ(labels, (std::vector<std::string>{"Settings", "-demo: tiny"}));
  EXPECT_EQ(w.section.demo.tiny.EditorState().m_pathText.Str(), "demo.tiny");
  EXPECT_EQ(w.section.demo.inner.EditorState().m_pathText.Str(), "demo.inner");
}

// The first row's top: 30 + 6 + 2 on a top page without any help; an embedded page
// without a description starts at 20.
TEST(MemberPageBuild, FirstRowTops) {
  {
    SectionWindow<NoHelpSection> w;
    w.Open();
    MemberMapPage& page = w.Page();
    const PageUnits units = MemberMapPage::MeasureUnits(page.PageWindow());
    EXPECT_EQ(page.AllHelpLink(), nullptr);
    EXPECT_TRUE(page.SeparatorLines().empty());
    EXPECT_EQ(Describe(Window(w.section, u"port", kLabelWindow)).rect.top, 38 - units.h10 / 2 + 10);
    EXPECT_EQ(Describe(Window(w.section, u"port", kControlWindow)).rect.top, 38 - units.h12 / 2 + 7);
    EXPECT_EQ(Describe(Window(w.section, u"port", kControlWindow)).rect.left, page.LabelColumnWidth() + 33);
    EXPECT_EQ(Window(w.section, u"port", kHelpToggleWindow), nullptr);
  }
  {
    SectionWindow<WithEmbedded> w;
    w.Open();
    const ChildInfo toggle = Describe(Window(w.section.inner, u"depth", kHelpToggleWindow));
    EXPECT_EQ(toggle.rect.left, 5);
    EXPECT_EQ(toggle.rect.top, 28);
    EXPECT_TRUE(DemoWindow::Page(w.section.inner).HelpRows().size() == 1);
  }
}

// A top page with help: the "Expand / Collapse all help" link at (5, 12) sized to
// 90 x 10 dialog units, a separator at y 36, the first row at 58.
TEST(MemberPageBuild, TopPageWithHelp) {
  SectionWindow<FiveHelpSection> w;
  w.Open();
  MemberMapPage& page = w.Page();
  ASSERT_NE(page.AllHelpLink(), nullptr);
  const ChildInfo link = Describe(page.AllHelpLink());
  EXPECT_EQ(link.text, "Expand / Collapse all help");
  EXPECT_EQ(link.id, 7002);
  EXPECT_EQ(link.style, 0x54010100u);
  EXPECT_EQ(link.rect.left, 5);
  EXPECT_EQ(link.rect.top, 12);
  EXPECT_EQ(link.rect.right - link.rect.left, DialogXToPixels(page.PageWindow(), 90));
  EXPECT_EQ(link.rect.bottom - link.rect.top, DialogYToPixels(page.PageWindow(), 10));
  ASSERT_EQ(page.SeparatorLines().size(), 1u);
  const ChildInfo line = Describe(page.SeparatorLines()[0]);
  EXPECT_EQ(line.rect.left, 5);
  EXPECT_EQ(line.rect.top, 36);
  EXPECT_EQ(line.rect.bottom - line.rect.top, 4);
  const ChildInfo toggle = Describe(Window(w.section, u"one", kHelpToggleWindow));
  EXPECT_EQ(toggle.rect.left, 10);
  EXPECT_EQ(toggle.rect.top, 58);
  // A click on the link reaches the page as command 7002.
  EXPECT_EQ(GetParent(page.AllHelpLink()), page.PageWindow());
}

TEST(MemberPageBuild, EmbeddedPageWithDescription) {
  DemoWindow demo;
  MemberMapPage& inner = DemoWindow::Page(demo.section.inner);
  const PageUnits units = MemberMapPage::MeasureUnits(inner.PageWindow());
  RECT client{};
  GetClientRect(inner.PageWindow(), &client);
  // The description's toggle and pane, then the first row below the pane's allowance.
  ASSERT_EQ(inner.HelpRows().size(), 2u);
  HWND depthToggle = Window(demo.section.inner, u"depth", kHelpToggleWindow);
  for (const auto& [toggle, row] : inner.HelpRows()) {
    if (toggle == depthToggle) continue;
    const ChildInfo t = Describe(toggle);
    EXPECT_EQ(t.rect.left, 5);
    EXPECT_EQ(t.rect.top, 0);
    EXPECT_EQ(t.id, 7009);
    EXPECT_EQ(GetWindowLongPtrA(toggle, GWLP_USERDATA), 0);
    const ChildInfo pane = Describe(row.pane);
    EXPECT_EQ(pane.rect.left, 10);
    EXPECT_EQ(pane.rect.top, 20);
    EXPECT_EQ(pane.rect.right - pane.rect.left, client.right - 20);
    // Fitted to its text once the page sized itself.
    auto* handler = reinterpret_cast<HelpPaneSubclass*>(GetWindowLongPtrA(row.pane, GWLP_USERDATA));
    EXPECT_EQ(pane.rect.bottom - pane.rect.top, handler->RequestedHeight() + handler->VerticalMargins() + 2);
    EXPECT_FALSE(row.expanded);
  }
  EXPECT_EQ(Describe(depthToggle).rect.top, 20 + units.w4 + 6 + 2);
}

void SaveLayout(const char* name, const std::vector<BYTE>& bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quarvel\\Evaluators", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
}

// The first saved byte of an embedded page is its description's: an expanded
// description pushes the rows down by its height and 20.
TEST(MemberPageBuild, EmbeddedDescriptionFromSavedLayout) {
  SectionWindow<DemoPages> w;
  SaveLayout("inner", {1, 0});
  HostOptions options;
  options.rememberLayout = true;
  w.Open(options);
  MemberMapPage& inner = DemoWindow::Page(w.section.inner);
  const PageUnits units = MemberMapPage::MeasureUnits(inner.PageWindow());
  HWND depth = Window(w.section.inner, u"depth", kHelpToggleWindow);
  ASSERT_EQ(inner.HelpRows().size(), 2u);
  EXPECT_FALSE(inner.HelpRows().at(depth).expanded);
  for (const auto& [toggle, row] : inner.HelpRows()) {
    if (toggle == depth) continue;
    ASSERT_TRUE(row.expanded);
    const ChildInfo pane = Describe(row.pane);
    const int height = pane.rect.bottom - pane.rect.top;
    EXPECT_GT(height, 18);
    EXPECT_EQ(Describe(depth).rect.top, 20 + height + 20 + units.w4 + 6 + 2);
  }
}

TEST(MemberPageBuild, EmbeddedPageIsLastInTheTabOrder) {
  SectionWindow<EmbeddedLast> w;
  w.Open();
  HWND page = w.Page().PageWindow();
  HWND inner = DemoWindow::Page(w.section.inner).PageWindow();
  EXPECT_EQ(GetWindow(GetWindow(page, GW_CHILD), GW_HWNDLAST), inner);
  // Tab from the title's edit goes into the embedded page.
  HWND next = GetNextDlgTabItem(page, Window(w.section, u"title", kControlWindow), FALSE);
  EXPECT_EQ(GetParent(next), inner);
}

// GetObjectA of each label's font: the page font, bold, underlined or both.
TEST(MemberPageBuild, LabelFontsByFlags) {
  SectionWindow<FlagsSection> w;
  w.Open();
  struct Case {
    const char16_t* member;
    bool bold;
    bool underline;
  } cases[] = {{u"plain", false, false}, {u"sorted", true, false}, {u"unique", false, true}, {u"both", true, true}};
  for (const Case& c : cases) {
    auto font = reinterpret_cast<HFONT>(SendMessageA(Window(w.section, c.member, kLabelWindow), WM_GETFONT, 0, 0));
    LOGFONTA log{};
    ASSERT_EQ(GetObjectA(font, sizeof log, &log), static_cast<int>(sizeof log));
    EXPECT_EQ(log.lfWeight >= FW_BOLD, c.bold) << CodePageText(WString(c.member), 1252).Str();
    EXPECT_EQ(log.lfUnderline != 0, c.underline) << CodePageText(WString(c.member), 1252).Str();
  }
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(Window(w.section, u"plain", kLabelWindow), WM_GETFONT, 0, 0)),
            w.Page().PageFont());

  // A caption names the row and its help toggle; a value's caption stands for it in
  // the list.
  EXPECT_EQ(Describe(Window(w.section, u"mode", kLabelWindow)).text, "Working mode");
  EXPECT_EQ(Describe(Window(w.section, u"mode", kHelpToggleWindow)).text, "Working mode");
  HWND mode = Window(w.section, u"mode", kControlWindow);
  EXPECT_EQ(ComboText(mode, 0), "Fast and loose");
  EXPECT_EQ(ComboText(mode, 1), "safe");
  // The label column: the widest label (the caption) and 30.
  EXPECT_EQ(w.Page().LabelColumnWidth(),
            GetTextExtentW(Utf16Text(u"Working mode"), w.Page().PageWindow(), w.Page().PageFont()).cx + 30);
}

// A file member's "browse" link right of its edit box, sized to its text.
TEST(MemberPageBuild, BrowseLink) {
  SectionWindow<FlagsSection> w;
  w.Open();
  MemberMapPage& page = w.Page();
  HWND browse = Window(w.section, u"file", kSideControlWindow);
  ASSERT_NE(browse, nullptr);
  const ChildInfo info = Describe(browse);
  const ChildInfo edit = Describe(Window(w.section, u"file", kControlWindow));
  EXPECT_EQ(info.text, "browse");
  EXPECT_EQ(info.id, 7002);
  EXPECT_EQ(info.rect.left, edit.rect.right + 25);
  const SIZE text = GetTextExtentW(Utf16Text(u"browse"), browse, page.PageFont());
  EXPECT_EQ(info.rect.right - info.rect.left, text.cx + 2);
  EXPECT_EQ(Window(w.section, u"plain", kSideControlWindow), nullptr);
}

// Typing in any member control marks the window modified; a link reports its
// activation to the page as command 7002; the password field masks with '*'.
TEST(MemberPageBuild, ControlHandlers) {
  // The password field draws its keys from the program's random source.
  CodecLog log;
  ASSERT_TRUE(NoCrtRandom::Init(log));
  DemoWindow demo;
  DemoPages& s = demo.section;
  HWND address = Window(s, u"address", kControlWindow);
  std::vector<HWND> parts;
  for (HWND part = GetWindow(address, GW_CHILD); part; part = GetWindow(part, GW_HWNDNEXT)) parts.push_back(part);
  ASSERT_EQ(parts.size(), 4u);
  std::vector<HWND> controls = {Window(s, u"count", kControlWindow), Window(s, u"level", kControlWindow),
                                Window(s, u"enabled", kControlWindow), Window(s, u"secret", kControlWindow),
                                Window(s, u"tiny", kControlWindow)};
  controls.insert(controls.end(), parts.begin(), parts.end());
  for (HWND control : controls) {
    demo.Root().SetModified(false);
    ASSERT_FALSE(demo.State().m_modified);
    SendMessageA(control, WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(demo.State().m_modified) << Describe(control).className << " " << Describe(control).id;
  }
  HWND secret = Window(s, u"secret", kControlWindow);
  SendMessageA(secret, WM_CHAR, 'x', 1);
  SendMessageA(secret, WM_CHAR, 'y', 1);
  EXPECT_EQ(Describe(secret).text, "**");
  NoCrtRandom::Release();
}

TEST(MemberPageBuild, LinksReportToThePage) {
  SectionWindow<RecordingSection> w;
  w.Open();
  HWND link = w.Page().AllHelpLink();
  ASSERT_NE(link, nullptr);
  winplat::Ui().Click(link);
  winplat::Ui().PumpUntilIdle();
  std::vector<WPARAM> fromLink;
  for (const auto& [wParam, control] : w.section.commands)
    if (control == link) fromLink.push_back(wParam);
  EXPECT_EQ(fromLink, std::vector<WPARAM>{MAKEWPARAM(7002, STN_CLICKED)});
}

// The rows of an embedded page line up with its parent's: one label column for both.
TEST(MemberPageBuild, EmbeddedRowsLineUp) {
  DemoWindow demo;
  MemberMapPage& page = demo.Page();
  MemberMapPage& inner = DemoWindow::Page(demo.section.inner);
  EXPECT_EQ(inner.LabelColumnWidth(), page.LabelColumnWidth());
  RECT depth{}, title{};
  GetWindowRect(Window(demo.section.inner, u"depth", kControlWindow), &depth);
  GetWindowRect(Window(demo.section, u"title", kControlWindow), &title);
  EXPECT_EQ(depth.left, title.left);
  EXPECT_EQ(MemberMapPage::MinimumControlWidth(), DialogXToPixels(page.PageWindow(), 80));
}

TEST(MemberPageBuild, InvalidControlTypes) {
  DemoWindow demo;
  MemberMapPage& page = demo.Page();
  MemberInfo& title = Member(demo.section, u"title");
  const size_t children = [&] {
    size_t n = 0;
    for (HWND c = GetWindow(page.PageWindow(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++n;
    return n;
  }();
  for (int type : {0, 8, 9}) {
    try {
      page.InsertControl(type, title);
      ADD_FAILURE() << type;
    } catch (const CryptoPP::InvalidArgument& e) {
      EXPECT_STREQ(e.what(), "MemberMapEvaluator::InsertControl() - invalid control type");
    }
  }
  for (int type : {1, 7}) EXPECT_THROW(page.InsertControl(type), CryptoPP::InvalidArgument) << type;
  size_t after = 0;
  for (HWND c = GetWindow(page.PageWindow(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++after;
  EXPECT_EQ(after, children);
}

// Rows with help get a toggle and a hidden pane; flagged members without help get
// neither.
TEST(MemberPageBuild, HelpTogglesAndPanes) {
  DemoWindow demo;
  DemoPages& s = demo.section;
  struct Case {
    const char16_t* member;
    bool help;
  } cases[] = {{u"enabled", true}, {u"count", false}, {u"color", false}, {u"title", false}, {u"tiny", false}};
  for (const Case& c : cases) {
    const std::string where = CodePageText(WString(c.member), 1252).Str();
    HWND toggle = Window(s, c.member, kHelpToggleWindow);
    HWND pane = Window(s, c.member, kHelpPaneWindow);
    EXPECT_EQ(toggle != nullptr, c.help) << where;
    EXPECT_EQ(pane != nullptr, c.help) << where;
    if (!c.help) continue;
    const MemberMapPage::HelpRow& row = demo.Page().HelpRows().at(toggle);
    EXPECT_EQ(row.pane, pane);
    EXPECT_FALSE(row.expanded);
    // Fitted to its text once the page sized itself.
    auto* handler = reinterpret_cast<HelpPaneSubclass*>(GetWindowLongPtrA(pane, GWLP_USERDATA));
    EXPECT_EQ(Describe(pane).rect.bottom - Describe(pane).rect.top,
              handler->RequestedHeight() + handler->VerticalMargins() + 2)
        << where;
  }
  // The pane holds the composed help as rich text.
  const winplat::RichEditInfo pane = winplat::Ui().RichEdit(Window(s, u"enabled", kHelpPaneWindow));
  EXPECT_EQ(pane.text, "Turns the demo on.\r\rDefault value: true ");
  // The toggle and the pane lie under the row: pane at the row top + 14 dialog units - 1.
  const PageUnits units = MemberMapPage::MeasureUnits(demo.Page().PageWindow());
  EXPECT_EQ(Describe(Window(s, u"enabled", kHelpPaneWindow)).rect.top,
            Describe(Window(s, u"enabled", kHelpToggleWindow)).rect.top + units.h14 - 1);
}

TEST(MemberPageBuild, UnconvertedMarkupIsShownAsItStands) {
  DemoWindow demo;
  MemberMapPage& page = demo.Page();
  HWND pane = page.CreateHelpPane(u"C:\\dir {x} [B]open", 10, 500, 200, 80, false);
  EXPECT_EQ(winplat::Ui().RichEdit(pane).text, "C:\\dir {x} [B]open ");
  pane = page.CreateHelpPane(u"C:\\dir {x} [B]shut[/B]", 10, 600, 200, 80, false);
  EXPECT_EQ(winplat::Ui().RichEdit(pane).text, "C:\\dir {x} shut ");
}

// Saved layout bytes open the first rows' panes; missing bytes leave the rest shut.
TEST(MemberPageBuild, SavedLayoutExpandsRows) {
  struct Case {
    std::vector<BYTE> saved;
    bool remember;
    std::vector<bool> expanded;
  } cases[] = {
      {{1, 1, 1}, true, {true, true, true, false, false}},
      {{1, 0, 3}, true, {true, false, true, false, false}},
      {{0, 0, 0, 0, 1, 1, 1}, true, {false, false, false, false, true}},
      {{1, 1, 1}, false, {false, false, false, false, false}},
      {{}, true, {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SectionWindow<FiveHelpSection> w;
    SaveLayout("Settings", c.saved);
    HostOptions options;
    options.rememberLayout = c.remember;
    w.Open(options);
    std::vector<bool> expanded;
    int top = 0;
    for (const char16_t* name : {u"one", u"two", u"three", u"four", u"five"}) {
      HWND toggle = Window(w.section, name, kHelpToggleWindow);
      const MemberMapPage::HelpRow& row = w.Page().HelpRows().at(toggle);
      expanded.push_back(row.expanded);
      // An expanded pane is as high as its text asked, its insets and 2; a collapsed
      // one too once the page sized itself, else 80 as built.
      auto* pane = reinterpret_cast<HelpPaneSubclass*>(GetWindowLongPtrA(row.pane, GWLP_USERDATA));
      ASSERT_NE(pane, nullptr);
      const ChildInfo paneInfo = Describe(row.pane);
      const int height = paneInfo.rect.bottom - paneInfo.rect.top;
      const int fitted = pane->RequestedHeight() + pane->VerticalMargins() + 2;
      EXPECT_TRUE(height == fitted || (!row.expanded && height == 80)) << height;
      EXPECT_EQ(pane->Expanded(), row.expanded);
      // Each row lies below the one before, lower still after an expanded pane.
      const int rowTop = Describe(toggle).rect.top;
      EXPECT_GT(rowTop, top);
      top = rowTop;
    }
    EXPECT_EQ(expanded, c.expanded) << "remember " << c.remember << ", " << c.saved.size() << " bytes";
  }
}

TEST(MemberPageBuild, ResetAndDestroy) {
  DemoWindow demo;
  MemberMapPage& page = demo.Page();
  HBRUSH brush = page.PageBrush();
  ASSERT_NE(brush, nullptr);
  LOGBRUSH log{};
  ASSERT_EQ(GetObjectA(brush, sizeof log, &log), static_cast<int>(sizeof log));
  EXPECT_EQ(log.lbColor, GetSysColor(COLOR_BTNFACE));
  HFONT font = page.PageFont();
  ASSERT_NE(font, nullptr);

  DestroyWindow(page.PageWindow());
  EXPECT_EQ(GetObjectType(brush), 0u);
  EXPECT_EQ(page.PageBrush(), nullptr);
  EXPECT_EQ(page.PageWindow(), nullptr);
  EXPECT_EQ(page.PageFont(), nullptr);
  EXPECT_TRUE(page.HelpRows().empty());
  EXPECT_TRUE(page.Links().empty());
  EXPECT_TRUE(page.EmbeddedPages().empty());
  EXPECT_TRUE(page.SeparatorLines().empty());
  EXPECT_EQ(page.ContentHeight(), 0);
  EXPECT_EQ(page.LabelColumnWidth(), 0);
  for (const auto& [name, member] : demo.section.GetMemberMap().m_byName)
    for (UINT_PTR window : member.m_editorWindows) EXPECT_EQ(window, 0u);
}

TEST(MemberPageBuild, ThemedPagesColourTheirControls) {
  struct Case {
    bool themed;
    const char* bitsPixel;
    COLORREF color;
  } cases[] = {
      {false, "32", 0},
      {true, "32", RGB(248, 247, 243)},
      // Fewer colours: the soft colour 18% lighter.
      {true, "16", RGB(249, 248, 245)},
  };
  for (const Case& c : cases) {
    const bool themed = c.themed;
    SectionWindow<NoHelpSection> w;
    w.Machine().SetProfileValue("metrics", "bitspixel", c.bitsPixel);
    HostOptions options;
    options.themed = themed;
    w.Open(options);
    MemberMapPage& page = w.Page();
    LOGBRUSH log{};
    ASSERT_EQ(GetObjectA(page.PageBrush(), sizeof log, &log), static_cast<int>(sizeof log));
    EXPECT_EQ(log.lbColor, themed ? c.color : GetSysColor(COLOR_BTNFACE)) << c.bitsPixel;
    HWND label = Window(w.section, u"port", kLabelWindow);
    HDC dc = GetDC(label);
    const auto expected = themed ? reinterpret_cast<INT_PTR>(page.PageBrush()) : 0;
    for (UINT message : {WM_CTLCOLORSTATIC, WM_CTLCOLORBTN, WM_CTLCOLORDLG}) {
      SetBkMode(dc, OPAQUE);
      EXPECT_EQ(MemberMapPage::PageDialogProc(page.PageWindow(), message, reinterpret_cast<WPARAM>(dc),
                                              reinterpret_cast<LPARAM>(label)),
                expected)
          << themed << " " << message;
      EXPECT_EQ(GetBkMode(dc), themed && message != WM_CTLCOLORDLG ? TRANSPARENT : OPAQUE);
    }
    ReleaseDC(label, dc);
  }
}

TEST(MemberPageBuild, PageProcedureErrors) {
  try {
    MemberMapPage::PageDialogProc(nullptr, WM_INITDIALOG, 0, 0);
    ADD_FAILURE() << "no exception";
  } catch (const CryptoPP::InvalidArgument& e) {
    EXPECT_STREQ(e.what(), "lParam must point to a MemberMapEvaluator");
  }

  // A dialog without a font.
  DemoWindow demo;
  demo::TinySection section;
  ASSERT_NE(section.EditorState().m_page.GetOrCreate(section), nullptr);
  DialogTemplate noFont;
  noFont.SetStyle(WS_CHILD);
  const datavect<BYTE> bytes = noFont.Build();
  try {
    CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.Data()), demo.window,
                               MemberMapPage::PageDialogProc, reinterpret_cast<LPARAM>(&section));
    ADD_FAILURE() << "no exception";
  } catch (const CryptoPP::OS_Error& e) {
    EXPECT_STREQ(e.what(), "WM_GETFONT message returned invalid font handle");
    EXPECT_EQ(e.GetOperation(), "WM_GETFONT");
  }
}

// An EvaluationErr in an information box, another exception with its own text in an
// error box; only one without a text is unrecognized.
TEST(MemberPageBuild, CommandErrorsBecomeMessageBoxes) {
  const struct {
    ThrowingSection::Thrown thrown;
    const char* box;
  } cases[] = {
      {ThrowingSection::kEvaluationErr, "Error | The value is wrong. | 0x00000040"},
      {ThrowingSection::kStandard, "Error | not an evaluation error | 0x00000010"},
      {ThrowingSection::kUnknown, "Error | Program terminated by unrecognized exception. | 0x00000010"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    SectionWindow<ThrowingSection> w;
    w.section.thrown = c.thrown;
    w.Open();
    winplat::Transcript().Clear();
    HWND page = w.Page().PageWindow();
    EXPECT_EQ(SendMessageA(page, WM_COMMAND, MAKEWPARAM(7000, EN_CHANGE), 0), 0);
    EXPECT_EQ(winplat::Transcript().Texts("MessageBox"), std::vector<std::string>{c.box});
  }
}

}  // namespace

}  // namespace member_page_build_test
