// The association, service and uninstaller steps: what each writes and records, its
// failure policy, and that every failure and every rollback leaves the machine as it
// was (the association's ProgID keys apart, which a rollback keeps).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VoRarEzu/win_error_message.h"
#include "VoRarEzu/win_error_text.h"
#include "installer/association_step.h"
#include "installer/service_step.h"
#include "installer/tests/step_support.h"
#include "installer/uninstaller_step.h"
#include "winplat/security.h"
#include "winplat/ui.h"

namespace registration_steps_test {

namespace {

using steptest::Caught;
using steptest::MachineBefore;
using steptest::Outcome;
using steptest::SetOptions;
using steptest::UninstallParam;
using ::testing::AllOf;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using winplat::testing::FreshMachine;

// Every key in the association tests is a full path under this machine-wide classes root, the form
// Default reads and the -delRegKey options name.
const std::string kClasses = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes";
const std::string kProgId = "Quarvel.Halvern.4.28.Settings";
const std::string kProgIdKey = kClasses + "\\" + kProgId;
const std::string kExtensionKey = kClasses + "\\.hsf";
// The verb's command line, a quoted program path and a quoted %1, which the step stores as the
// default value of the verb's command key.
const std::string kCommand = "\"C:\\T\\orrindel.exe\" \"%1\"";

// The default value of a key given by its full path; "(none)" when missing.
std::string Default(const std::string& key) {
  // An empty value name reads the key's default value; the data comes back with its terminating
  // zero, which is why the expectations below append '\0'.
  const auto value = winplat::Registry().GetValue(key, "");
  return value ? std::string(value->data.begin(), value->data.end()) : "(none)";
}

// The step does all its writing in the constructor, and destroying it runs the rollback, so each
// test brackets construction and reset with Caught to see what each prints.
std::unique_ptr<RegisterFileAssociationStep> Associate() {
  return std::make_unique<RegisterFileAssociationStep>(kProgId, ".hsf", "Quarvel Halvern settings file",
                                                       "C:\\T\\orrindel.exe,3",
                                                       RegisterFileAssociationStep::Verbs{{"Manage", kCommand}});
}

TEST(RegisterFileAssociation, KeysValuesAndOptions) {
  FreshMachine machine;
  SetOptions("C:\\T");
  const MachineBefore before;
  std::unique_ptr<RegisterFileAssociationStep> step;
  EXPECT_EQ(Caught([&] { step = Associate(); }).printed, "Registering file association for extension '.hsf'\n");
  EXPECT_EQ(Default(kExtensionKey), kProgId + '\0');
  EXPECT_EQ(Default(kProgIdKey), std::string("Quarvel Halvern settings file") + '\0');
  EXPECT_EQ(Default(kProgIdKey + "\\DefaultIcon"), std::string("C:\\T\\orrindel.exe,3") + '\0');
  EXPECT_EQ(Default(kProgIdKey + "\\Shell"), std::string("Manage") + '\0');
  EXPECT_EQ(Default(kProgIdKey + "\\Shell\\Manage"), std::string("Manage") + '\0');
  EXPECT_EQ(Default(kProgIdKey + "\\Shell\\Manage\\command"), kCommand + '\0');
  // The options name the extension key first, then the ProgID's command, verb and Shell keys from
  // deepest up, and the ProgID key last; DefaultIcon gets no option of its own.
  EXPECT_EQ(UninstallParam(), " \"-delRegKey=" + kExtensionKey + "\" \"-delRegKey=" + kProgIdKey +
                                  "\\Shell\\Manage\\command\" \"-delRegKey=" + kProgIdKey +
                                  "\\Shell\\Manage\" \"-delRegKey=" + kProgIdKey +
                                  "\\Shell\" \"-delRegKey=" + kProgIdKey + "\"");
  EXPECT_EQ(Caught([&] { step.reset(); }).printed,
            "Rollback: removing previously created file association for extension .hsf\n");
  // The extension is gone; the ProgID's tree stays.
  EXPECT_FALSE(winplat::Registry().Exists(kExtensionKey));
  // Five added keys are the ProgID key, DefaultIcon, Shell, Shell\Manage and Shell\Manage\command;
  // with nothing else in the diff, the extension key is gone and no other value changed.
  EXPECT_THAT(before.Diff(),
              AllOf(::testing::SizeIs(5), Each(StartsWith("key added: HKLM [SOFTWARE\\Classes\\Quarvel"))));
}

// The extension already names this same ProgID, so the warning shows it through ProgIdDisplayName;
// changing the value after construction checks that the rollback writes back what it found then,
// not what is there at rollback.
TEST(RegisterFileAssociation, AnEarlierAssociationIsWrittenBack) {
  FreshMachine machine;
  SetOptions("C:\\T");
  winplat::Registry().SetString(kExtensionKey, "", kProgId);
  const MachineBefore before;
  std::unique_ptr<RegisterFileAssociationStep> step;
  EXPECT_EQ(Caught([&] { step = Associate(); }).printed,
            "Warning: Replacing file association for extension '.hsf' currently associated with Quarvel Halvern 4.28 "
            "Settings\n");
  winplat::Registry().SetString(kExtensionKey, "", "Changed.Later");
  step.reset();
  EXPECT_EQ(Default(kExtensionKey), kProgId + '\0');
  EXPECT_THAT(before.Diff(), Each(StartsWith("key added: HKLM [SOFTWARE\\Classes\\Quarvel")));
}

// A five-part name loses its first, second and fourth dots, so "a.b.c.d.e" becomes "a b c.d e";
// the three-part and one-part names come back unchanged.
TEST(RegisterFileAssociation, ProgIdDisplayName) {
  EXPECT_EQ(ProgIdDisplayName("Quarvel.Halvern.4.28.Settings"), "Quarvel Halvern 4.28 Settings");
  EXPECT_EQ(ProgIdDisplayName("a.b.c.d.e"), "a b c.d e");
  EXPECT_EQ(ProgIdDisplayName("a.b.c"), "a.b.c");
  EXPECT_EQ(ProgIdDisplayName("txtfile"), "txtfile");
}

// A ProgID key that Administrators may only read: the extension is written, the
// ProgID's description is refused.
void DenyProgIdKey() {
  // A protected DACL keeps the parent's inherited entries out, so Administrators (S-1-5-32-544)
  // hold only KEY_READ; creating anything under the key then fails with access denied, error 5.
  winplat::KeySecurity security;
  security.control = SE_DACL_PRESENT | SE_DACL_PROTECTED;
  security.dacl = {{ACCESS_ALLOWED_ACE_TYPE, CONTAINER_INHERIT_ACE, KEY_READ, winplat::SidFromText("S-1-5-32-544")}};
  winplat::Registry().CreateKey(kProgIdKey, &security);
}

// Each case fixes whether an earlier association exists, the interactive and force options and the
// message box answer, then checks the printed text, the exit code and that the machine ends as
// before.
TEST(RegisterFileAssociation, FailurePolicy) {
  struct Case {
    const char* what;
    bool earlier;  // ".hsf" named another ProgID before
    bool interactive, force;
    int answer;
    std::string printedAfter;  // after the first line, up to the rollback
    std::optional<int> exit;
  } cases[] = {
      {"unattended", false, false, false, 0,
       "Registering file association for extension '.hsf' failed. Reason: MESSAGE, aborting\n"
       "Rollback: removing previously created file association for extension .hsf\n",
       112},
      {"unattended, earlier association", true, false, false, 0,
       "Registering file association for extension '.hsf' failed. Reason: MESSAGE, aborting\n"
       "Rollback: removing previously created file association for extension .hsf\n",
       112},
      {"forced", false, false, true, 0,
       "Warning: registering file association for extension '.hsf' failed. Reason: MESSAGE\n", std::nullopt},
      {"Yes", true, true, false, IDYES, "", std::nullopt},
      {"No", false, true, false, IDNO,
       "Installation canceled by user (registering file association failed)\n"
       "Rollback: removing previously created file association for extension .hsf\n",
       112},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshMachine machine;
    // SetOptions takes the install folder, then interactive, then force.
    SetOptions("C:\\T", c.interactive, c.force);
    if (c.earlier) winplat::Registry().SetString(kExtensionKey, "", "Other.Files");
    DenyProgIdKey();
    // An answer of zero queues nothing, for cases where no box is expected.
    if (c.answer) winplat::Ui().AnswerMessageBoxes({c.answer});
    const MachineBefore before;
    std::unique_ptr<RegisterFileAssociationStep> step;
    const Outcome outcome = Caught([&] { step = Associate(); });
    const std::string message = "RegCreateKeyExA() failed: Windows error: 5: Access is denied.";
    std::string expected = c.printedAfter;
    // The placeholder is seven letters long; cases without it, such as the Yes answer, print
    // nothing after the first line.
    if (const size_t at = expected.find("MESSAGE"); at != std::string::npos) expected.replace(at, 7, message);
    // "Other.Files" has only two parts, so the warning shows it as it stands.
    const std::string first = c.earlier ? "Warning: Replacing file association for extension '.hsf' currently "
                                          "associated with Other.Files\n"
                                        : "Registering file association for extension '.hsf'\n";
    EXPECT_EQ(outcome.printed, first + expected);
    EXPECT_EQ(outcome.exit, c.exit);
    if (c.interactive) {
      // The flags 0x34 are MB_YESNO with MB_ICONEXCLAMATION; the Yes answer goes on with nothing
      // printed, the No answer ends with exit code 112.
      EXPECT_THAT(winplat::Transcript().Texts("MessageBox"),
                  ElementsAre("Registering File Association Failed | Warning: registering file associaton for "
                              "extension '.hsf' failed.\nReason: " +
                              message + ".\nDo you want to continue with the installation anyway? | 0x00000034"));
    }
    // Passed over, only the extension's option was recorded; the rollback undoes it.
    if (step) {
      EXPECT_EQ(UninstallParam(), " \"-delRegKey=" + kExtensionKey + "\"");
    }
    // The snapshot is taken after DenyProgIdKey, so an empty diff means every case, the ones that
    // carry on included, leaves only what existed before the step.
    step.reset();
    EXPECT_THAT(before.Diff(), IsEmpty());
  }
}

// Interactive mode, with the fault set only after construction, makes the rollback's rewrite of
// "Other.Files" fail; the failure is printed and shown in a box whose flags 0x10 are MB_OK with
// MB_ICONERROR.
TEST(RegisterFileAssociation, AFailedRestoreIsReported) {
  FreshMachine machine;
  SetOptions("C:\\T", true);
  winplat::Registry().SetString(kExtensionKey, "", "Other.Files");
  auto step = Associate();
  winplat::Faults().Add("RegSetValueExA", ERROR_ACCESS_DENIED);
  const Outcome outcome = Caught([&] { step.reset(); });
  const std::string message = "RegSetValueExA() failed: Windows error: 5: Access is denied.";
  EXPECT_EQ(outcome.printed,
            "Rollback: removing previously created file association for extension .hsf\nRestoring "
            "file association failed: " +
                message + "\n");
  EXPECT_THAT(winplat::Transcript().Texts("MessageBox"),
              ElementsAre("Restoring File Association Failed | Unable to restore file association for extenstion "
                          "'.hsf'.\nReason: " +
                          message + " | 0x00000010"));
}

const std::string kServer = "C:\\T\\Halvern.exe";

TEST(RegisterService, RegisteredAndUnregistered) {
  FreshMachine machine;
  SetOptions("C:\\T");
  winplat::Programs().UseDefaults();
  const MachineBefore before;
  std::unique_ptr<RegisterServiceStep> step;
  EXPECT_EQ(Caught([&] { step = std::make_unique<RegisterServiceStep>(kServer); }).printed,
            "Registering service " + kServer + "\n");
  EXPECT_THAT(winplat::testing::Services(), ElementsAre(kServer));
  EXPECT_EQ(UninstallParam(), " \"-unregSvc=" + kServer + "\"");
  EXPECT_EQ(Caught([&] { step.reset(); }).printed,
            "Rollback: unregistering previously registered service " + kServer + "\n");
  EXPECT_THAT(winplat::testing::Services(), IsEmpty());
  EXPECT_THAT(before.Diff(), IsEmpty());
}

// Setting the server's "service" result to 1 makes registration end with code 1, printed in hex as
// the message; a refusal without force ends with exit code 110.
TEST(RegisterService, FailurePolicy) {
  const std::string message = "Error code 0x00000001 received";
  struct Case {
    bool interactive, force;
    int answer;
    std::string printed;  // after the first line
    std::optional<int> exit;
  } cases[] = {
      {false, false, 0, "Service " + kServer + "' registration failed: " + message + ", aborting\n", 110},
      {false, true, 0, "Warning: service " + kServer + "' registration failed: " + message + "\n", std::nullopt},
      {true, false, IDYES, "", std::nullopt},
      {true, false, IDNO, "Installation canceled by user (service registration failed)\n", 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    FreshMachine machine;
    SetOptions("C:\\T", c.interactive, c.force);
    winplat::Programs().UseDefaults();
    winplat::Programs().Set("server", "service", "1");
    if (c.answer) winplat::Ui().AnswerMessageBoxes({c.answer});
    const MachineBefore before;
    std::unique_ptr<RegisterServiceStep> step;
    const Outcome outcome = Caught([&] { step = std::make_unique<RegisterServiceStep>(kServer); });
    EXPECT_EQ(outcome.printed, "Registering service " + kServer + "\n" + c.printed);
    EXPECT_EQ(outcome.exit, c.exit);
    // A failed registration records no -unregSvc option, and its rollback prints nothing.
    EXPECT_EQ(UninstallParam(), "");
    if (c.interactive) {
      EXPECT_THAT(
          winplat::Transcript().Texts("MessageBox"),
          ElementsAre("Service Registration Failed | Warning: service '" + kServer + "' registration failed.\n" +
                      message + "\nDo you want to continue with the installation anyway?\n | 0x00000034"));
    }
    EXPECT_EQ(Caught([&] { step.reset(); }).printed, "");
    EXPECT_THAT(before.Diff(), IsEmpty());
  }
}

// The first half has no program at the path, so with force on, the CreateProcess failure becomes a
// warning; the second half has unregistration end with code 7, which the rollback prints and shows
// with flags 0x10.
TEST(RegisterService, ProgramsThatCannotStartOrUnregister) {
  FreshMachine machine;
  SetOptions("C:\\T", false, true);
  const Outcome outcome = Caught([&] { RegisterServiceStep step("C:\\T\\missing.exe"); });
  EXPECT_THAT(outcome.printed,
              HasSubstr("Warning: service C:\\T\\missing.exe' registration failed: CreateProcess() failed: "));

  SetOptions("C:\\T", true);
  winplat::Programs().UseDefaults();
  winplat::Programs().Set("server", "unregserver", "7");
  auto step = std::make_unique<RegisterServiceStep>(kServer);
  EXPECT_EQ(Caught([&] { step.reset(); }).printed,
            "Rollback: unregistering previously registered service " + kServer +
                "\nUnregistering service failed: Error code 0x00000007 received\n");
  EXPECT_THAT(winplat::Transcript().Texts("MessageBox"),
              ElementsAre("Unregistering Service Failed | Unable to unregister previously registered service '" +
                          kServer + "'.\nError code 0x00000007 received.\n | 0x00000010"));
}

// The short "HKLM\" prefix is five characters, which EntryValues strips to get the hive-relative
// path.
const std::string kUninstallKey = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The entry's values in order, as "name=text".
std::vector<std::string> EntryValues(const std::string& site) {
  std::vector<std::string> values;
  // A missing entry yields an empty list, which lets VisibleOnlyWhenWhole check entries that were
  // never made.
  const auto listing = winplat::hive::List("HKLM", kUninstallKey.substr(5) + "\\" + site);
  if (!listing) return values;
  for (const winplat::HiveValue& value : listing->values) {
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ));
    // Every value must be REG_SZ; dropping the last byte removes its terminating zero.
    values.push_back(value.name + "=" + std::string(value.data.begin(), value.data.end() - 1));
  }
  return values;
}

// Values come in a fixed order with DisplayName last; a site name with a space is quoted in
// UninstallString, and the entry's own -delRegKey option is appended after the options already
// recorded.
TEST(RegisterUninstaller, ValuesInOrder) {
  for (const std::string site : {"Halvern", "Halvern-my lab"}) {
    SCOPED_TRACE(site);
    FreshMachine machine;
    SetOptions("C:\\T");
    // Options recorded by earlier steps, as code page 1252 text, which the step's UninstallParam
    // value carries ahead of its own.
    InstallOptions::Global().m_uninstallParam = CodePageText(" \"-delDir=C:\\T\"", kTextAll, 1252);
    const MachineBefore before;
    std::unique_ptr<RegisterUninstallerStep> step;
    EXPECT_EQ(Caught([&] {
                step =
                    std::make_unique<RegisterUninstallerStep>(site, "Quarvel " + site + " 4.28 (remove only)", "4.28");
              }).printed,
              "Registering uninstaller\n");
    const std::string quoted = site == "Halvern" ? site : "\"" + site + "\"";
    const std::string option =
        " \"-delRegKey=HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + site + "\"";
    EXPECT_THAT(EntryValues(site),
                ElementsAre("DisplayIcon=C:\\T\\uninst.exe", "UninstallString=\"C:\\T\\uninst.exe\" " + quoted + " ",
                            "UninstallParam= \"-delDir=C:\\T\"" + option, "InstallDir=C:\\T", "Version=4.28",
                            "DisplayName=Quarvel " + site + " 4.28 (remove only)"));
    EXPECT_EQ(Caught([&] { step.reset(); }).printed, "Rollback: unregistering uninstaller\n");
    EXPECT_THAT(before.Diff(), IsEmpty());
  }
}

// The fault refuses only the write of the named value; without force each failure ends with exit
// code 113 and a rollback, while with force the DisplayName failure is only a warning.
TEST(RegisterUninstaller, FailurePolicy) {
  const std::string message = GetWindowsErrorTextA(ERROR_ACCESS_DENIED).Str();
  struct Case {
    const char* failing;  // the value whose write fails
    bool force;
    std::string printed;
    std::optional<int> exit;
  } cases[] = {
      // The key is made before its first value is refused: the step removes it.
      {"DisplayIcon", false,
       "Registering uninstaller\nUninstaller registration failed: MESSAGE, aborting\nRollback: unregistering "
       "uninstaller\n",
       113},
      {"UninstallParam", false,
       "Registering uninstaller\nUninstaller registration failed: MESSAGE, aborting\nRollback: unregistering "
       "uninstaller\n",
       113},
      {"DisplayName", true, "Registering uninstaller\nWarning: uninstaller registration failed: MESSAGE\n",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    FreshMachine machine;
    SetOptions("C:\\T", false, c.force);
    const MachineBefore before;
    winplat::Faults().Add("RegSetValueExA", ERROR_ACCESS_DENIED, 0, c.failing);
    std::unique_ptr<RegisterUninstallerStep> step;
    const Outcome outcome = Caught([&] {
      step = std::make_unique<RegisterUninstallerStep>("Halvern", "Quarvel Halvern 4.28 (remove only)", "4.28");
    });
    std::string expected = c.printed;
    expected.replace(expected.find("MESSAGE"), 7, message);
    EXPECT_EQ(outcome.printed, expected);
    EXPECT_EQ(outcome.exit, c.exit);
    // Faults are cleared before the reset so the rollback's own registry calls are not refused.
    winplat::Faults().Clear();
    step.reset();
    EXPECT_THAT(before.Diff(), IsEmpty());
  }
}

// A run that stops between two values (killed, or with -noRollback) leaves no entry
// that the list of programs shows: the DisplayName comes after every other value.
TEST(RegisterUninstaller, VisibleOnlyWhenWhole) {
  // The fourth option turns rollback off, so values written before the failing one remain; since
  // DisplayName is written after all of them, no partial entry carries it.
  for (const char* failing : {"DisplayIcon", "UninstallString", "UninstallParam", "InstallDir", "Version"}) {
    SCOPED_TRACE(failing);
    FreshMachine machine;
    SetOptions("C:\\T", false, false, true);
    winplat::Faults().Add("RegSetValueExA", ERROR_ACCESS_DENIED, 0, failing);
    EXPECT_EQ(Caught([] { RegisterUninstallerStep("Halvern", "Quarvel Halvern 4.28 (remove only)", "4.28"); }).exit,
              113);
    winplat::Faults().Clear();
    for (const std::string& value : EntryValues("Halvern")) EXPECT_FALSE(value.starts_with("DisplayName=")) << value;
  }
}

}  // namespace

}  // namespace registration_steps_test
