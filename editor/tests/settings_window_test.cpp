// The top-level settings window over HalvernCfg's default tree, hosted as a program
// would; cfgshell judges what OK saved.
#include <gtest/gtest.h>

#include <fstream>

#include "editor/keyboard_hooks.h"
#include "editor/query_tab.h"
#include "editor/settings_window.h"
#include "settings_host.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "win/commctrl.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace settings_window_test {

namespace {

using winplat::Ui;
using winplat::testing::FreshMachine;

class SettingsWindowTest : public ::testing::Test {
 protected:
  // cfgshell's output for a script, on the test's machine.
  std::string Shell(const std::string& script) { return RunCfgShell(m_machine.Root(), script); }
  std::string HostPath(const std::string& name) const { return m_machine.Root() + "/drive_c/" + name; }

  // Runs lines in the Query tab of the open window.
  void Enter(SettingsHost& host, const std::string& line) {
    const SettingsWindowState& w = host.Store().Window();
    SetFocus(w.m_queryInput);
    Ui().Type(line);
    Ui().Press(VK_RETURN);
    // Pumping after Return lets the line run before the caller checks the window.
    Ui().PumpUntilIdle();
  }

  FreshMachine m_machine;
};

TEST_F(SettingsWindowTest, OkSavesWhatTheQueryTabChanged) {
  ASSERT_EQ(Shell("save C:\\settings.bin\n"), "");
  const std::string original = qtest::ReadFile(HostPath("settings.bin"));
  const std::string expected = Shell("load C:\\settings.bin\nserver.omitVersion 1\nq %\n");
  {
    SettingsHost host("C:\\settings.bin");
    ASSERT_TRUE(host.Loaded());
    ASSERT_NE(host.Open(), nullptr);
    const SettingsWindowState& w = host.Store().Window();
    // A window opened without changes has OK disabled.
    EXPECT_FALSE(IsWindowEnabled(w.m_okButton));
    Ui().Alt('q');
    Ui().PumpUntilIdle();
    Enter(host, "server.omitVersion 1");
    EXPECT_TRUE(IsWindowEnabled(w.m_okButton));
    // A failing line after a change keeps the change for OK.
    Enter(host, "nonsense 1");
    EXPECT_TRUE(w.m_modified);
    EXPECT_TRUE(IsWindowEnabled(w.m_okButton));
    Ui().Click(w.m_okButton);
    Ui().PumpUntilIdle();
    ASSERT_EQ(host.Commands().size(), 1u);
    EXPECT_EQ(host.Commands()[0].id, IDOK);
    // The recorded lParam is the OK button's handle, so the IDOK came from that button.
    EXPECT_EQ(host.Commands()[0].lParam, reinterpret_cast<LPARAM>(w.m_okButton));
    EXPECT_TRUE(host.Saved());
  }
  // The file changed on disk, and it now matches cfgshell applying the same instruction: first for
  // the one value, then for the whole dump.
  EXPECT_NE(qtest::ReadFile(HostPath("settings.bin")), original);
  EXPECT_EQ(Shell("load C:\\settings.bin\nq server.omitVersion\n"),
            Shell("server.omitVersion 1\nq server.omitVersion\n"));
  EXPECT_EQ(Shell("load C:\\settings.bin\nq %\n"), expected);
}

TEST_F(SettingsWindowTest, CancelLeavesTheFile) {
  ASSERT_EQ(Shell("save C:\\settings.bin\n"), "");
  const std::string original = qtest::ReadFile(HostPath("settings.bin"));
  {
    SettingsHost host("C:\\settings.bin");
    ASSERT_NE(host.Open(), nullptr);
    const SettingsWindowState& w = host.Store().Window();
    // Switches to the Query tab by command rather than through the Alt key.
    SendMessageA(host.Window(), WM_COMMAND, MAKEWPARAM(kQueryTabCommand, 1), 0);
    Enter(host, "server.omitVersion 1");
    Ui().Click(w.m_cancelButton);
    Ui().PumpUntilIdle();
    ASSERT_EQ(host.Commands().size(), 1u);
    EXPECT_EQ(host.Commands()[0].id, IDCANCEL);
    EXPECT_EQ(host.Commands()[0].lParam, reinterpret_cast<LPARAM>(w.m_cancelButton));
  }
  // ParentProc saves only on IDOK, so after Cancel the file keeps its original bytes.
  EXPECT_EQ(qtest::ReadFile(HostPath("settings.bin")), original);
}

}  // namespace

}  // namespace settings_window_test
