// The maker's key: created, given the access list of SOFTWARE, and every way its
// failure is reported, unattended and interactive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "installer/install_errors.h"
#include "installer/install_options.h"
#include "installer/maker_key.h"
#include "testing/captured_output.h"
#include "testing/child_case.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace maker_key_test {

namespace {

using winplat::testing::FreshMachine;

const char kMakerKey[] = "HKLM\\SOFTWARE\\Quarvel";

struct Outcome {
  std::string printed;
  std::optional<int> exit;  // the SilentExit's code
};

// Runs CreateMakerRegistryKey with the options given, catching what it prints.
Outcome CreateKey(bool interactive, bool force) {
  InstallOptions& options = InstallOptions::Global();
  options.m_interactive = interactive;
  options.m_force = force;
  qtest::CapturedOutput output;
  Outcome outcome;
  try {
    CreateMakerRegistryKey();
  } catch (const SilentExit& e) {
    outcome.exit = e.Code();
  }
  output.End();
  options.m_interactive = options.m_force = false;
  outcome.printed = output.Out();
  return outcome;
}

// What Administrators may do on a key made before the installer ran.
void MakeExistingKey(DWORD adminRights) {
  winplat::KeySecurity security;
  security.control = SE_DACL_PRESENT | SE_DACL_PROTECTED;
  security.dacl = {{ACCESS_ALLOWED_ACE_TYPE, CONTAINER_INHERIT_ACE, adminRights, winplat::SidFromText("S-1-5-32-544")}};
  winplat::Registry().CreateKey(kMakerKey, &security);
}

const std::string kDenied = "RegCreateKeyEx() failed: Windows error 5: Access is denied";

TEST(MakerKey, UnattendedFailuresAndWarnings) {
  struct Case {
    const char* profile;
    bool force;
    DWORD existingRights;  // 0: no key before
    const char* fault;     // a call that fails with 5
    std::string line;      // printed after the first line
    std::optional<int> exit;
  } cases[] = {
      {"xp-user", false, 0, nullptr,
       "Creating Quarvel registry key failed; " + kDenied + "; try running installer as Power User, aborting", 106},
      {"xp-user", true, 0, nullptr,
       "Creating Quarvel registry key failed; " + kDenied + "; try running installer as Power User, aborting", 106},
      // A power user may make the key, not open one an administrator made.
      {"xp-poweruser", false, 0, nullptr, "", std::nullopt},
      {"xp-poweruser", false, KEY_ALL_ACCESS, nullptr,
       "Creating Quarvel registry key failed; " + kDenied + "; try running installer as Administrator, aborting", 106},
      {"xp-admin", true, KEY_READ, nullptr, "Warning: Creating Quarvel registry key failed; " + kDenied, std::nullopt},
      {"xp-admin", false, KEY_READ, nullptr, "Creating Quarvel registry key failed; " + kDenied + ", aborting", 106},
      {"xp-admin", false, KEY_ALL_ACCESS, "RegGetKeySecurity",
       "Setting access control for Quarvel registry key failed; RegGetKeySecurity() failed: Windows error 5: Access is "
       "denied, aborting",
       106},
      {"xp-admin", true, KEY_ALL_ACCESS, "RegSetKeySecurity",
       "Warning: Setting access control for Quarvel registry key failed; RegSetKeySecurity() failed: Windows error 5: "
       "Access is denied",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FreshMachine machine(c.profile);
    if (c.existingRights) MakeExistingKey(c.existingRights);
    if (c.fault) winplat::Faults().Add(c.fault, ERROR_ACCESS_DENIED);
    const Outcome outcome = CreateKey(false, c.force);
    EXPECT_EQ(outcome.printed, "Creating Quarvel registry key\n" + (c.line.empty() ? "" : c.line + "\n"));
    EXPECT_EQ(outcome.exit, c.exit);
  }
}

TEST(MakerKey, AnExistingKeyTakesTheAccessListOfSoftware) {
  FreshMachine machine;
  const auto software = winplat::Registry().Security("HKLM\\SOFTWARE");
  MakeExistingKey(KEY_ALL_ACCESS);
  EXPECT_EQ(CreateKey(false, false).printed, "Creating Quarvel registry key\n");
  EXPECT_EQ(winplat::Registry().Security(kMakerKey), software);
  // The dump shows the same @sd= line for both keys.
  auto sdLine = [](const std::string& dump) {
    return dump.substr(dump.find("@sd="), dump.find('\n', dump.find("@sd=")) - dump.find("@sd="));
  };
  EXPECT_EQ(sdLine(winplat::Registry().Dump(kMakerKey)), sdLine(winplat::Registry().Dump("HKLM\\SOFTWARE")));
}

TEST(MakerKey, ANewKeyKeepsWhatItInherited) {
  FreshMachine machine;
  EXPECT_EQ(CreateKey(false, false).printed, "Creating Quarvel registry key\n");
  const auto security = winplat::Registry().Security(kMakerKey);
  ASSERT_TRUE(security);
  EXPECT_EQ(*security, winplat::InheritedKeySecurity(*winplat::Registry().Security("HKLM\\SOFTWARE")));
}

// The OS version is read once per process: Windows 98 runs in a process of its own.
CHILD_TEST(MakerKey98, OnlyCreates) {
  FreshMachine machine("win98");
  EXPECT_EQ(CreateKey(false, false).printed, "Creating Quarvel registry key\n");
  EXPECT_TRUE(winplat::Registry().Exists(kMakerKey));
  MakeExistingKey(KEY_ALL_ACCESS);
  const auto before = winplat::Registry().Security(kMakerKey);
  EXPECT_EQ(CreateKey(false, false).printed, "Creating Quarvel registry key\n");
  EXPECT_EQ(winplat::Registry().Security(kMakerKey), before);
}

TEST(MakerKey, Windows98OnlyCreates) { EXPECT_EQ(qtest::RunChild("MakerKey98.OnlyCreates", "win98"), 0); }

TEST(MakerKey, InteractiveAsksAnAdministratorAndWarnsOthers) {
  const std::string caption = "Creating Quarvel Registry Key Failed | ";
  const std::string question = "Creating Quarvel registry key failed.\n" + kDenied +
                               ".\nContinuing installation is not recommended. Do you want to continue anyway?";
  struct Case {
    const char* profile;
    int answer;
    std::string box;
    std::string printed;  // after the first line
    std::optional<int> exit;
  } cases[] = {
      {"xp-admin", IDYES, caption + question + " | 0x00000034", "", std::nullopt},
      {"xp-admin", IDNO, caption + question + " | 0x00000034",
       "Installation canceled by user (creating registry key failed)\n", 106},
      {"xp-poweruser", IDOK,
       caption + "Creating Quarvel registry key failed.\n" + kDenied + ".\nTry running installer as Administrator.\n" +
           " | 0x00000030",
       "", 106},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " " + std::to_string(c.answer));
    FreshMachine machine(c.profile);
    MakeExistingKey(std::string(c.profile) == "xp-admin" ? KEY_READ : KEY_ALL_ACCESS);
    winplat::Ui().AnswerMessageBoxes({c.answer});
    const Outcome outcome = CreateKey(true, false);
    EXPECT_EQ(outcome.printed, "Creating Quarvel registry key\n" + c.printed);
    EXPECT_EQ(outcome.exit, c.exit);
    EXPECT_THAT(winplat::Transcript().Texts("MessageBox"), ::testing::ElementsAre(c.box));
  }
}

}  // namespace

}  // namespace maker_key_test
