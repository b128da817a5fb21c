// The page base on a stub evaluator: showing and hiding, placing the page in the
// settings window, creating the page dialog and its failure, and the saved layout in the registry.
#include "editor/evaluator_page.h"

#include <cryptopp/cryptlib.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/editor_registry.h"
#include "editor/help_layout.h"
#include "evaluators/root_evaluator.h"
#include "host_dialog.h"
#include "ui/dialog_template.h"
#include "winplat/faults.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace evaluator_page_test {

namespace {

using winplat::testing::FreshMachine;

// The window operations the page base calls, recorded; the description is as high as
// `descriptionHeight` when it has a text.
class RecordingOps : public SettingsWindowOps {
 public:
  // Texts of the calls that take a text or place the link, in call order; the ShowAndHide test
  // compares it whole, so a new recorded call changes that expectation.
  std::vector<std::string> calls;
  // Height returned for a non-empty header text; LayoutPlacesThePage sets it per case to check
  // that the page's top follows it.
  int descriptionHeight = 30;
  // Stays -1 until ShowHeaderText runs, so a layout that never shows the header leaves it there.
  int lastHeaderWidth = -1;

  // Operations the page base does not record here return null or false, so any path that depends
  // on them sees nothing created, loaded or saved.
  HWND CreateDialog(RootEvaluator&, HWND) override { return nullptr; }
  void SetModified(RootEvaluator&, bool) override {}
  void EnableEditing(RootEvaluator&, bool) override {}
  bool LoadWindowSize(RootEvaluator&, const CodePageText&, int32_t&, int32_t&) override { return false; }
  bool SaveWindowSize(RootEvaluator&, const CodePageText&, int32_t, int32_t) override { return false; }
  void ShowBalloonTip(RootEvaluator&, HWND, const WString&, const WString&) override {}
  bool HideBalloonTip(RootEvaluator&) override { return false; }
  void PositionBalloonTip(RootEvaluator&, HWND) override {}
  HTREEITEM AddNavigationItem(RootEvaluator&, HTREEITEM, const CodePageText&, Evaluator*) override { return nullptr; }
  void SetPageTitle(RootEvaluator&, const CodePageText& text) override { calls.push_back("title " + text.Str()); }
  void SetPagePath(RootEvaluator&, const CodePageText& text) override { calls.push_back("path " + text.Str()); }
  // Keeps the width the layout offers the header and answers with a height: 0 for an empty text,
  // else `descriptionHeight`, which the layout adds to the page's top.
  int ShowHeaderText(RootEvaluator&, const WString& text, int width) override {
    lastHeaderWidth = width;
    return text.empty() ? 0 : descriptionHeight;
  }
  void PositionLoadDefaultsLink(RootEvaluator&) override { calls.push_back("link"); }
};

// Page whose UpdateButtons call is noted in the shared `calls` list, so a test can see the order
// against the window operations; `ownDialog` sets what UsesOwnDialog answers.
class StubPage : public EvaluatorPage {
 public:
  // `calls` is not owned and must outlive the page; the Window fixture keeps both together.
  StubPage(Evaluator& evaluator, std::vector<std::string>* calls) : EvaluatorPage(evaluator), m_calls(calls) {}
  bool UpdateButtons() override {
    m_calls->push_back("buttons");
    return true;
  }
  bool UsesOwnDialog() override { return ownDialog; }
  bool ownDialog = false;

 private:
  std::vector<std::string>* m_calls;
};

// Minimal evaluator that owns a StubPage through its editor state and exposes setters for the
// editor fields the page base reads: description, nesting, display name and path.
class StubEvaluator : public Evaluator {
 public:
  explicit StubEvaluator(std::vector<std::string>* calls) {
    auto page = std::make_unique<StubPage>(*this, calls);
    // The raw pointer is taken before the move, since the unique_ptr is empty afterwards; the
    // editor then holds the page and `m_stubPage` only refers to it.
    m_stubPage = page.get();
    m_editor.m_page.Attach(std::move(page));
  }
  WString& GetTypeName(WString& out) override { return out = u"stub"; }
  bool GetSummary(WString&) override { return false; }
  void SetDefaults(bool) override {}
  bool IsDefault() override { return true; }
  void Process(const WString&, RootEvaluator&) override {}
  void Query(const WString&, RootEvaluator&, const WString&, const WString&, ExpressionResult&) override {}

  void SetDescription(const WString& text) { m_editor.m_description = text; }
  // The editor field holds 1 or 0 rather than a bool.
  void SetNested(bool nested) { m_editor.m_nested = nested ? 1 : 0; }
  void SetNames(const char* display, const char* path) {
    m_editor.m_displayName.Assign(std::string(display));
    m_editor.m_pathText.Assign(std::string(path));
  }
  StubPage& Page() { return *m_stubPage; }

 private:
  StubPage* m_stubPage;
};

// Returns TRUE only for WM_INITDIALOG, so dialog creation goes on normally; every other message is
// left to the default handling.
INT_PTR CALLBACK PageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

// A 100 x 50 dialog-unit child control template with a font, so the page can be placed inside the
// tab page as a control.
datavect<BYTE> PageTemplate() {
  DialogTemplate layout;
  layout.SetFont(8, Utf16Text(u"MS Shell Dlg"));
  layout.SetStyle(WS_CHILD | DS_CONTROL);
  layout.SetWidth(100);
  layout.SetHeight(50);
  return layout.Build();
}

// A settings window with its Configuration tab page (600 x 400 client, a frame of its
// own), a splitter at x 150..155 and the description pane; the evaluator's context set.
struct Window {
  std::vector<std::string> calls;
  RecordingOps ops;
  SettingsWindowOps* previous = nullptr;
  std::unique_ptr<StubEvaluator> evaluator;
  std::unique_ptr<RootEvaluator> root;

  // Installs the recording ops before anything is built so every window operation goes to `ops`;
  // the earlier ops are kept and put back in the destructor. The tab page is 604 x 404 with a
  // client edge, leaving the 600 x 400 client; the splitter spans 150..155, which is where
  // LayoutPlacesThePage expects an outer page's left edge.
  explicit Window(const char* contextName = "Stub page") {
    previous = InstallSettingsWindowOps(&ops);
    evaluator = std::make_unique<StubEvaluator>(&calls);
    root = std::make_unique<RootEvaluator>(*evaluator);
    SettingsWindowState& w = root->Window();
    w.m_window = MakeHostDialog(PageProc);
    w.m_tabPages[0] = CreateWindowExA(WS_EX_CLIENTEDGE, "Static", "", WS_CHILD | WS_VISIBLE, 5, 5, 604, 404, w.m_window,
                                      nullptr, nullptr, nullptr);
    w.m_splitter = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 150, 0, 5, 400, w.m_tabPages[0], nullptr,
                                   nullptr, nullptr);
    w.m_description = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 160, 0, 400, 30, w.m_tabPages[0], nullptr,
                                      nullptr, nullptr);
    // The context name is the registry value name the layout tests read and write, so two Windows
    // built with the same name share one saved layout.
    evaluator->SetEditorContext(root.get(), root.get(), CodePageText(std::string(contextName), 0, -1, GetACP()));
  }
  // Destroying the host window also destroys its child windows (tab page, splitter, description).
  // Restoring `previous` makes nested Windows unwind in reverse order of construction.
  ~Window() {
    DestroyWindow(root->Window().m_window);
    InstallSettingsWindowOps(previous);
  }
  HWND MakePage() {
    // Every test page is built on tab page 0 from the same template.
    return evaluator->Page().CreatePageDialog(PageTemplate(), root->Window().m_tabPages[0], PageProc, 0);
  }
};

// MapWindowPoints treats the RECT as two POINTs and converts both corners from screen coordinates
// into the parent's client coordinates.
RECT PlaceInParent(HWND window) {
  RECT rect = winplat::Ui().Rect(window);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// A new page starts hidden. ShowEditor calls UpdateButtons once and sets the title, then the path,
// then positions the link; HideEditor hides it again.
TEST(EvaluatorPage, ShowAndHide) {
  FreshMachine machine;
  Window w;
  w.evaluator->SetNames("Logging", "server.logging");
  HWND page = w.MakePage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(w.evaluator->Page().PageWindow(), page);
  EXPECT_FALSE(IsWindowVisible(page));
  w.evaluator->ShowEditor();
  EXPECT_TRUE(IsWindowVisible(page));
  EXPECT_EQ(w.calls, (std::vector<std::string>{"buttons"}));
  EXPECT_EQ(w.ops.calls, (std::vector<std::string>{"title Logging", "path server.logging", "link"}));
  w.evaluator->HideEditor();
  EXPECT_FALSE(IsWindowVisible(page));

  // Gives the page the dialog's own font so DestroyEditor has a font handle to forget; the test
  // destroys the window itself afterwards.
  w.evaluator->Page().SetPageFont(reinterpret_cast<HFONT>(SendMessageA(page, WM_GETFONT, 0, 0)));
  w.evaluator->DestroyEditor();
  EXPECT_EQ(w.evaluator->Page().PageWindow(), nullptr);
  EXPECT_EQ(w.evaluator->Page().PageFont(), nullptr);
  DestroyWindow(page);
}

// Worked cases on the 600 x 400 client and 404-pixel frame: with no description the page goes to
// (155, 38), 441 wide and 364 high. A 30-pixel description adds 40, giving top 78 and height 324;
// a 45-pixel one gives top 93. A nested page stays at (3, 4) and becomes 590 x 80. A page with its
// own dialog is left where it is.
TEST(EvaluatorPage, LayoutPlacesThePage) {
  struct Case {
    const char16_t* description;
    bool nested;
    bool ownDialog;
    int descriptionHeight;
  } cases[] = {
      {u"", false, false, 30},  {u"Help for this section", false, false, 30},
      {u"x", false, false, 45}, {u"", true, false, 0},
      {u"", false, true, 0},
  };
  for (const Case& c : cases) {
    FreshMachine machine;
    Window w;
    w.ops.descriptionHeight = c.descriptionHeight;
    w.evaluator->SetDescription(c.description);
    w.evaluator->SetNested(c.nested);
    w.evaluator->Page().ownDialog = c.ownDialog;
    HWND page = w.MakePage();
    // A known starting position and size, so a page the layout leaves alone can be told from one
    // it moved.
    SetWindowPos(page, nullptr, 3, 4, 100, 50, SWP_NOZORDER);
    w.evaluator->Page().LayoutPage();
    const RECT placed = PlaceInParent(page);
    HWND tab = w.root->Window().m_tabPages[0];
    RECT client{};
    GetClientRect(tab, &client);
    // Measured from the window rectangle, so it includes the client edge: 404, not 400.
    const int frameHeight = winplat::Ui().Rect(tab).bottom - winplat::Ui().Rect(tab).top;
    // Only labels failure messages with the case's description.
    const std::string label = CodePageText(WString(c.description), GetACP()).Str();
    if (c.ownDialog) {
      EXPECT_EQ(placed.left, 3) << "never moved";
      EXPECT_EQ(placed.right - placed.left, 100);
    } else if (c.nested) {
      EXPECT_EQ(placed.left, 3) << "not moved";
      EXPECT_EQ(placed.top, 4);
      EXPECT_EQ(placed.right - placed.left, client.right - 10);
      EXPECT_EQ(placed.bottom - placed.top, 80);
    } else {
      // The description takes its height plus 10 pixels of gap, but only when it has text.
      const int d = *c.description ? c.descriptionHeight + 10 : 0;
      EXPECT_EQ(placed.left, 155) << label;
      EXPECT_EQ(placed.top, d + 38) << label;
      EXPECT_EQ(placed.right - placed.left, client.right - 155 - 4) << label;
      EXPECT_EQ(placed.bottom - placed.top, frameHeight - d - 40) << label;
      // The header is offered the page's width less 10: 441 - 10 = 431 in every outer case.
      EXPECT_EQ(w.ops.lastHeaderWidth, client.right - 155 - 4 - 10);
    }
    DestroyWindow(page);
  }
}

// ASSERT_* inside a void helper returns from the helper only, so a failed key creation skips the
// write.
void WriteValue(const char* name, DWORD type, const std::vector<BYTE>& bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quarvel\\Evaluators", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Copies the buffer into a std::vector so gtest can compare and print it.
std::vector<BYTE> Bytes(const datavect<BYTE>& buffer) {
  return std::vector<BYTE>(buffer.data(), buffer.data() + buffer.Size());
}

// Without a remembered layout the load fails and leaves the buffer as it was, here {9}; once
// remembered, the value's bytes replace it.
TEST(EvaluatorPage, SavedLayoutOnlyWhenRemembered) {
  FreshMachine machine;
  Window w("Accounts");
  WriteValue("Accounts", REG_BINARY, {1, 2, 3});
  datavect<BYTE> buffer;
  buffer.PushBack(9);
  EXPECT_FALSE(w.evaluator->LoadSavedLayout(buffer));
  EXPECT_EQ(Bytes(buffer), std::vector<BYTE>{9}) << "untouched when layouts are not remembered";

  w.root->Window().m_rememberLayout = true;
  EXPECT_TRUE(w.evaluator->LoadSavedLayout(buffer));
  EXPECT_EQ(Bytes(buffer), (std::vector<BYTE>{1, 2, 3}));

  // Another page of the same context name shares the value.
  Window other("Accounts");
  other.root->Window().m_rememberLayout = true;
  datavect<BYTE> shared;
  EXPECT_TRUE(other.evaluator->LoadSavedLayout(shared));
  EXPECT_EQ(Bytes(shared), (std::vector<BYTE>{1, 2, 3}));
}

// When layouts are remembered but the value is missing or not REG_BINARY, the load fails and
// empties the buffer, unlike the not-remembered case, which leaves it untouched.
TEST(EvaluatorPage, MissingOrMistypedLayoutIsNoLayout) {
  struct Case {
    const char* what;
    DWORD type;  // 0: no value
  } cases[] = {{"no key", 0}, {"a REG_DWORD", REG_DWORD}, {"a REG_SZ", REG_SZ}};
  for (const Case& c : cases) {
    FreshMachine machine;
    Window w("Bindings");
    w.root->Window().m_rememberLayout = true;
    // A type of 0 means no value is written at all.
    if (c.type != 0) WriteValue("Bindings", c.type, {1, 0, 0, 0});
    datavect<BYTE> buffer;
    buffer.PushBack(9);
    EXPECT_FALSE(w.evaluator->LoadSavedLayout(buffer)) << c.what;
    EXPECT_EQ(buffer.Size(), 0u) << c.what;
  }
}

// When layouts are not remembered, a load must not create the evaluators key as a side effect.
TEST(EvaluatorPage, NothingIsReadOrMadeWhenNotRemembered) {
  FreshMachine machine;
  Window w;
  datavect<BYTE> buffer;
  EXPECT_FALSE(w.evaluator->LoadSavedLayout(buffer));
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quarvel\\Evaluators", 0, KEY_READ, &key), ERROR_SUCCESS);
}

// The value's type and bytes as the registry calls read them; type 0 when missing.
std::vector<BYTE> ReadValue(const char* name, DWORD* type) {
  *type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quarvel\\Evaluators", 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  // Sixteen bytes are enough for the values stored here; a larger value fails the query with
  // ERROR_MORE_DATA and reads as missing.
  BYTE data[16] = {};
  DWORD size = sizeof data;
  // Any failed query is reported as type 0, so callers only need to check the type.
  if (RegQueryValueExA(key, name, nullptr, type, data, &size) != ERROR_SUCCESS) *type = 0;
  RegCloseKey(key);
  return *type == 0 ? std::vector<BYTE>() : std::vector<BYTE>(data, data + size);
}

// EncodeHelpLayout turns {true, false, true} into the bytes {1, 0, 1}, stored as REG_BINARY under
// the context name, and LoadSavedLayout gives the same bytes back.
TEST(EvaluatorPage, StoredLayoutIsTheContextNamesValue) {
  FreshMachine machine;
  Window w("Server");
  w.root->Window().m_rememberLayout = true;
  ASSERT_TRUE(w.evaluator->Page().StoreSavedLayout(EncodeHelpLayout({true, false, true})));
  DWORD type = 0;
  EXPECT_EQ(ReadValue("Server", &type), (std::vector<BYTE>{1, 0, 1}));
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  datavect<BYTE> buffer;
  ASSERT_TRUE(w.evaluator->LoadSavedLayout(buffer));
  EXPECT_EQ(Bytes(buffer), (std::vector<BYTE>{1, 0, 1}));

  // A later layout replaces the value whole.
  ASSERT_TRUE(w.evaluator->Page().StoreSavedLayout(EncodeHelpLayout({false})));
  // Storing {false} leaves exactly {0}, not {0, 0, 1}, so the value is rewritten rather than
  // patched.
  EXPECT_EQ(ReadValue("Server", &type), std::vector<BYTE>{0});
}

// Storing fails and creates no key either when layouts are not remembered or when the encoded
// layout has no rows.
TEST(EvaluatorPage, NoLayoutStoredWhenNotRememberedOrWithoutHelpRows) {
  struct Case {
    const char* what;
    bool remember;
    std::vector<bool> rows;
  } cases[] = {{"layouts not remembered", false, {true, true}}, {"a page without help rows", true, {}}};
  for (const Case& c : cases) {
    FreshMachine machine;
    Window w("Logging");
    w.root->Window().m_rememberLayout = c.remember;
    EXPECT_FALSE(w.evaluator->Page().StoreSavedLayout(EncodeHelpLayout(c.rows))) << c.what;
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quarvel\\Evaluators", 0, KEY_READ, &key), ERROR_SUCCESS)
        << c.what << ": no key made";
  }
}

TEST(EvaluatorPage, AFailedPageDialogIsReported) {
  FreshMachine machine;
  Window w;
  DialogTemplate layout;
  layout.SetFont(8, Utf16Text(u"MS Shell Dlg"));
  layout.SetStyle(WS_CHILD | DS_CONTROL);
  // The title is the same text given to the fault rule below, so the rule matches this template's
  // dialog.
  layout.SetTitle(Utf16Text(u"Logging page"));
  layout.SetWidth(100);
  layout.SetHeight(50);
  const datavect<BYTE> bytes = layout.Build();
  // Makes CreateDialogIndirectParamA fail once with ERROR_NOT_ENOUGH_MEMORY; the count of 1 means
  // the next call succeeds.
  winplat::Faults().Add("CreateDialogIndirectParamA", ERROR_NOT_ENOUGH_MEMORY, 1, "Logging page");
  try {
    w.evaluator->Page().CreatePageDialog(bytes, w.root->Window().m_tabPages[0], PageProc, 0);
    // Reached only if CreatePageDialog returned instead of throwing.
    ADD_FAILURE() << "no failure";
  } catch (const CryptoPP::OS_Error& error) {
    EXPECT_EQ(error.GetWhat(), "CreateDialogIndirectParam call failed");
    EXPECT_EQ(error.GetOperation(), "CreateDialogIndirectParam");
    EXPECT_EQ(error.GetErrorCode(), ERROR_NOT_ENOUGH_MEMORY);
  }
  // After the failure the page keeps no window handle.
  EXPECT_EQ(w.evaluator->Page().PageWindow(), nullptr);
  // The rule is used up: the same page is made now.
  EXPECT_NE(w.evaluator->Page().CreatePageDialog(bytes, w.root->Window().m_tabPages[0], PageProc, 0), nullptr);
}

}  // namespace

}  // namespace evaluator_page_test
