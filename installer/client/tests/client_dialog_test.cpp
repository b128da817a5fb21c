// The client installer's dialog driven as a user would: what it shows at first, the
// licence box and the Install button, the ways out, the choices read back, the folder
// browser, the package window, the layout while resizing, and its texts judged by
// unrtf.
#include "installer/client/client_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "installer/resources.h"
#include "testing/judges.h"
#include "testing/picture_faults.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "ui/rich_edit_text.h"
#include "ui/window_geometry.h"
#include "ui/window_metrics.h"
#include "win/richedit.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"
#include "winplat/ui.h"

namespace client_dialog_test {

namespace {

using winplat::ModalContext;
using winplat::Ui;

// The block main hands over, with its own choices.
struct Block {
  Block() { Reset(); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  void Reset() {
    acceptEula = false;
    installDir = "C:\\Program Files\\Quarvel Trevalane";
    allUsers = desktopIcon = runClient = true;
    options = {&acceptEula, &installDir, &allUsers, &desktopIcon, &runClient, "Install"};
  }

  bool acceptEula;
  std::string installDir;
  bool allUsers, desktopIcon, runClient;
  ClientInstallerOptions options;
};

class ClientDialog : public ::testing::Test {
 protected:
  // Runs the dialog; `act` is called at its first idle time. A dialog that `act` leaves
  // open stalls and ends with IDCANCEL.
  int Run(std::function<void(HWND)> act) {
    bool acted = false;
    Ui().OnIdle([&](ModalContext& m) {
      if (!m.window || acted) return;
      acted = true;
      act(m.window);
    });
    const int result = RunClientInstallerDialog(&m_block.options);
    Ui().OnIdle(nullptr);
    return result;
  }

  winplat::testing::FreshMachine m_machine{"xp-admin"};
  Block m_block;
};

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

TEST_F(ClientDialog, AtFirst) {
  std::string caption, folder, install;
  bool enabled = true, allUsers = false, runClient = false, desktop = true;
  Run([&](HWND dialog) {
    caption = Ui().Text(dialog);
    folder = Ui().Text(Item(dialog, 1001));
    install = Ui().Text(Item(dialog, IDOK));
    enabled = Ui().Enabled(Item(dialog, IDOK));
    allUsers = Ui().Checked(Item(dialog, 1011)) == BST_CHECKED;
    desktop = Ui().Checked(Item(dialog, 1012)) == BST_CHECKED;
    runClient = Ui().Checked(Item(dialog, 1013)) == BST_CHECKED;
  });
  EXPECT_EQ(caption, "Quarvel Trevalane 4.29 Installer");
  EXPECT_EQ(folder, "C:\\Program Files\\Quarvel Trevalane");
  EXPECT_EQ(install, "Install");
  EXPECT_FALSE(enabled);
  EXPECT_TRUE(allUsers && desktop && runClient);
  // Stalled: nothing was read back.
  EXPECT_FALSE(m_block.acceptEula);
}

// The licence box alone enables Install; the bold font goes with the next step.
TEST_F(ClientDialog, TheLicenceBoxEnablesInstall) {
  struct Seen {
    bool enabled;
    bool installBold;
    bool acceptBold;
  };
  std::vector<Seen> seen;
  Run([&](HWND dialog) {
    const auto bold = [](HWND control) {
      LOGFONTA font{};
      GetObjectA(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), sizeof font, &font);
      return font.lfWeight >= FW_BOLD;
    };
    const auto look = [&] {
      seen.push_back({Ui().Enabled(Item(dialog, IDOK)), bold(Item(dialog, IDOK)), bold(Item(dialog, 1006))});
    };
    look();
    Ui().Click(Item(dialog, 1006));
    look();
    Ui().Click(Item(dialog, 1006));
    look();
  });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_FALSE(seen[0].enabled || seen[0].installBold);
  EXPECT_TRUE(seen[0].acceptBold);
  EXPECT_TRUE(seen[1].enabled && seen[1].installBold);
  EXPECT_FALSE(seen[1].acceptBold);
  EXPECT_FALSE(seen[2].enabled || seen[2].installBold);
  EXPECT_TRUE(seen[2].acceptBold);
}

// Cancel, Escape and the close box end with 2 and change nothing in the block.
TEST_F(ClientDialog, EveryWayOutButInstallReturnsTwo) {
  const std::vector<std::pair<const char*, std::function<void(HWND)>>> ways = {
      {"Cancel", [](HWND dialog) { Ui().Click(Item(dialog, IDCANCEL)); }},
      {"Escape", [](HWND) { Ui().Press(VK_ESCAPE); }},
      {"close box",
       [](HWND dialog) {
         RECT window{};
         GetWindowRect(dialog, &window);
         POINT origin{0, 0};
         ClientToScreen(dialog, &origin);
         const int x = window.right - origin.x - GetSystemMetrics(SM_CXFRAME) - 4 - 6;
         const int y = window.top - origin.y + GetSystemMetrics(SM_CYFRAME) + 6;
         Ui().Click(dialog, x, y);
       }},
  };
  for (const auto& [what, way] : ways) {
    SCOPED_TRACE(what);
    winplat::Transcript().Clear();
    const int result = Run([&](HWND dialog) {
      Ui().Click(Item(dialog, 1006));
      Ui().Click(Item(dialog, 1011));
      SetDlgItemTextA(dialog, 1001, "C:\\Elsewhere");
      way(dialog);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_THAT(winplat::Transcript().Texts("Stalled"), ::testing::IsEmpty());
    EXPECT_FALSE(m_block.acceptEula);
    EXPECT_TRUE(m_block.allUsers);
    EXPECT_EQ(m_block.installDir, "C:\\Program Files\\Quarvel Trevalane");
  }
}

// Install reads back the four boxes and the folder, cut to 260 characters.
TEST_F(ClientDialog, InstallReadsTheChoicesBack) {
  const std::string longFolder = "C:\\" + std::string(300, 'f');
  struct Case {
    std::vector<int> clicks;
    std::string folder;
    bool allUsers, desktopIcon, runClient;
    std::string readBack;
  } cases[] = {
      {{1006}, "C:\\T", true, true, true, "C:\\T"},
      {{1006, 1011, 1012, 1013}, "D:\\Tools\\Trevalane", false, false, false, "D:\\Tools\\Trevalane"},
      {{1006, 1012}, longFolder, true, false, true, longFolder.substr(0, 260)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.size());
    m_block.Reset();
    const int result = Run([&](HWND dialog) {
      for (int id : c.clicks) Ui().Click(Item(dialog, id));
      SetDlgItemTextA(dialog, 1001, c.folder.c_str());
      Ui().Click(Item(dialog, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(m_block.acceptEula);
    EXPECT_EQ(m_block.allUsers, c.allUsers);
    EXPECT_EQ(m_block.desktopIcon, c.desktopIcon);
    EXPECT_EQ(m_block.runClient, c.runClient);
    EXPECT_EQ(m_block.installDir, c.readBack);
  }
}

// A block that arrives with the licence accepted and choices cleared shows them so.
TEST_F(ClientDialog, ShowsTheBlock) {
  m_block.acceptEula = true;
  m_block.allUsers = m_block.desktopIcon = m_block.runClient = false;
  m_block.installDir = "C:\\Old";
  m_block.options.buttonText = "Upgrade";
  bool enabled = false;
  UINT checks = 0;
  std::string install, folder;
  HWND focus = nullptr, folderField = nullptr;
  Run([&](HWND dialog) {
    enabled = Ui().Enabled(Item(dialog, IDOK));
    install = Ui().Text(Item(dialog, IDOK));
    folder = Ui().Text(Item(dialog, 1001));
    checks = Ui().Checked(Item(dialog, 1011)) | Ui().Checked(Item(dialog, 1012)) | Ui().Checked(Item(dialog, 1013));
    focus = Ui().Focus();
    folderField = Item(dialog, 1001);
  });
  EXPECT_TRUE(enabled);
  EXPECT_EQ(install, "Upgrade");
  EXPECT_EQ(folder, "C:\\Old");
  EXPECT_EQ(checks, static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(focus, folderField);
}

// "Installation Folder" opens the browser; a chosen folder fills the field, a cancel
// leaves it.
TEST_F(ClientDialog, TheFolderBrowser) {
  Ui().AnswerBrowse(std::string("C:\\Data"));
  Ui().AnswerBrowse(std::nullopt);
  std::vector<std::string> folders;
  Run([&](HWND dialog) {
    SetDlgItemTextA(dialog, 1001, "C:\\Typed");
    Ui().Click(Item(dialog, 1007));
    folders.push_back(Ui().Text(Item(dialog, 1001)));
    Ui().Click(Item(dialog, 1007));
    folders.push_back(Ui().Text(Item(dialog, 1001)));
  });
  EXPECT_THAT(folders, ::testing::ElementsAre("C:\\Data", "C:\\Data"));
  const std::vector<std::string> browsed = winplat::Transcript().Texts("Browse");
  ASSERT_EQ(browsed.size(), 2u);
  for (const std::string& line : browsed)
    EXPECT_THAT(line, ::testing::HasSubstr("Please Select Trevalane Install Directory"));
  // Stalled: the block keeps the folder the chooser took in.
  EXPECT_EQ(m_block.installDir, "C:\\Data");
}

// "What's in the package" twice: one window over RTF 130, focused the second time. The
// web link opens the product's page.
TEST_F(ClientDialog, ThePackageWindowAndTheWebLink) {
  const std::string caption = "Quarvel Trevalane 4.29 Package Contents";
  const auto captioned = [&] {
    std::vector<HWND> found;
    for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
      if (IsWindowVisible(w) && Ui().Text(w) == caption) found.push_back(w);
    return found;
  };
  std::vector<HWND> first, second;
  HWND focused = nullptr;
  winplat::RichEditInfo view;
  Run([&](HWND dialog) {
    Ui().Click(Item(dialog, 1008));
    first = captioned();
    SetFocus(Item(dialog, 1001));
    Ui().Click(Item(dialog, 1008));
    second = captioned();
    focused = GetAncestor(Ui().Focus(), GA_ROOT);
    if (!second.empty()) view = Ui().RichEdit(Ui().FindChild(second.front(), "RichEdit20A"));
    Ui().Click(Item(dialog, 1002));
  });
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(second, first);
  EXPECT_EQ(focused, first.front());
  EXPECT_EQ(view.background, GetSysColor(COLOR_INFOBK));
  EXPECT_TRUE(view.text.starts_with("Quarvel Trevalane package contents")) << view.text;
  EXPECT_EQ(winplat::Transcript().Texts("ShellExecute"),
            std::vector<std::string>{"\"open\" \"https://www.quarvel.example/trevalane/\" null 1"});
}

// Every state of the dialog pictured: no text over another, no label cut (the pictures
// lie in the machine root's pictures/ folder).
TEST_F(ClientDialog, PicturesOfEveryStateShowNoFault) {
  struct Case {
    std::string name;
    std::function<void(HWND)> act;
  } cases[] = {
      {"client-licence-unticked", [](HWND) {}},
      {"client-licence-ticked", [](HWND d) { Ui().Click(Item(d, 1006)); }},
      {"client-licence-ticked-unticked",
       [](HWND d) {
         Ui().Click(Item(d, 1006));
         Ui().Click(Item(d, 1006));
       }},
      {"client-choices-unticked",
       [](HWND d) {
         Ui().Click(Item(d, 1006));
         for (int id : {1011, 1012, 1013}) Ui().Click(Item(d, id));
       }},
      {"client-package-window", [](HWND d) { Ui().Click(Item(d, 1008)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_block.Reset();
    std::vector<std::string> faults{"not run"};
    Run([&](HWND dialog) {
      c.act(dialog);
      faults = qtest::PictureFaults(dialog, c.name);
    });
    EXPECT_TRUE(faults.empty()) << qtest::FaultLines(faults);
  }
}

// Larger and smaller: the licence view keeps its distances, the buttons their centre,
// and the smallest size is the one WM_GETMINMAXINFO gives.
TEST_F(ClientDialog, Resizing) {
  struct Seen {
    RECT licence, install, cancel;
    SIZE client;
  };
  std::vector<Seen> seen;
  MINMAXINFO limits{};
  int x7 = 0, y107 = 0, x3 = 0, minWidth = 0, minHeight = 0;
  Run([&](HWND dialog) {
    x7 = DialogXToPixels(dialog, 7);
    x3 = DialogXToPixels(dialog, 3);
    y107 = DialogYToPixels(dialog, 107);
    SendMessageA(dialog, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    NONCLIENTMETRICSA metrics{};
    GetNonClientMetrics(metrics);
    minWidth = DialogXToPixels(dialog, 240) + 2 * metrics.iBorderWidth + 6;
    minHeight = DialogYToPixels(dialog, 200) + metrics.iCaptionHeight + 2 * metrics.iBorderWidth + 7;
    for (SIZE size : {SIZE{900, 700}, SIZE{minWidth, minHeight}}) {
      SetWindowPos(dialog, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
      Ui().PumpUntilIdle();
      Seen s{Ui().Rect(Item(dialog, 1005)), Ui().Rect(Item(dialog, IDOK)), Ui().Rect(Item(dialog, IDCANCEL)), {}};
      RectScreenToClient(dialog, s.licence);
      RectScreenToClient(dialog, s.install);
      RectScreenToClient(dialog, s.cancel);
      GetClientSize(dialog, s.client);
      seen.push_back(s);
    }
  });
  EXPECT_EQ(limits.ptMinTrackSize.x, minWidth);
  EXPECT_EQ(limits.ptMinTrackSize.y, minHeight);
  ASSERT_EQ(seen.size(), 2u);
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.client.cx);
    EXPECT_EQ(s.licence.left, x7);
    EXPECT_EQ(s.client.cx - s.licence.right, x7);
    EXPECT_EQ(s.client.cy - s.licence.bottom, y107);
    EXPECT_EQ(s.install.right, s.client.cx - (s.client.cx / 2 + x3));
    EXPECT_EQ(s.cancel.left, s.client.cx / 2 + x3);
    EXPECT_EQ(s.install.bottom, s.cancel.bottom);
  }
}

// The licence's and the package's texts as the rich edit has them, against unrtf's
// reading of the same resources.
TEST_F(ClientDialog, TheTextsReadAsUnrtfReadsThem) {
  qtest::TempDir dir("rtf");
  for (int id : {129, 130}) {
    SCOPED_TRACE(id);
    const std::string rtf = LoadResourceText(id);
    const std::string file = dir.Write(std::to_string(id) + ".rtf", rtf);
    // unrtf's header ends with a line of dashes.
    const std::string text = qtest::Shell("unrtf --text " + qtest::Quote(file));
    const std::string rule = "-----------------\n";
    ASSERT_NE(text.find(rule), std::string::npos) << text;
    const std::string judged = text.substr(text.find(rule) + rule.size());
    ASSERT_NE(LoadLibraryA("riched20.dll"), nullptr);
    const HWND edit =
        CreateWindowExA(0, "RichEdit20A", "", WS_CHILD | ES_MULTILINE | ES_READONLY, 0, 0, 300, 300,
                        CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr),
                        nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    SetRichEditText(edit, CodePageText(rtf, 0, kTextAll, GetACP()), SF_RTF);
    CodePageText plain(GetACP());
    GetRichEditText(edit, plain, SF_TEXT);
    std::string shown = plain.Str();
    std::erase(shown, '\r');
    if (!shown.empty() && shown.back() != '\n') shown += '\n';
    EXPECT_EQ(shown, judged);
  }
}

}  // namespace

}  // namespace client_dialog_test
