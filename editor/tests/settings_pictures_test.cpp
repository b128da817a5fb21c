// The settings window over the default tree pictured as a user would go through it:
// every page of its tree a screen at a time to its end, the entry dialog each list's
// Add opens (every page of its own tree too, two levels deep) and the dialogs of the
// pages' links. No text of a picture may lie over another, no label may be cut (the
// pictures lie in the machine root's pictures/ folder).
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "editor/evaluator_page.h"
#include "editor/list_page.h"
#include "editor/member_map_page.h"
#include "evaluators/sorted_list_base.h"
#include "settings_host.h"
#include "testing/picture_faults.h"
#include "win/commctrl.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace settings_pictures_test {

namespace {

using winplat::Ui;

// A file name's part of a text: letters and digits in lower case, others as "-".
std::string NameOf(const std::string& text) {
  std::string name;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u))
      name += static_cast<char>(std::tolower(u));
    else if (!name.empty() && name.back() != '-')
      name += '-';
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  return name;
}

class Pictures {
 public:
  std::vector<std::string> faults;
  int taken = 0;

  // Every page of a settings window or entry dialog; entry dialogs and link dialogs
  // while `depth` is below 2.
  void EveryPage(const SettingsWindowState& w, const std::string& prefix, int depth) {
    if (w.m_navTree == nullptr || !IsWindowVisible(w.m_navTree)) {
      if (w.m_currentPage != nullptr) OnePage(w, *w.m_currentPage, prefix, depth);
      return;
    }
    const winplat::TreeViewInfo tree = Ui().TreeView(w.m_navTree);
    for (const winplat::TreeItemInfo& item : tree.items) {
      SendMessageA(w.m_navTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item.item));
      Ui().PumpUntilIdle();
      if (w.m_currentPage != nullptr) OnePage(w, *w.m_currentPage, prefix + "-" + NameOf(item.text), depth);
    }
  }

 private:
  void Take(HWND window, const std::string& name) {
    for (const std::string& fault : qtest::PictureFaults(window, name)) faults.push_back(fault);
    ++taken;
  }

  void OnePage(const SettingsWindowState& w, Evaluator& evaluator, const std::string& name, int depth) {
    auto* page = dynamic_cast<EvaluatorPage*>(evaluator.AttachedPage());
    HWND window = page != nullptr ? page->PageWindow() : nullptr;
    // A screen at a time to the end.
    for (int screen = 0; screen < 40; ++screen) {
      Take(w.m_window, name + (screen ? "-" + std::to_string(screen) : ""));
      SCROLLINFO before{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
      if (window == nullptr || !GetScrollInfo(window, SB_VERT, &before)) break;
      SendMessageA(window, WM_VSCROLL, SB_PAGEDOWN, 0);
      Ui().PumpUntilIdle();
      SCROLLINFO after{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
      GetScrollInfo(window, SB_VERT, &after);
      if (after.nPos == before.nPos) break;
    }
    if (depth >= 2) return;
    if (auto* member = dynamic_cast<MemberMapPage*>(page)) {
      for (const auto& [control, nested] : member->Links())
        if (nested->UsesOwnDialog()) LinkDialog(*nested, name);
    }
    if (auto* list = dynamic_cast<ListPage*>(page)) EntryDialog(*list, name, depth);
  }

  // The modal dialog of a link, pictured once it waits, then cancelled.
  void LinkDialog(Evaluator& nested, const std::string& name) {
    Ui().OnIdle([&](winplat::ModalContext& m) {
      if (m.window == nullptr) return;
      if (m.idleCalls == 1) Take(m.window, name + "-" + NameOf(m.caption));
      EndDialog(m.window, IDCANCEL);
    });
    nested.ShowEditor();
    Ui().OnIdle(nullptr);
    Ui().PumpUntilIdle();
  }

  // The entry dialog of Add, every page of it, then Cancel.
  void EntryDialog(ListPage& list, const std::string& name, int depth) {
    HWND add = list.ButtonWindow(ListPage::kAddButton);
    if (add == nullptr || !IsWindowEnabled(add)) return;
    Ui().Click(add);
    const SettingsWindowState& entry = list.List().EntryRoot().Window();
    if (entry.m_window == nullptr || !IsWindow(entry.m_window)) return;
    EveryPage(entry, name + "-entry", depth + 1);
    Ui().Click(entry.m_cancelButton);
    Ui().PumpUntilIdle();
  }
};

TEST(SettingsPictures, EveryPageAndTheDialogsItOpensShowNoFault) {
  winplat::testing::FreshMachine machine;
  SettingsHost host;
  ASSERT_NE(host.Open(), nullptr);
  Ui().PumpUntilIdle();
  Pictures pictures;
  pictures.EveryPage(host.Root().Window(), "settings", 0);
  EXPECT_GT(pictures.taken, 20);
  EXPECT_TRUE(pictures.faults.empty()) << qtest::FaultLines(pictures.faults);
  host.Close();
}

}  // namespace

}  // namespace settings_pictures_test
