// The client's system check: the rule as a table, then the whole check over machine
// profiles (each in a child: versions are read once per process).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "VoRarEzu/win_error_text.h"
#include "installer/client/os_check.h"
#include "installer/install_errors.h"
#include "installer/install_options.h"
#include "testing/child_case.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/registry.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"
#include "winplat/ui.h"

namespace os_check_test {

namespace {

using winplat::testing::FreshMachine;

// Each row gives a Windows triple whose first field splits the 9x line (1) from the NT line (2), a
// service pack where -1 means unknown, and a browser version. The rows show the rule: 9x passes
// from 4.10 up; NT needs 4.0 with at least SP3, where an unknown pack fails on 4.0 but passes on
// 5.0; and the browser must be at least 4.71.1712.
TEST(ClientRequirements, WindowsServicePackAndBrowser) {
  // The lowest browser version that passes: the rows with 4.71.1711 and with 0.0.0 fail, and
  // 4.72.0 passes.
  const VersionTriple ie4(4, 71, 1712);
  struct Case {
    const char* what;
    VersionTriple windows;
    int servicePack;
    VersionTriple browser;
    bool ok;
  } cases[] = {
      {"Windows 95", {1, 4, 0}, -1, ie4, false},
      {"Windows 98", {1, 4, 10}, -1, ie4, true},
      {"Windows Me", {1, 4, 90}, -1, ie4, true},
      {"NT 3.51", {2, 3, 51}, -1, ie4, false},
      {"NT 4.0 SP2", {2, 4, 0}, 2, ie4, false},
      {"NT 4.0 SP3", {2, 4, 0}, 3, ie4, true},
      {"NT 4.0, service pack unknown", {2, 4, 0}, -1, ie4, false},
      {"Windows 2000 without service pack", {2, 5, 0}, 0, ie4, true},
      {"Windows 2000, service pack unknown", {2, 5, 0}, -1, ie4, true},
      {"browser 4.71.1711", {2, 5, 1}, 2, {4, 71, 1711}, false},
      {"browser 4.72", {2, 5, 1}, 2, {4, 72, 0}, true},
      {"no browser", {2, 5, 1}, 2, {0, 0, 0}, false},
  };
  // Streaming c.what names the failing row, because the loop shares one test.
  for (const Case& c : cases) EXPECT_EQ(MeetsClientRequirements(c.windows, c.servicePack, c.browser), c.ok) << c.what;
  // IsAtMost includes equality.
  EXPECT_TRUE(VersionTriple(2, 4, 0).IsAtMost(VersionTriple(2, 4, 0)));
  // Fields compare in order, so 3 < 4 in the second field decides before 51 > 0 in the third is
  // looked at.
  EXPECT_TRUE(VersionTriple(2, 3, 51).IsAtMost(VersionTriple(2, 4, 0)));
  EXPECT_FALSE(VersionTriple(2, 4, 1).IsAtMost(VersionTriple(2, 4, 0)));
}

// The shared sentence that both the abort line and the forced warning below are built from.
const char kRequirement[] = "Trevalane requires Windows 98 or Windows NT 4.0 SP3 and Internet Explorer 4.0, or higher";

// One machine per row, each checked in its own child whose role is `what`, so `what` must be
// unique among the rows.
struct MachineCase {
  const char* what;
  const char* profile;
  // Written into the profile's [os] section before the check, overriding the profile's own values.
  std::vector<std::pair<std::string, std::string>> os;  // [os] values set
  const char* browser;                                  // "Version"; null: the profile's
  bool force;
  // 130 is the exit code thrown through SilentExit when the check refuses or the user answers no.
  int code;  // 0: the check returns
  std::string printed;
};

// Printed when the check fails without force, before the 130 exit.
const std::string kAbort = std::string(kRequirement) + " (use /Force flag to override version checking); aborting\n";
// Printed when force lets a failing check return.
const std::string kWarning = std::string("Warning: ") + kRequirement + "\n";

// Rows reuse a profile and override only what the case needs: nt4-sp5-admin is lowered to pack 2
// or 3 through both "csd" and "servicepack", and win98 becomes Windows 95 through minor 0 and
// build 950.
const MachineCase kMachineCases[] = {
    {"NT 4.0 SP2",
     "nt4-sp5-admin",
     {{"csd", "Service Pack 2"}, {"servicepack", "2"}},
     "5.00.2919.6307",
     false,
     130,
     kAbort},
    {"NT 4.0 SP2, forced",
     "nt4-sp5-admin",
     {{"csd", "Service Pack 2"}, {"servicepack", "2"}},
     "5.00.2919.6307",
     true,
     0,
     kWarning},
    {"NT 4.0 SP3", "nt4-sp5-admin", {{"csd", "Service Pack 3"}, {"servicepack", "3"}}, "5.00.2919.6307", false, 0, ""},
    {"Windows 95", "win98", {{"minor", "0"}, {"build", "950"}}, nullptr, false, 130, kAbort},
    {"Windows 98", "win98", {}, nullptr, false, 0, ""},
    {"Windows 2000 without service pack", "w2k-admin", {{"csd", ""}, {"servicepack", "0"}}, nullptr, false, 0, ""},
    {"an old browser", "xp-admin", {}, "4.70.1300", false, 130, kAbort},
    {"an old browser, forced", "xp-admin", {}, "4.70.1300", true, 0, kWarning},
};

// CheckOsVersion's exit code (0 when it returns) and what it printed.
struct Checked {
  // Stays 0 when CheckOsVersion returns instead of throwing.
  int code = 0;
  std::string printed;
};

// Runs the check with stdout captured; catching SilentExit lets GetCapturedStdout end the capture
// on the refusing path too, so the exit code and the printed text come back together.
Checked Check() {
  Checked checked;
  ::testing::internal::CaptureStdout();
  try {
    CheckOsVersion();
  } catch (const SilentExit& exit) {
    checked.code = exit.Code();
  }
  checked.printed = ::testing::internal::GetCapturedStdout();
  return checked;
}

// Every child runs this body, and only the row or interactive role that matches ChildRole does any
// work.
CHILD_TEST(OsCheckChild, OneMachine) {
  int ran = 0;
  for (const MachineCase& c : kMachineCases) {
    // Skips each row that is not this child's role.
    if (qtest::ChildRole() != c.what) continue;
    ++ran;
    // A new machine per child, since each process reads the versions only once.
    FreshMachine machine(c.profile);
    for (const auto& [key, value] : c.os) machine.SetProfileValue("os", key, value);
    // Replaces the profile's browser version with the row's one.
    if (c.browser) winplat::Registry().SetString("HKLM\\SOFTWARE\\Microsoft\\Internet Explorer", "Version", c.browser);
    InstallOptions& options = InstallOptions::Global();
    options.m_interactive = false;
    options.m_force = c.force;
    const Checked checked = Check();
    EXPECT_EQ(checked.printed, c.printed);
    EXPECT_EQ(checked.code, c.code);
    // No box in unattended mode, whatever the outcome.
    EXPECT_TRUE(winplat::Transcript().Texts("MessageBox").empty());
  }
  // Interactive: the question, and the answer decides; nothing is printed.
  for (int answer : {IDYES, IDNO}) {
    // Roles are "interactive " followed by IDYES or IDNO as a number, the same strings the parent
    // builds.
    if (qtest::ChildRole() != "interactive " + std::to_string(answer)) continue;
    ++ran;
    FreshMachine machine("xp-admin");
    // 4.70.1300 is below 4.71.1712, so the check fails and must ask.
    winplat::Registry().SetString("HKLM\\SOFTWARE\\Microsoft\\Internet Explorer", "Version", "4.70.1300");
    InstallOptions::Global().m_interactive = true;
    // Force is on, yet the rows expect an IDNO answer to still abort with 130, so the answer
    // decides in interactive mode and force does not.
    InstallOptions::Global().m_force = true;
    // Queues the single answer for the one box the check shows.
    winplat::Ui().AnswerMessageBoxes({answer});
    const Checked checked = Check();
    EXPECT_EQ(checked.printed, "");
    EXPECT_EQ(checked.code, answer == IDYES ? 0 : 130);
    const auto boxes = winplat::Transcript().Texts("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    // A transcript box entry reads "caption | text | flags"; the caption is everything before the
    // first " | ".
    EXPECT_EQ(boxes[0].substr(0, boxes[0].find(" | ")), "Unsupported OS Version Detected");
    EXPECT_NE(boxes[0].find("\n\nDoes your system meet Trevalane minimum requirements? | "), std::string::npos);
    // MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2
    EXPECT_EQ(boxes[0].substr(boxes[0].size() - 10), "0x00000134");
  }
  // Exactly one role matched, so a role string without a matching row fails here instead of
  // passing silently.
  EXPECT_EQ(ran, 1);
}

// Starts every child before waiting on any, so they run side by side; each child's exit code is 0
// only if all of its expectations held.
TEST(OsCheck, OverMachineProfiles) {
  std::vector<std::string> roles;
  for (const MachineCase& c : kMachineCases) roles.push_back(c.what);
  roles.push_back("interactive " + std::to_string(IDYES));
  roles.push_back("interactive " + std::to_string(IDNO));
  std::vector<pid_t> children;
  for (const std::string& role : roles) children.push_back(qtest::StartChild("OsCheckChild.OneMachine", role));
  // children[i] was started for roles[i], so the index names the failing role.
  for (size_t i = 0; i < children.size(); ++i) EXPECT_EQ(qtest::WaitChild(children[i]), 0) << roles[i];
}

// A browser key that cannot be read is not "no browser": the check ends with the
// registry's failure (106), -force or not; a missing key is no browser (130).
CHILD_TEST(OsCheckChild, Registry) {
  // The "no key" role removes the browser key; every other role writes junk over the HKLM hive
  // file.
  FreshMachine machine("xp-admin");
  const std::string role = qtest::ChildRole();
  if (role == "no key") {
    ASSERT_TRUE(winplat::Registry().DeleteKey("HKLM\\SOFTWARE\\Microsoft\\Internet Explorer"));
  } else {
    std::filesystem::create_directories(machine.Root() + "/registry");
    qtest::WriteFile(machine.Root() + "/registry/HKLM.hive", "damaged");
  }
  // Only the "interactive" role asks; "no key" and "damaged" print.
  InstallOptions::Global().m_interactive = role == "interactive";
  // Force is on in every role, to show that it does not get past a read failure.
  InstallOptions::Global().m_force = true;
  // A yes is queued so that a question, if one were shown, would let the check go on; the error
  // path instead shows a single error box.
  winplat::Ui().AnswerMessageBoxes({IDYES});
  const auto [code, printed] = Check();
  const auto boxes = winplat::Transcript().Texts("MessageBox");
  if (role == "no key") {
    // A missing key counts as no browser, which force turns into the warning and a normal return.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(printed, kWarning);
    return;
  }
  const std::string text =
      "Reading registry key HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer failed: Windows error 1015: " +
      std::string(GetWindowsErrorTextA(ERROR_REGISTRY_CORRUPT).Str());
  // 106 is the read failure's exit code, whatever the force setting.
  EXPECT_EQ(code, 106);
  EXPECT_EQ(printed, text.substr(0, text.size() - 1) + "; aborting\n");
  if (role == "interactive") {
    // Flags 0x00000010 are MB_ICONERROR.
    EXPECT_EQ(boxes, std::vector<std::string>{"Installation Error | " + text + " | 0x00000010"});
  } else {
    EXPECT_TRUE(boxes.empty());
  }
}

// Runs the three roles one after another, each in its own child that must exit 0.
TEST(OsCheck, ARegistryThatCannotBeRead) {
  for (const char* role : {"no key", "damaged", "interactive"})
    EXPECT_EQ(qtest::RunChild("OsCheckChild.Registry", role), 0) << role;
}

}  // namespace

}  // namespace os_check_test
