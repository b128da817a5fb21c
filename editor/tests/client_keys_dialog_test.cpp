// The key-list and "Edit public Key" dialogs of a `keys` member in a settings window:
// reached from every kind of entry, keys made by ssh-keygen imported through the
// open-file dialog and shown as ssh-keygen shows them, selection and details, removal,
// the comment edit, the saved size; every change marks the settings modified.
#include <cryptopp/cryptlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/access/account.h"
#include "config/access/group.h"
#include "config/store/config_store.h"
#include "editor/editor_registry.h"
#include "editor/key_list_page.h"
#include "editor/member_map_page.h"
#include "evaluators/expression_result.h"
#include "evaluators/root_evaluator.h"
#include "settings_host.h"
#include "testing/judges.h"
#include "testing/keygen_keys.h"
#include "testing/picture_faults.h"
#include "testing/temp_dir.h"
#include "ui/dialog_template.h"
#include "win/commctrl.h"
#include "winplat/machine.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"
#include "winplat/ui.h"
#include "winwrap/registry.h"

namespace client_keys_dialog_test {

namespace {

using winplat::Ui;

// 2026-01-01T01:02:03Z.
constexpr int64_t kFrozenTime = 1767229323;

// Returns the field at a zero-based index of a line split on single spaces, by stepping past
// `index` spaces and cutting at the next space or at the end. For example, with "2048 MD5:ab:cd
// test (RSA)" and index 1, `at` moves to 5 and the result is "MD5:ab:cd". It expects the line to
// hold at least `index` spaces.
std::string Field(const std::string& line, int index) {
  size_t at = 0;
  for (int i = 0; i < index; ++i) at = line.find(' ', at) + 1;
  return line.substr(at, line.find(' ', at) - at);
}

// A key file and what ssh-keygen says of it.
struct KeyFile {
  // The ANSI form of the .pub path, as given to the open-file answer and to ImportFirstKey.
  std::string path;  // Windows path
  // The MD5 fingerprint without its "MD5:" prefix, which is the form the list cells and the
  // message boxes use.
  std::string md5;
  std::string bubbleBabble;
};

// Built once for the whole suite: `dir` owns the folder the keys are written to, and `noKey` names
// a .pub file that holds no key, which the failed-import case uses.
struct KeyFiles {
  qtest::TempDir dir{"key-list"};
  KeyFile rsa, dsa, other;
  std::string noKey;
};

// Makes a key pair with ssh-keygen and reads back the two fingerprints the dialog has to match.
// ssh-keygen prints a line such as "2048 MD5:... comment (RSA)", so field 1 is the fingerprint.
// The -B line has the same layout.
KeyFile Judge(const qtest::TempDir& dir, const std::string& name, const std::string& type, int bits,
              const std::string& comment) {
  qtest::MakeKeygenKey(dir, name, type, bits, comment);
  // The path is quoted because it goes into a shell command line.
  const std::string pub = qtest::Quote(dir.File(name + ".pub"));
  KeyFile file;
  file.path = dir.AnsiFile(name + ".pub");
  // `substr(4)` drops the four characters "MD5:".
  file.md5 = Field(qtest::Shell("ssh-keygen -l -E md5 -f " + pub), 1).substr(4);
  file.bubbleBabble = Field(qtest::Shell("ssh-keygen -B -f " + pub), 1);
  return file;
}

// Stays null when suite setup threw, and SetUp then fails every test with one clear message.
std::unique_ptr<KeyFiles> s_files;
const KeyFiles& Files() { return *s_files; }

// A Group's or an Account's keys; any other kind of entry makes the reference dynamic_cast throw
// std::bad_cast.
ClientKeys& KeysOf(Evaluator& entry) {
  if (auto* group = dynamic_cast<Group*>(&entry)) return group->keys;
  return dynamic_cast<Account&>(entry).keys;
}

// A row that does not exist gives an empty vector, so a comparison against it fails instead of
// reading out of range.
std::vector<std::string> Row(HWND list, size_t row) {
  const winplat::ListViewInfo info = Ui().ListView(list);
  return row < info.rows.size() ? info.rows[row].texts : std::vector<std::string>{};
}

// Gives "(none)" for a missing row or column, so the failure message still shows a value.
std::string Cell(HWND list, size_t row, size_t column) {
  const std::vector<std::string> texts = Row(list, row);
  return column < texts.size() ? texts[column] : std::string("(none)");
}

size_t RowCount(HWND list) { return Ui().ListView(list).rows.size(); }

// The first LVM_SETITEMSTATE uses item -1 with state 0 under the LVIS_SELECTED mask, which clears
// the selection on every row; each listed row is then selected. The pump afterwards lets the
// dialog react to the changes before the caller checks the buttons or details.
void Select(HWND list, std::initializer_list<int> rows) {
  LVITEMA state{};
  state.stateMask = LVIS_SELECTED;
  SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  state.state = LVIS_SELECTED;
  for (int row : rows) SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
  Ui().PumpUntilIdle();
}

// The middle of a row's first cell, in the list's client coordinates.
POINT RowPoint(HWND list, int row) {
  // Five pixels in from the row's left edge, so the point lands in the first cell and not on the
  // list's border.
  RECT r{};
  SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  return POINT{r.left + 5, (r.top + r.bottom) / 2};
}

bool IsCentredOnWorkArea(HWND window) {
  RECT work{}, box = Ui().Rect(window);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return std::abs((box.left + box.right) - (work.left + work.right)) <= 1 &&
         std::abs((box.top + box.bottom) - (work.top + work.bottom)) <= 1;
}

SIZE SizeOf(HWND window) {
  const RECT box = Ui().Rect(window);
  return SIZE{box.right - box.left, box.bottom - box.top};
}

// Divides before multiplying, so each side is cut to whole hundreds first: a height of 1040 gives
// 10 * 90 = 900, not 936. The dialog's opening size has to follow the same arithmetic for the size
// tests to match.
SIZE NinetyPercentOfWorkArea() {
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return SIZE{(work.right - work.left) / 100 * 90, (work.bottom - work.top) / 100 * 90};
}

// Runs the key list's dialog modally: `act` gets it at its first idle time, `edit`
// each "Edit public Key" dialog at its first; a dialog still open at its next idle
// time ends with -2.
void RunDialogs(const std::function<void()>& show, const std::function<void(HWND)>& act,
                const std::function<void(HWND)>& edit = {}) {
  // The idle handler sees every modal loop. A context with no window is left alone, and the
  // caption decides whether the key list's step or the edit step runs. Any other idle call,
  // including a first one with no step, ends the dialog, so no test can hang in a modal loop.
  Ui().OnIdle([&](winplat::ModalContext& m) {
    if (m.window == nullptr) return;
    const std::function<void(HWND)>& step = m.caption == "Edit public Key" ? edit : act;
    if (m.idleCalls == 1 && step)
      step(m.window);
    else
      EndDialog(m.window, -2);
  });
  // `show` returns only once the key list dialog has ended, so the callbacks' reference captures
  // are still alive while they run.
  show();
  // Removes the handler before the captured locals go out of scope, so later modal loops cannot
  // reach them.
  Ui().OnIdle(nullptr);
}

// The default tree's first Windows group (Everyone) as the top of a settings window.
class KeyListDialog : public ::testing::Test {
 protected:
  // Runs ssh-keygen once for the suite. Any exception leaves `s_files` null instead of ending the
  // test run, and each test then reports it through SetUp.
  static void SetUpTestSuite() {
    try {
      auto files = std::make_unique<KeyFiles>();
      files->rsa = Judge(files->dir, "rsa", "rsa", 2048, "test");
      files->dsa = Judge(files->dir, "dsa", "dsa", 0, "");
      files->other = Judge(files->dir, "other", "rsa", 1024, "other key");
      // A .pub file whose text is not a key, used to make the import fail.
      files->dir.Write("empty.pub", "no key here\n");
      files->noKey = files->dir.AnsiFile("empty.pub");
      s_files = std::move(files);
    } catch (const std::exception&) {
      s_files.reset();
    }
  }
  static void TearDownTestSuite() { s_files.reset(); }

  void SetUp() override { ASSERT_NE(s_files, nullptr) << "ssh-keygen failed"; }
  // Clears an idle handler that a test may have left when it returned early.
  void TearDown() override { Ui().OnIdle(nullptr); }

  // The clock is frozen before the window opens, so every key added in the test gets the same
  // "Insert time" text. A null window fails the test; because the ASSERT sits in a helper, it
  // returns only from the helper.
  void Open(const HostOptions& options = {}) {
    winplat::Clock().SetUnix(kFrozenTime);
    m_host = std::make_unique<SettingsHost>(m_root);
    ASSERT_NE(m_host->Open(options), nullptr);
    Ui().PumpUntilIdle();
  }
  // The keys of the group, listed before the window opens.
  void Preload(std::initializer_list<const KeyFile*> files) {
    // The path is converted from the ANSI code page. Each file has to be newly added, so loading
    // the same key twice fails the test; rows appear in the order the files are given.
    for (const KeyFile* file : files)
      ASSERT_EQ(Keys().ImportFirstKey(CodePageText(file->path.c_str(), file->path.size(), GetACP())).outcome,
                ClientKeyList::ImportOutcome::kAdded);
  }
  void Run(const std::function<void(HWND)>& act, const std::function<void(HWND)>& edit = {}) {
    RunDialogs([&] { Keys().ShowEditor(); }, act, edit);
  }

  // The first Windows group, which is the same entry `m_root` is built over, so the dialog and
  // these checks see the same keys.
  ClientKeys& Keys() { return KeysOf(m_store.Root().access.winGroups.EntryAt(0)); }
  // The window's modified flag, which every change made through the dialogs sets.
  bool Modified() const { return m_root.Window().m_modified; }
  // Runs the keys' "Info" query and converts the result to the ANSI code page. Its lines end in
  // "\r\n", which the searches rely on.
  std::string Info() {
    ExpressionResult result;
    Keys().Query(u"Info", m_root, u"", u"", result);
    return CodePageText(result.m_text, GetACP()).Str();
  }

  // Declared first so that it is built before the store and root and destroyed after them.
  winplat::testing::FreshMachine m_machine;
  ConfigStore m_store{false};
  // Built from `m_store`, so it depends on `m_store` being declared above it.
  RootEvaluator m_root{m_store.Root().access.winGroups.EntryAt(0)};
  // Null until Open; tests that loop reset it so each case opens a fresh window.
  std::unique_ptr<SettingsHost> m_host;
};

// Each kind of entry gets its own window over that entry alone, and the list dialog has to look
// the same from every one of them.
TEST_F(KeyListDialog, EveryKeysLinkOpensTheDialog) {
  Account winAccount(false), virtAccount(true);
  struct {
    const char* what;
    Evaluator* entry;
  } const cases[] = {{"Windows group", &m_store.Root().access.winGroups.EntryAt(0)},
                     {"virtual group", &m_store.Root().access.virtGroups.EntryAt(0)},
                     {"Windows account", &winAccount},
                     {"virtual account", &virtAccount}};
  for (const auto& c : cases) {
    // The virtual account's group suggestions ask the settings root, which this window
    // over one entry lacks; the error box that gives is no concern here.
    RootEvaluator root(*c.entry);
    SettingsHost host(root);
    ASSERT_NE(host.Open(), nullptr) << c.what;
    Ui().PumpUntilIdle();
    auto& section = dynamic_cast<MemberMapEvaluator&>(*c.entry);
    // The control window of the `keys` member is the link that opens the list.
    HWND link = GetMemberWindow(section.AccessMemberInfo(u"keys"), kControlWindow);
    ASSERT_NE(link, nullptr) << c.what;
    // Scrolls the link into view first so the click lands on it.
    MemberMapPage::Of(section)->ScrollIntoView(link);
    std::string caption;
    std::vector<std::string> headers;
    std::vector<int> widths;
    HWND owner = nullptr;
    SIZE size{};
    bool centred = false;
    // Clicks three pixels in from the link's left, halfway down. The act step closes the dialog
    // with Escape, so the -2 fallback is not what ends it.
    RunDialogs([&] { Ui().Click(link, 3, (Ui().Rect(link).bottom - Ui().Rect(link).top) / 2); },
               [&](HWND dialog) {
                 caption = Ui().Text(dialog);
                 for (const auto& column : Ui().ListView(GetDlgItem(dialog, KeyListPage::kListId)).columns) {
                   headers.push_back(column.text);
                   widths.push_back(column.width);
                 }
                 owner = GetWindow(dialog, GW_OWNER);
                 size = SizeOf(dialog);
                 centred = IsCentredOnWorkArea(dialog);
                 Ui().Press(VK_ESCAPE);
               });
    EXPECT_EQ(caption, "Public keys") << c.what;
    EXPECT_EQ(headers, (std::vector<std::string>{"Algorithm", "Size", "MD5 Fingerprint", "Bubble Babble", "Insert time",
                                                 "Comment"}))
        << c.what;
    EXPECT_EQ(widths, (std::vector<int>{60, 50, 170, 150, 130, 180})) << c.what;
    EXPECT_EQ(owner, root.Window().m_window) << c.what;
    EXPECT_EQ(size.cx, NinetyPercentOfWorkArea().cx) << c.what;
    EXPECT_EQ(size.cy, NinetyPercentOfWorkArea().cy) << c.what;
    EXPECT_TRUE(centred) << c.what;
    // Once the dialog has closed, the page no longer holds a dialog.
    EXPECT_EQ(KeyListPage::Of(KeysOf(*c.entry))->Dialog(), nullptr) << c.what << ": closed by Escape";
  }
}

// Runs through these steps: a cancelled open-file changes nothing; importing rsa adds one row;
// importing it again is refused with a notice; a file with no key fails with an error box; the
// list keeps one row throughout.
TEST_F(KeyListDialog, ImportShowsTheKeyAsSshKeygenDoes) {
  Open();
  const KeyFile& rsa = Files().rsa;
  std::vector<std::string> row;
  bool removeAllBefore = true, removeAllAfter = false, modifiedAfterCancel = true;
  Run([&](HWND dialog) {
    HWND list = GetDlgItem(dialog, KeyListPage::kListId);
    removeAllBefore = Ui().Enabled(GetDlgItem(dialog, KeyListPage::kRemoveAllId));
    // A std::nullopt answer stands for the user cancelling the open-file dialog.
    Ui().AnswerOpenFile(std::nullopt);
    Ui().Click(GetDlgItem(dialog, KeyListPage::kImportId));
    modifiedAfterCancel = Modified();
    Ui().AnswerOpenFile(rsa.path);
    Ui().Click(GetDlgItem(dialog, KeyListPage::kImportId));
    row = Row(list, 0);
    removeAllAfter = Ui().Enabled(GetDlgItem(dialog, KeyListPage::kRemoveAllId));
    // Cleared so that only the message boxes of the two later imports are counted.
    winplat::Transcript().Clear();
    Ui().AnswerOpenFile(rsa.path);
    Ui().Click(GetDlgItem(dialog, KeyListPage::kImportId));
    Ui().AnswerOpenFile(Files().noKey);
    Ui().Click(GetDlgItem(dialog, KeyListPage::kImportId));
    EXPECT_EQ(RowCount(list), 1u);
  });
  EXPECT_FALSE(removeAllBefore);
  EXPECT_FALSE(modifiedAfterCancel);
  EXPECT_EQ(row,
            (std::vector<std::string>{"ssh-rsa", "2048", rsa.md5, rsa.bubbleBabble, "2026-01-01T01:02:03Z", "test"}));
  EXPECT_TRUE(removeAllAfter);
  EXPECT_TRUE(Modified());
  // Each transcript entry reads "caption | text | style".
  EXPECT_EQ(winplat::Transcript().Texts("MessageBox"),
            (std::vector<std::string>{
                "Key already in the list. | Key is already in the list - MD5: " + rsa.md5 + " | 0x00000040",
                "Key Importing Failed | unrecognized or invalid import format | 0x00000030"}));
  ASSERT_EQ(Keys().Count(), 1u);
  const std::string info = Info();
  EXPECT_NE(info.find("MD5: " + rsa.md5 + "\r\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Comment: test\r\n"), std::string::npos) << info;
}

// Preloaded in the order rsa, dsa, other, so row 2 is `other`. The details need exactly one
// selected row and enough width; Edit needs exactly one selected row; Remove needs any selection.
TEST_F(KeyListDialog, OneSelectedKeyShowsItsDetailsWhenTheyFit) {
  Preload({&Files().rsa, &Files().dsa, &Files().other});
  Open();
  struct Seen {
    bool shown;
    bool edit;
    bool remove;
  };
  std::vector<Seen> seen;
  std::vector<std::string> details;
  Run([&](HWND dialog) {
    HWND list = GetDlgItem(dialog, KeyListPage::kListId);
    auto look = [&] {
      seen.push_back({Ui().Visible(GetDlgItem(dialog, KeyListPage::kMd5Id)) &&
                          Ui().Visible(GetDlgItem(dialog, KeyListPage::kCommentLabelId)),
                      Ui().Enabled(GetDlgItem(dialog, KeyListPage::kEditId)),
                      Ui().Enabled(GetDlgItem(dialog, KeyListPage::kRemoveId))});
    };
    look();  // none selected
    Select(list, {2});
    look();
    for (int id : {KeyListPage::kMd5Id, KeyListPage::kBubbleBabbleId, KeyListPage::kCommentId})
      details.push_back(Ui().Text(GetDlgItem(dialog, id)));
    // Too narrow for the details, then wide again.
    SetWindowPos(dialog, nullptr, 0, 0, 330, 300, SWP_NOMOVE | SWP_NOZORDER);
    Ui().PumpUntilIdle();
    look();
    SetWindowPos(dialog, nullptr, 0, 0, 900, 500, SWP_NOMOVE | SWP_NOZORDER);
    Ui().PumpUntilIdle();
    look();
    Select(list, {0, 2});
    look();
  });
  ASSERT_EQ(seen.size(), 5u);
  const struct {
    const char* what;
    Seen expected;
  } cases[] = {{"none selected", {false, false, false}},
               {"one selected", {true, true, true}},
               {"too narrow", {false, true, true}},
               {"wide again", {true, true, true}},
               {"two selected", {false, false, true}}};
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].shown, cases[i].expected.shown) << cases[i].what;
    EXPECT_EQ(seen[i].edit, cases[i].expected.edit) << cases[i].what;
    EXPECT_EQ(seen[i].remove, cases[i].expected.remove) << cases[i].what;
  }
  EXPECT_EQ(details, (std::vector<std::string>{Files().other.md5, Files().other.bubbleBabble, "other key"}));
  // Selecting and resizing alone never marks the settings modified.
  EXPECT_FALSE(Modified());
}

// The key list pictured with no key, with keys and one selected, and its "Edit public
// Key" dialog: no text over another, no label cut (the pictures lie in the machine
// root's pictures/ folder).
TEST_F(KeyListDialog, PicturesShowNoFault) {
  // The first picture is taken with no keys. The keys are then added to the entry, and the second
  // Run opens the dialog again to show them.
  Open();
  std::vector<std::string> faults;
  auto picture = [&](HWND window, const std::string& name) {
    for (const std::string& fault : qtest::PictureFaults(window, name)) faults.push_back(fault);
  };
  Run([&](HWND dialog) { picture(dialog, "key-list-empty"); });
  Preload({&Files().rsa, &Files().dsa, &Files().other});
  Run(
      [&](HWND dialog) {
        picture(dialog, "key-list");
        HWND list = GetDlgItem(dialog, KeyListPage::kListId);
        Select(list, {1});
        picture(dialog, "key-list-selected");
        // The click runs the edit dialog modally, and its step takes the picture and cancels; only
        // after that does the list dialog end.
        Ui().Click(GetDlgItem(dialog, KeyListPage::kEditId));
        EndDialog(dialog, IDCANCEL);
      },
      [&](HWND edit) {
        picture(edit, "key-edit");
        EndDialog(edit, IDCANCEL);
      });
  EXPECT_TRUE(faults.empty()) << qtest::FaultLines(faults);
}

// Clicking row 0 and control-clicking row 2 selects rsa and other, so dsa is left and moves to row
// 0, checked through its MD5 in column 2.
TEST_F(KeyListDialog, RemoveTakesTheSelectedKeys) {
  Preload({&Files().rsa, &Files().dsa, &Files().other});
  Open();
  std::vector<size_t> rows;
  bool detailsAfterRemove = true;
  Run([&](HWND dialog) {
    HWND list = GetDlgItem(dialog, KeyListPage::kListId);
    const POINT first = RowPoint(list, 0), third = RowPoint(list, 2);
    Ui().Click(list, first.x, first.y);
    Ui().Click(list, third.x, third.y, winplat::kControl);
    Ui().Click(GetDlgItem(dialog, KeyListPage::kRemoveId));
    rows.push_back(RowCount(list));
    EXPECT_EQ(Cell(list, 0, 2), Files().dsa.md5);
    // With the selected rows gone nothing is selected, so the details are hidden.
    detailsAfterRemove = Ui().Visible(GetDlgItem(dialog, KeyListPage::kMd5Id));
    Select(list, {0});
    SetFocus(list);
    // The Delete key removes the selected row just as the Remove button does.
    Ui().Press(VK_DELETE);
    rows.push_back(RowCount(list));
  });
  EXPECT_EQ(rows, (std::vector<size_t>{1, 0}));
  EXPECT_FALSE(detailsAfterRemove);
  EXPECT_EQ(Keys().Count(), 0u);
  EXPECT_TRUE(Modified());
}

// A double click on a row opens the edit dialog at that key's slot, which counts from 1. A double
// click on the empty area below the rows imports a key through the open-file dialog.
TEST_F(KeyListDialog, DoubleClicksEditARowAndImportBelowTheRows) {
  Preload({&Files().rsa});
  Open();
  std::string slot;
  size_t rows = 0;
  Run(
      [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, KeyListPage::kListId);
        const POINT row = RowPoint(list, 0);
        Ui().DoubleClick(list, row.x, row.y);
        RECT client{};
        GetClientRect(list, &client);
        Ui().AnswerOpenFile(Files().other.path);
        // Five pixels above the list's bottom, which lies below the one preloaded row.
        Ui().DoubleClick(list, 5, client.bottom - 5);
        rows = RowCount(list);
      },
      [&](HWND edit) {
        slot = Ui().Text(GetDlgItem(edit, KeyListPage::kSlotFieldId));
        Ui().Click(GetDlgItem(edit, KeyListPage::kEditCloseId));
      });
  EXPECT_EQ(slot, "1");
  EXPECT_EQ(rows, 2u);
  EXPECT_TRUE(Modified());
}

// Each case starts from reset keys and a new window. Cancel keeps both rows, keeps the button
// enabled and leaves the settings unmodified; OK empties the list, disables the button and marks
// them modified.
TEST_F(KeyListDialog, RemoveAllAsksFirst) {
  const struct {
    int answer;
    size_t rows;
    bool removeAll;
  } cases[] = {{IDCANCEL, 2, true}, {IDOK, 0, false}};
  for (const auto& c : cases) {
    Keys().SetDefaults(false);
    Preload({&Files().rsa, &Files().dsa});
    Open();
    winplat::Transcript().Clear();
    // Both start at values a real run must overwrite, so a step that never ran fails the checks.
    size_t rows = 9;
    bool removeAll = !c.removeAll;
    Run([&](HWND dialog) {
      Ui().AnswerMessageBoxes({c.answer});
      Ui().Click(GetDlgItem(dialog, KeyListPage::kRemoveAllId));
      rows = RowCount(GetDlgItem(dialog, KeyListPage::kListId));
      removeAll = Ui().Enabled(GetDlgItem(dialog, KeyListPage::kRemoveAllId));
    });
    EXPECT_EQ(winplat::Transcript().Texts("MessageBox"),
              std::vector<std::string>{"Confirm Key Removal | Are you sure you want to remove all keys? | 0x00000021"});
    EXPECT_EQ(rows, c.rows) << c.answer;
    EXPECT_EQ(Keys().Count(), c.rows) << c.answer;
    EXPECT_EQ(removeAll, c.removeAll) << c.answer;
    EXPECT_EQ(Modified(), c.answer == IDOK);
    // Closes this case's window before the next case opens another.
    m_host.reset();
  }
}

// Edits the second key's comment, then steps with Next Key to the first key. It checks that Modify
// is enabled only while the comment has unapplied changes, and that the new comment shows in the
// list cell, in the details, in the stored key and in Info.
TEST_F(KeyListDialog, EditChangesTheCommentAndStepsThroughTheKeys) {
  Preload({&Files().rsa, &Files().other});
  Open();
  std::vector<std::vector<std::string>> shown;
  std::vector<bool> modify;
  std::string cell, detail;
  int selectedAfterNext = -1;
  bool focusKept = false;
  auto fields = [&](HWND edit) {
    std::vector<std::string> texts;
    // Reads every field from the slot field up to the comment field, which assumes these ids run
    // consecutively.
    for (int id = KeyListPage::kSlotFieldId; id <= KeyListPage::kCommentFieldId; ++id)
      texts.push_back(Ui().Text(GetDlgItem(edit, id)));
    shown.push_back(texts);
    modify.push_back(Ui().Enabled(GetDlgItem(edit, KeyListPage::kModifyId)));
  };
  HWND keyList = nullptr, list = nullptr;
  Run(
      [&](HWND dialog) {
        keyList = dialog;
        list = GetDlgItem(dialog, KeyListPage::kListId);
        Select(list, {1});
        Ui().Click(GetDlgItem(dialog, KeyListPage::kEditId));
        EndDialog(dialog, IDCANCEL);
      },
      [&](HWND edit) {
        fields(edit);
        HWND comment = GetDlgItem(edit, KeyListPage::kCommentFieldId);
        SetFocus(comment);
        // Selecting all the text makes the typing replace "other key".
        SendMessageA(comment, EM_SETSEL, 0, -1);
        // ANSI text with a non-ASCII last byte; the key stores that byte as two UTF-8 bytes, as
        // the check on KeyAt(1) shows.
        Ui().Type("caf\xe9");
        modify.push_back(Ui().Enabled(GetDlgItem(edit, KeyListPage::kModifyId)));
        Ui().Click(GetDlgItem(edit, KeyListPage::kModifyId));
        modify.push_back(Ui().Enabled(GetDlgItem(edit, KeyListPage::kModifyId)));
        cell = Cell(list, 1, 5);
        detail = Ui().Text(GetDlgItem(keyList, KeyListPage::kCommentId));
        Ui().Click(GetDlgItem(edit, KeyListPage::kNextKeyId));
        fields(edit);
        // LVM_GETNEXTITEM from -1 with LVNI_SELECTED gives the first selected row.
        selectedAfterNext =
            static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        // The keyboard still reaches the edit dialog.
        focusKept = GetParent(Ui().Focus()) == edit;
        Ui().Click(GetDlgItem(edit, KeyListPage::kEditCloseId));
      });
  const KeyFile& other = Files().other;
  const KeyFile& rsa = Files().rsa;
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], (std::vector<std::string>{"2", "ssh-rsa", "1024", other.md5, other.bubbleBabble, "other key"}));
  EXPECT_EQ(shown[1], (std::vector<std::string>{"1", "ssh-rsa", "2048", rsa.md5, rsa.bubbleBabble, "test"}));
  // Opened, typed, after Modify, next key.
  EXPECT_EQ(modify, (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(selectedAfterNext, 0);
  EXPECT_TRUE(focusKept);
  EXPECT_EQ(cell, "caf\xe9");
  EXPECT_EQ(detail, "caf\xe9");
  EXPECT_EQ(Keys().KeyAt(1).GetComment().Str(), "caf\xc3\xa9");
  EXPECT_TRUE(Modified());
  EXPECT_NE(Info().find("Comment: caf\xe9\r\n"), std::string::npos) << Info();
}

// A saved size is used only when layouts are remembered and it is not zero; otherwise the dialog
// opens at 90% of the work area. Resizing and closing the dialog stores the new size only when
// layouts are remembered.
TEST_F(KeyListDialog, TheSizeIsSavedOnlyWhenLayoutsAreRemembered) {
  const struct {
    bool remember;
    // A size saved before opening, or none.
    std::optional<SIZE> saved;
    bool opensAtSaved;
  } cases[] = {{false, std::nullopt, false},
               {true, std::nullopt, false},
               {true, SIZE{0, 0}, false},
               {true, SIZE{640, 330}, true}};
  for (const auto& c : cases) {
    // Clears the saved values first, so one case's save cannot reach the next case.
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Quarvel\\Evaluators");
    if (c.saved) {
      RUDuv::RegKeyCreator width(kEvaluatorsKeyPath, "Public keys Window Width", static_cast<DWORD>(c.saved->cx),
                                 false);
      RUDuv::RegKeyCreator height(kEvaluatorsKeyPath, "Public keys Window Height", static_cast<DWORD>(c.saved->cy),
                                  false);
    }
    HostOptions options;
    options.rememberLayout = c.remember;
    Open(options);
    SIZE opened{};
    Run([&](HWND dialog) {
      opened = SizeOf(dialog);
      // A size that differs from every case's opening size, so a stored 700 by 410 can only come
      // from this resize.
      SetWindowPos(dialog, nullptr, 0, 0, 700, 410, SWP_NOMOVE | SWP_NOZORDER);
      EndDialog(dialog, IDCANCEL);
    });
    const SIZE expected = c.opensAtSaved ? *c.saved : NinetyPercentOfWorkArea();
    EXPECT_EQ(opened.cx, expected.cx) << c.remember;
    EXPECT_EQ(opened.cy, expected.cy) << c.remember;
    DWORD width = 0, height = 0;
    const bool saved = RUDuv::RegQueryKeyEx(kEvaluatorsKeyPath, "Public keys Window Width", width).Succeeded() &&
                       RUDuv::RegQueryKeyEx(kEvaluatorsKeyPath, "Public keys Window Height", height).Succeeded();
    EXPECT_EQ(saved, c.remember);
    if (c.remember) {
      EXPECT_EQ(width, 700u);
      EXPECT_EQ(height, 410u);
    }
    m_host.reset();
  }
}

// Hit tests show that the grip covers the last 19 pixels of the box on both axes: points 1 and 19
// pixels in give HTBOTTOMRIGHT, while a point 20 pixels in on either axis, or the centre, gives
// something else.
TEST_F(KeyListDialog, TheLowerRightCornerResizes) {
  Open();
  std::vector<LRESULT> hits;
  Run([&](HWND dialog) {
    const RECT box = Ui().Rect(dialog);
    const POINT points[] = {{box.right - 1, box.bottom - 1},
                            {box.right - 19, box.bottom - 19},
                            {box.right - 20, box.bottom - 5},
                            {box.right - 5, box.bottom - 20},
                            {(box.left + box.right) / 2, (box.top + box.bottom) / 2}};
    for (const POINT& p : points) hits.push_back(SendMessageA(dialog, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)));
  });
  ASSERT_EQ(hits.size(), 5u);
  EXPECT_EQ(hits[0], HTBOTTOMRIGHT);
  EXPECT_EQ(hits[1], HTBOTTOMRIGHT);
  for (size_t i = 2; i < hits.size(); ++i) EXPECT_NE(hits[i], HTBOTTOMRIGHT) << i;
}

// Both dialog procedures refuse an lParam of 0 with CryptoPP::InvalidArgument, and the exception
// comes back out of DialogBoxIndirectParamA. The edit procedure's message has no final period. If
// nothing is thrown, `thrown` stays empty and the comparison fails.
TEST_F(KeyListDialog, DialogsWithoutTheListAreRefused) {
  Open();
  KeyListPage& page = *KeyListPage::Of(Keys());
  const struct {
    DLGPROC procedure;
    bool edit;
    const char* message;
  } cases[] = {{KeyListPage::DialogProc, false, "lParam must point to a ClientKeys."},
               {KeyListPage::EditKeyDialogProc, true, "lParam must point to a ClientKeys"}};
  for (const auto& c : cases) {
    DialogTemplate layout;
    const datavect<BYTE> bytes = (c.edit ? page.GetEditDialogTemplate(layout) : page.GetDialogTemplate(layout)).Build();
    std::string thrown;
    try {
      DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), m_host->Window(), c.procedure,
                              0);
    } catch (const CryptoPP::InvalidArgument& error) {
      thrown = error.what();
    }
    EXPECT_EQ(thrown, c.message);
  }
}

}  // namespace

}  // namespace client_keys_dialog_test
