// The settings window over a file that cfgshell made, as the window tests that judge
// saved settings use it: cfgshell's scripts on the test machine, the file's bytes, the
// window's OK and its entry dialogs as a user drives them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "access_list_helpers.h"
#include "config/sections/settings_root.h"
#include "list_page_fixture.h"
#include "settings_host.h"
#include "testing/temp_dir.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"

namespace saved_settings {

// Texts outside code page 1252, in UTF-8 as cfgshell reads them.
inline const std::string kRussian = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // "Privet" in Cyrillic
inline const std::string kGroup = "\xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0";    // "Gruppa" in Cyrillic
inline const std::string kOmega = "\xCE\xA9mega";                                        // capital omega, "mega"

inline SettingsRoot& SettingsOf(SettingsHost& host) { return dynamic_cast<SettingsRoot&>(host.Store().RootNode()); }

// Edit of a row on the list's page: the element its dialog edits.
inline Evaluator& EditEntry(RootEvaluator& window, SortedListEvaluatorBase& list, int row) {
  ListPage& page = access_lists::SelectList(window, list);
  SelectRow(page.ListView(), row);
  winplat::Ui().Click(page.ButtonWindow(ListPage::kEditButton));
  winplat::Ui().PumpUntilIdle();
  return *list.EntryEdit().edited;
}

// The entry dialog's OK, which takes its values and closes it.
inline void EntryTakes(SortedListEvaluatorBase& list) {
  winplat::Ui().Click(list.EntryRoot().Window().m_okButton);
  winplat::Ui().PumpUntilIdle();
  EXPECT_EQ(list.EntryEdit().mode, SortedListEvaluatorBase::kNoEntryEdit) << "the entry dialog took its values";
}

// A message box's transcript line: the caption's part before the text, the error icon after.
inline constexpr char kBox[] = "Settings | ";
inline constexpr char kErrorIcon[] = " | 0x00000010";

class SavedSettingsTest : public ::testing::Test {
 protected:
  std::string Shell(const std::string& script) { return RunCfgShell(m_machine.Root(), script); }
  std::string File() const { return qtest::ReadFile(m_machine.Root() + "/drive_c/settings.bin"); }
  // C:\settings.bin made by cfgshell after `setup`; its bytes.
  std::string Made(const std::string& setup = "") {
    EXPECT_EQ(Shell(setup + "save C:\\settings.bin\n"), "");
    return File();
  }
  // What the file holds after cfgshell's instructions on it, as a saved file reads back.
  std::string Expected(const std::string& instructions) {
    return Shell("load C:\\settings.bin\n" + instructions + "save C:\\expected.bin\nload C:\\expected.bin\nq %\n");
  }
  std::string Saved() { return Shell("load C:\\settings.bin\nq %\n"); }
  static HostOptions Options() {
    HostOptions options;
    options.rect = {0, 0, 1000, 900};
    return options;
  }
  static SettingsRoot& Settings(SettingsHost& host) { return SettingsOf(host); }
  // The settings window over C:\settings.bin; null when the file does not load or the
  // window does not open.
  static std::unique_ptr<SettingsHost> OpenFile() {
    auto host = std::make_unique<SettingsHost>("C:\\settings.bin");
    EXPECT_TRUE(host->Loaded());
    if (!host->Loaded() || host->Open(Options()) == nullptr) return nullptr;
    winplat::Ui().PumpUntilIdle();
    return host;
  }
  // The message bar of a window or entry dialog (the host runs without balloons).
  static std::string Bar(const SettingsWindowState& w) {
    return w.m_messageBar != nullptr && IsWindowVisible(w.m_messageBar) ? winplat::Ui().Text(w.m_messageBar) : "";
  }
  // Edit of a row on the list's page: the element its dialog edits.
  using List = SortedListEvaluatorBase;
  static Evaluator& Edit(RootEvaluator& window, List& list, int row) { return EditEntry(window, list, row); }
  static Evaluator& Add(RootEvaluator& window, List& list) {
    winplat::Ui().Click(access_lists::SelectList(window, list).ButtonWindow(ListPage::kAddButton));
    winplat::Ui().PumpUntilIdle();
    return *list.PendingElement();
  }
  static void Remove(RootEvaluator& window, List& list, int row) {
    ListPage& page = access_lists::SelectList(window, list);
    SelectRow(page.ListView(), row);
    winplat::Ui().Click(page.ButtonWindow(ListPage::kRemoveButton));
    winplat::Ui().PumpUntilIdle();
  }
  static void EntryOk(List& list) {
    winplat::Ui().Click(list.EntryRoot().Window().m_okButton);
    winplat::Ui().PumpUntilIdle();
  }
  // The window's OK: the message boxes it showed.
  static std::vector<std::string> Ok(SettingsHost& host) {
    winplat::Transcript().Clear();
    winplat::Ui().Click(host.State().m_okButton);
    winplat::Ui().PumpUntilIdle();
    return winplat::Transcript().Texts("MessageBox");
  }
  // Nothing left the window: no IDOK, the window open with its changes, the file as it was.
  void Kept(SettingsHost& host, const std::string& original) {
    EXPECT_TRUE(host.Commands().empty());
    EXPECT_TRUE(IsWindow(host.Window()));
    EXPECT_TRUE(host.State().m_modified);
    EXPECT_EQ(File(), original);
  }
  // The window's OK takes the settings: one IDOK, the file saved, and it loads again.
  void OkTakes(SettingsHost& host) {
    EXPECT_EQ(Ok(host), std::vector<std::string>{});
    ASSERT_EQ(host.Commands().size(), 1u);
    EXPECT_EQ(host.Commands()[0].id, IDOK);
    EXPECT_TRUE(host.Saved());
    EXPECT_EQ(Shell("load C:\\settings.bin\n"), "") << "the saved file loads";
  }

  winplat::testing::FreshMachine m_machine;
};

}  // namespace saved_settings
