// The server installer's dialog driven as a user would: its state after WM_INITDIALOG
// for the installed sites, the location rules, the package window, the browser, the
// web link, resizing, and the licence texts against unrtf.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "installer/installer_dialog.h"
#include "testing/judges.h"
#include "testing/picture_faults.h"
#include "testing/source_tree.h"
#include "ui/rich_edit_text.h"
#include "win/commctrl.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace server_dialog_test {

namespace {

using winplat::Ui;
using winplat::testing::FreshMachine;

// Default install folder of every DialogRun; the "none" case expects it in 1001, and the browser
// is first opened on it.
constexpr char kDefaultFolder[] = "C:\\Program Files\\Quarvel Halvern";

// One run of the dialog: `body` acts on it at its first idle moment and returns
// whether it ended the dialog; else the run is cancelled.
struct DialogRun {
  // Starts false, so the licence begins unticked; ticking 1006 sets it while the dialog is still
  // open, which is why StateAfterInitOverInstalledSites sees it true after a cancelled run.
  bool accept = false;
  // InstallWritesTheChoices clicks 1012 and then expects this false.
  bool controlPanel = true;
  // Install folder, read and written by the dialog as the location changes; LocationRules checks
  // it after every step against the text of 1001.
  CodePageText folder{CodePageText(kDefaultFolder, kTextAll, 1252)};
  // Installed sites shown in list 1014; with none the list is hidden and the button reads Install.
  std::vector<InstalledSite> sites;

  // Hooks the idle callback, runs the modal dialog, then unhooks; the body runs at most once, and
  // acted is checked so a dialog that closes before going idle still fails the test.
  int Run(const std::function<bool(HWND)>& body) {
    // The dialog gets pointers to this struct's members, so its writes stay readable after Run
    // returns and carry over into a second Run on the same struct.
    InstallerDialogParams params{&accept, &folder, &controlPanel, &sites};
    bool acted = false;
    Ui().OnIdle([&](winplat::ModalContext& m) {
      // Nested modal loops such as the folder browser or the package window also go idle; depth 1
      // keeps the body on the installer dialog itself.
      if (acted || m.depth != 1) return;
      acted = true;
      // A body that did not end the dialog itself returns false, and the run is cancelled; choices
      // the dialog already wrote stay as they are.
      if (!body(m.window)) EndDialog(m.window, IDCANCEL);
    });
    const int result = InstallerDialog::Run(InstallerDialogProc, &params);
    // Clears the hook so later modal loops cannot call a body whose captured locals are gone.
    Ui().OnIdle(nullptr);
    EXPECT_TRUE(acted);
    return result;
  }
};

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
// Only BST_CHECKED counts, so an indeterminate box reads as unchecked.
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(Item(dialog, id)) != FALSE; }
std::string Text(HWND dialog, int id) { return Ui().Text(Item(dialog, id)); }

LONG FontWeight(HWND control) {
  LOGFONTA font{};
  // GetObjectA fills the LOGFONT from the control's HFONT; if the control has no font the call
  // fails, the struct stays zeroed and the weight reads 0.
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  // The tests use bold to find the control the dialog marks as the next step: licence box 1006
  // before ticking, the OK button after.
  return font.lfWeight;
}

// The texts the list drew in the selection's text colour.
std::vector<std::string> RowsDrawnSelected(HWND list) {
  std::vector<std::string> rows;
  // Each drawn cell is its own entry, so one highlighted row gives two texts, such as {"Halvern",
  // "4.10"}.
  for (const winplat::DrawEntry& e : Ui().DrawLog(list))
    if (e.kind == winplat::DrawKind::Text && e.color == GetSysColor(COLOR_HIGHLIGHTTEXT)) rows.push_back(e.text);
  return rows;
}

// Case fields, in order: list visible, 1015 enabled and checked, 1016 checked, 1017 checked and
// enabled, OK caption, texts drawn highlighted, LVM_GETCOUNTPERPAGE.
TEST(ServerDialog, StateAfterInitOverInstalledSites) {
  struct Case {
    std::string name;
    std::vector<InstalledSite> sites;
    std::string folder;
    bool listShown, replaceEnabled, replace, newSite, defaultSite, defaultEnabled;
    std::string button;
    std::vector<std::string> drawnSelected;
    // One site gives 1 row per page and five sites give 4, so the list is not sized to hold all of
    // them.
    int perPage;
  } cases[] = {
      {"none", {}, kDefaultFolder, false, false, false, true, true, true, "Install", {}, 0},
      {"default site 4.10",
       {{"Halvern", "C:\\X", "4.10"}},
       "C:\\X",
       true,
       true,
       true,
       false,
       false,
       false,
       "Upgrade",
       {"Halvern", "4.10"},
       1},
      {"default site 4.28",
       {{"Halvern", "C:\\X", "4.28"}},
       "C:\\X",
       true,
       true,
       true,
       false,
       false,
       false,
       "Replace",
       {"Halvern", "4.28"},
       1},
      {"a named site",
       {{"Halvern-lab", "C:\\L", "4.28"}},
       "C:\\L",
       true,
       true,
       true,
       false,
       false,
       true,
       "Replace",
       {"Halvern-lab", "4.28"},
       1},
      {"five sites",
       {{"Halvern-a", "C:\\A", "4.1"},
        {"Halvern-b", "C:\\B", "4.1"},
        {"Halvern-c", "C:\\C", "4.1"},
        {"Halvern-d", "C:\\D", "4.1"},
        {"Halvern-e", "C:\\E", "4.1"}},
       "C:\\A",
       true,
       true,
       true,
       false,
       false,
       true,
       "Upgrade",
       {"Halvern-a", "4.1"},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh machine, so registry and files written by one case do not reach the
    // next.
    FreshMachine machine;
    DialogRun run;
    run.sites = c.sites;
    // The folder starts as the site's folder, as it would for the first installed site.
    run.folder = CodePageText(c.folder, 0, kTextAll, 1252);
    run.Run([&](HWND dialog) {
      // The caption carries version 4.28; a site at 4.28 gets Replace, while 4.10 and 4.1 get
      // Upgrade.
      EXPECT_EQ(Ui().Text(dialog), "Quarvel Halvern 4.28 Installer");
      EXPECT_EQ(Text(dialog, 1001), c.folder);
      HWND list = Item(dialog, 1014);
      EXPECT_EQ(Ui().Visible(list), c.listShown);
      EXPECT_EQ(Enabled(dialog, 1015), c.replaceEnabled);
      EXPECT_EQ(Checked(dialog, 1015), c.replace);
      EXPECT_EQ(Checked(dialog, 1016), c.newSite);
      EXPECT_EQ(Checked(dialog, 1017), c.defaultSite);
      // 1017 is disabled only when the one site is named exactly Halvern; for a named site it
      // stays enabled.
      EXPECT_EQ(Enabled(dialog, 1017), c.defaultEnabled);
      EXPECT_EQ(Text(dialog, IDOK), c.button);
      if (c.listShown) {
        EXPECT_EQ(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0), c.perPage);
        EXPECT_EQ(RowsDrawnSelected(list), c.drawnSelected);
        winplat::ListViewInfo info = Ui().ListView(list);
        EXPECT_EQ(info.rows.size(), c.sites.size());
        // The first row is drawn in selection colours yet no row has LVIS_SELECTED, so the
        // highlight is only drawn and is not the list's real selection.
        for (const winplat::ListRowInfo& row : info.rows) EXPECT_EQ(row.state & LVIS_SELECTED, 0u);
      }
      // The licence is not accepted yet.
      EXPECT_FALSE(Enabled(dialog, IDOK));
      EXPECT_EQ(FontWeight(Item(dialog, 1006)), FW_BOLD);
      EXPECT_NE(FontWeight(Item(dialog, IDOK)), FW_BOLD);
      // Ticking the licence enables OK and moves the bold font from 1006 to OK.
      Ui().Click(Item(dialog, 1006));
      EXPECT_TRUE(Enabled(dialog, IDOK));
      EXPECT_EQ(FontWeight(Item(dialog, IDOK)), FW_BOLD);
      EXPECT_NE(FontWeight(Item(dialog, 1006)), FW_BOLD);
      // False cancels the run; accept is still expected true below, because the tick already wrote
      // it.
      return false;
    });
    EXPECT_TRUE(run.accept);
  }
}

// An action on the dialog and what follows: the location (1001 and the install folder)
// and whether Install may be pressed.
struct Step {
  // kSetText sets the control text directly; kClick clicks the control; kType focuses it and types
  // into it.
  enum Kind { kSetText, kClick, kType } kind;
  int id;
  std::string text;
  // Expected text of 1001, and of the folder, after the step.
  std::string location;
  // Whether OK is enabled and bold after the step.
  bool allowed;
};

void Act(HWND dialog, const Step& step) {
  switch (step.kind) {
    case Step::kSetText:
      SetDlgItemTextA(dialog, step.id, step.text.c_str());
      break;
    case Step::kClick:
      Ui().Click(Item(dialog, step.id));
      break;
    case Step::kType:
      SetFocus(Item(dialog, step.id));
      // Selecting everything first makes the typed text replace the contents instead of being
      // added to them.
      SendDlgItemMessageA(dialog, step.id, EM_SETSEL, 0, -1);
      Ui().Type(step.text);
      break;
  }
}

// Checks that 1016 with 1018 (new named site) appends "\Halvern-" plus the name to the folder and
// blocks OK while the name is empty, and that 1017 swaps that last part for "Quarvel Halvern".
TEST(ServerDialog, LocationRules) {
  struct Case {
    std::string name;
    std::vector<Step> steps;
    std::vector<int> checked;
    std::string siteName;
  } cases[] = {
      {"a named site's folder typed, then its name emptied",
       {{Step::kSetText, 1001, "C:\\Data\\Halvern-lab", "C:\\Data\\Halvern-lab", true},
        {Step::kSetText, 1019, "", "C:\\Data\\Halvern-", false}},
       {1016, 1018},
       ""},
      {"named site under a plain folder",
       {{Step::kSetText, 1001, "C:\\Data", "C:\\Data", true},
        {Step::kClick, 1018, "", "C:\\Data\\Halvern-", false},
        {Step::kType, 1019, "lab", "C:\\Data\\Halvern-lab", true}},
       {1016, 1018},
       "lab"},
      {"named site beside the default folder",
       {{Step::kClick, 1018, "", "C:\\Program Files\\Halvern-", false},
        {Step::kType, 1019, "lab", "C:\\Program Files\\Halvern-lab", true}},
       {1016, 1018},
       "lab"},
      {"the default site replaces a named site's folder",
       {{Step::kSetText, 1001, "C:\\Y\\Halvern-x", "C:\\Y\\Halvern-x", true},
        {Step::kClick, 1017, "", "C:\\Y\\Quarvel Halvern", true}},
       {1016, 1017},
       "x"},
      {"unticking the licence",
       {{Step::kSetText, 1001, "C:\\Data", "C:\\Data", true}, {Step::kClick, 1006, "", "C:\\Data", false}},
       {1016, 1017},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshMachine machine;
    DialogRun run;
    // The licence starts ticked, so OK depends only on the location, except in the case that
    // unticks it.
    run.accept = true;
    run.Run([&](HWND dialog) {
      for (const Step& step : c.steps) {
        SCOPED_TRACE(step.location);
        Act(dialog, step);
        EXPECT_EQ(Text(dialog, 1001), step.location);
        EXPECT_EQ(run.folder.Str(), step.location);
        EXPECT_EQ(Enabled(dialog, IDOK), step.allowed);
        EXPECT_EQ(FontWeight(Item(dialog, IDOK)) == FW_BOLD, step.allowed);
      }
      for (int id : {1015, 1016, 1017, 1018})
        EXPECT_EQ(Checked(dialog, id), std::find(c.checked.begin(), c.checked.end(), id) != c.checked.end()) << id;
      EXPECT_EQ(Text(dialog, 1019), c.siteName);
      // With no installed sites the caption stays Install whatever the location.
      EXPECT_EQ(Text(dialog, IDOK), "Install");
      return false;
    });
  }
  // Unticked, the bold font moved to the licence box.
  FreshMachine machine;
  DialogRun run;
  run.accept = true;
  run.Run([&](HWND dialog) {
    Ui().Click(Item(dialog, 1006));
    EXPECT_EQ(FontWeight(Item(dialog, 1006)), FW_BOLD);
    return false;
  });
  EXPECT_FALSE(run.accept);
}

TEST(ServerDialog, InstallWritesTheChoices) {
  FreshMachine machine;
  DialogRun run;
  // A 4.10 default site, so the button reads Upgrade and the folder stays on the site's folder.
  run.sites = {{"Halvern", "C:\\X", "4.10"}};
  run.folder = CodePageText("C:\\X", kTextAll, 1252);
  const int result = run.Run([&](HWND dialog) {
    Ui().Click(Item(dialog, 1006));
    Ui().Click(Item(dialog, 1012));
    EXPECT_EQ(Text(dialog, IDOK), "Upgrade");
    // Clicking OK ends the dialog with IDOK, so the body returns true to skip the cancel.
    Ui().Click(Item(dialog, IDOK));
    return true;
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(run.accept);
  EXPECT_FALSE(run.controlPanel);
  EXPECT_EQ(run.folder.Str(), "C:\\X");
  // Escape cancels and changes nothing more.
  EXPECT_EQ(run.Run([&](HWND) {
    // The second run on the same struct starts from the choices the first one wrote.
    Ui().Press(VK_ESCAPE);
    return true;
  }),
            IDCANCEL);
}

// The shown top-level windows with this caption.
std::vector<HWND> WindowsCaptioned(const std::string& caption) {
  std::vector<HWND> found;
  // Walks the top-level windows in z-order and keeps only the visible ones with that caption.
  for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
    if (IsWindowVisible(w) && Ui().Text(w) == caption) found.push_back(w);
  return found;
}

TEST(ServerDialog, PackageWindowBrowserAndWebLink) {
  FreshMachine machine;
  DialogRun run;
  run.accept = true;
  run.Run([&](HWND dialog) {
    Ui().Click(Item(dialog, 1008));
    // A second click must not open a second package window; exactly one is expected.
    Ui().Click(Item(dialog, 1008));
    const std::string caption = "Quarvel Halvern 4.28 Package Contents";
    EXPECT_EQ(WindowsCaptioned(caption).size(), 1u);
    // Focus lands inside the package window, so its root window is the package window.
    HWND package = GetAncestor(Ui().Focus(), GA_ROOT);
    EXPECT_EQ(Ui().Text(package), caption);
    HWND view = Ui().FindChild(package, "RichEdit20A");
    EXPECT_EQ(Ui().RichEdit(view).background, GetSysColor(COLOR_INFOBK));
    EXPECT_EQ(Ui().RichEdit(view).text.substr(0, 18), "The package holds:");

    // The queued answer is used by the next browse dialog; the transcript below shows it opened on
    // the current folder.
    Ui().AnswerBrowse(std::string("C:\\Data"));
    Ui().Click(Item(dialog, 1007));
    EXPECT_EQ(Text(dialog, 1001), "C:\\Data");
    // A cancelled browse leaves 1001 and the folder unchanged.
    Ui().AnswerBrowse(std::nullopt);
    Ui().Click(Item(dialog, 1007));
    EXPECT_EQ(Text(dialog, 1001), "C:\\Data");

    // 1002 opens the web link through ShellExecute, checked in the transcript after the run.
    Ui().Click(Item(dialog, 1002));
    return false;
  });
  EXPECT_EQ(winplat::Transcript().Texts("Browse"),
            (std::vector<std::string>{
                "\"Please Select Halvern Install Directory\" selection \"C:\\Program Files\\Quarvel Halvern\" -> "
                "\"C:\\Data\" queued",
                "\"Please Select Halvern Install Directory\" selection \"C:\\Data\" -> cancel queued"}));
  EXPECT_EQ(run.folder.Str(), "C:\\Data");
  EXPECT_EQ(winplat::Transcript().Texts("ShellExecute"),
            std::vector<std::string>{"\"open\" \"https://www.quarvel.example/halvern/\" null 1"});
}

// Clicks a row of the site list, as a user picks a site.
void ClickRow(HWND list, int row) {
  // The zeroed left asks LVM_GETITEMRECT for the whole row's bounds.
  RECT r{};  // left 0: the whole row (LVIR_BOUNDS)
  SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  // Clicks the centre of that row.
  Ui().Click(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Every state of the dialog pictured: no text over another, no label cut (the pictures
// lie in the machine root's pictures/ folder).
TEST(ServerDialog, PicturesOfEveryStateShowNoFault) {
  const std::vector<InstalledSite> five = {{"Halvern-a", "C:\\A", "4.1"},
                                           {"Halvern-b", "C:\\B", "4.1"},
                                           {"Halvern-c", "C:\\C", "4.1"},
                                           {"Halvern-d", "C:\\D", "4.1"},
                                           {"Halvern-e", "C:\\E", "4.1"}};
  struct Case {
    std::string name;
    std::vector<InstalledSite> sites;
    std::function<void(HWND)> act;
  } cases[] = {
      {"server-licence-unticked", {}, [](HWND) {}},
      {"server-licence-ticked", {}, [](HWND d) { Ui().Click(Item(d, 1006)); }},
      {"server-licence-ticked-unticked",
       {},
       [](HWND d) {
         Ui().Click(Item(d, 1006));
         Ui().Click(Item(d, 1006));
       }},
      {"server-new-named-site",
       {},
       [](HWND d) {
         Ui().Click(Item(d, 1006));
         Ui().Click(Item(d, 1018));
         Act(d, {Step::kType, 1019, "lab", "", true});
       }},
      {"server-replacing-the-one-site", {{"Halvern", "C:\\X", "4.28"}}, [](HWND d) { Ui().Click(Item(d, 1006)); }},
      {"server-one-of-five", five,
       [](HWND d) {
         Ui().Click(Item(d, 1006));
         ClickRow(Item(d, 1014), 2);
       }},
      {"server-new-default-beside-five", five,
       [](HWND d) {
         Ui().Click(Item(d, 1006));
         Ui().Click(Item(d, 1016));
         Ui().Click(Item(d, 1017));
       }},
      {"server-new-named-beside-five", five,
       [](HWND d) {
         Ui().Click(Item(d, 1006));
         Ui().Click(Item(d, 1016));
         Ui().Click(Item(d, 1018));
         Act(d, {Step::kType, 1019, "lab", "", true});
       }},
      {"server-package-window", {}, [](HWND d) { Ui().Click(Item(d, 1008)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshMachine machine;
    DialogRun run;
    run.sites = c.sites;
    // With sites, the folder starts on the first site's folder, as it would on a real upgrade.
    if (!c.sites.empty()) run.folder = CodePageText(c.sites.front().installDir, 0, kTextAll, 1252);
    run.Run([&](HWND dialog) {
      c.act(dialog);
      // The picture is named after the case, and its faults come back as lines of text.
      const std::vector<std::string> faults = qtest::PictureFaults(dialog, c.name);
      EXPECT_TRUE(faults.empty()) << qtest::FaultLines(faults);
      return false;
    });
  }
}

TEST(ServerDialog, ResizingKeepsTheLayout) {
  FreshMachine machine;
  DialogRun run;
  // Two sites, so the list shows 2 rows per page before any resize.
  run.sites = {{"Halvern", "C:\\X", "4.10"}, {"Halvern-b", "C:\\B", "4.1"}};
  run.Run([&](HWND dialog) {
    // Converts dialog units to pixels through MapDialogRect, so the expected margins follow the
    // dialog font.
    auto x = [&](int n) {
      RECT r{0, 0, n, 0};
      MapDialogRect(dialog, &r);
      return static_cast<int>(r.right);
    };
    auto y = [&](int n) {
      RECT r{0, 0, 0, n};
      MapDialogRect(dialog, &r);
      return static_cast<int>(r.bottom);
    };
    // Control rectangle in the dialog's client coordinates.
    auto place = [&](int id) {
      RECT r{};
      GetWindowRect(Item(dialog, id), &r);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      return r;
    };
    MINMAXINFO limits{};
    SendMessageA(dialog, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0);
    // Smallest size is 240 by 240 dialog units plus the borders, the caption and a few more
    // pixels.
    EXPECT_EQ(limits.ptMinTrackSize.x, x(240) + 2 * metrics.iBorderWidth + 6);
    EXPECT_EQ(limits.ptMinTrackSize.y, y(240) + metrics.iCaptionHeight + 2 * metrics.iBorderWidth + 7);
    // The list's height in units: the first that maps to its pixels.
    const RECT list0 = place(1014);
    // Searches from 10 to 48 units for the first height whose pixels equal the list's height, and
    // uses it to check the licence box's anchor.
    int listUnits = 10;
    while (listUnits < 48 && y(listUnits) != list0.bottom - list0.top) ++listUnits;
    EXPECT_EQ(SendMessageA(Item(dialog, 1014), LVM_GETCOUNTPERPAGE, 0, 0), 2);
    // Sizes build on each other: unchanged, then 120 by 90 larger, then 60 by 40 smaller than
    // that, a net 60 by 50.
    for (SIZE grow : {SIZE{0, 0}, SIZE{120, 90}, SIZE{-60, -40}}) {
      SCOPED_TRACE(grow.cx);
      RECT frame{};
      GetWindowRect(dialog, &frame);
      SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left + grow.cx, frame.bottom - frame.top + grow.cy,
                   SWP_NOMOVE | SWP_NOZORDER);
      RECT client{};
      GetClientRect(dialog, &client);
      const RECT licence = place(1005), list = place(1014), ok = place(IDOK), cancel = place(IDCANCEL);
      // The licence box stretches with 7-unit side margins and keeps its bottom a fixed distance
      // above the client bottom.
      EXPECT_EQ(licence.left, x(7));
      EXPECT_EQ(client.right - licence.right, x(7));
      EXPECT_EQ(client.bottom - licence.bottom, y(100 + listUnits + 35));
      EXPECT_EQ(client.bottom - list.bottom, y(100));
      // OK ends 3 units left of the centre and Cancel starts 2 units right of it, 7 units above
      // the bottom.
      EXPECT_EQ(client.right - ok.right, client.right / 2 + x(3));
      EXPECT_EQ(cancel.left, client.right / 2 + x(2));
      EXPECT_EQ(client.bottom - ok.bottom, y(7));
    }
    return false;
  });
}

// unrtf's text of a file, without its header (the lines up to the row of dashes).
std::string UnrtfText(const std::string& path) {
  const std::string out = qtest::Shell("unrtf --text " + qtest::Quote(path));
  const size_t dashes = out.find("-----------------\n");
  // 18 is the 17 dashes plus the newline; without that row the whole output is kept.
  return dashes == std::string::npos ? out : out.substr(dashes + 18);
}

std::string PlainText(HWND view) {
  CodePageText text(1252);
  // Streams the control out as plain text in code page 1252.
  GetRichEditText(view, text, SF_TEXT);
  std::string plain;
  // CRs are dropped so the control's line breaks compare equal to unrtf's LF-only output.
  for (char c : text.Str())
    if (c != '\r') plain += c;
  return plain;
}

TEST(ServerDialog, RichTextsReadAsUnrtfReadsThem) {
  FreshMachine machine;
  DialogRun run;
  run.Run([&](HWND dialog) {
    std::string licence = PlainText(Item(dialog, 1005));
    std::string expected = UnrtfText(qtest::SourceFile("installer/main/licence.rtf"));
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    while (!licence.empty() && licence.back() == '\n') licence.pop_back();
    EXPECT_EQ(licence, expected);
    Ui().Click(Item(dialog, 1008));
    const std::vector<HWND> packages = WindowsCaptioned("Quarvel Halvern 4.28 Package Contents");
    EXPECT_EQ(packages.size(), 1u);
    // With no package window the lookup gets null instead of reading front() of an empty vector.
    HWND package = packages.empty() ? nullptr : packages.front();
    std::string contents = PlainText(Ui().FindChild(package, "RichEdit20A"));
    expected = UnrtfText(qtest::SourceFile("installer/main/contents.rtf"));
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    while (!contents.empty() && contents.back() == '\n') contents.pop_back();
    EXPECT_EQ(contents, expected);
    return false;
  });
}

}  // namespace

}  // namespace server_dialog_test
