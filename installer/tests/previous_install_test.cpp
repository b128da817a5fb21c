// Removal of an earlier installation: which uninstaller runs, from where, and how each
// verdict is reported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "config/store/instance_names.h"
#include "installer/install_options.h"
#include "installer/previous_install.h"
#include "installer/tests/step_support.h"
#include "win/win.h"
#include "winplat/programs.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace previous_install_test {

namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;
using winplat::testing::FreshMachine;

// The uninstall entry of the site that SetInstanceName names below; Machine writes its Version and
// UninstallString values here.
const char kEntry[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Halvern";
// The registered command line, a quoted path and a trailing blank; tests escape its backslashes
// and quotes to use it as the start of a regex.
const char kRegistered[] = "\"C:\\Program Files\\Quarvel Halvern\\uninst.exe\" Halvern ";
// The first line printed when the entry's Version is 4.28.
const char kFirstLine[] = "Uninstalling the existing Halvern 4.28 installation\n";
// Appended to every command started: two eight-digit upper-case hex values, after -result= and
// after -done=, matched whatever their values.
const std::string kHandshake = " -unat -result=[0-9A-F]{8} -done=[0-9A-F]{8}";

// A machine with the uninstaller stand-ins, the site "Halvern" being installed and its
// earlier entry (a value left empty is not written).
struct Machine {
  // By default the entry carries the registered line; NothingToRemove passes an empty version or
  // uninstall string so that value is never written.
  explicit Machine(const std::string& version, const std::string& uninstallString = kRegistered) {
    winplat::Programs().UseDefaults();
    SetInstanceName(CodePageText("Halvern", kTextAll, GetACP()));
    winplat::Registry().CreateKey(kEntry);
    if (!version.empty()) winplat::Registry().SetString(kEntry, "Version", version);
    if (!uninstallString.empty()) winplat::Registry().SetString(kEntry, "UninstallString", uninstallString);
  }
  // As a member, the fresh machine is built before the constructor body runs, so the registry
  // writes above land on it, and it goes away with Machine.
  FreshMachine machine;
};

// Sets the global interactive and force options for one call, runs UninstallPreviousInstallation
// under steptest::Caught to collect what it prints and any exit code, then resets the options so
// later tests see defaults. The default installation is the site named by the current instance
// name.
steptest::Outcome Uninstall(bool interactive, bool force,
                            const EarlierInstallation& earlier = SiteInstallation(GetInstanceName().Str())) {
  InstallOptions& options = InstallOptions::Global();
  options.Reset();
  options.m_interactive = interactive;
  options.m_force = force;
  steptest::Outcome printed = steptest::Caught([&] { UninstallPreviousInstallation(earlier); });
  options.Reset();
  return printed;
}

// The command lines started on the machine, read from the transcript's Program entries in the
// order they ran.
std::vector<std::string> Started() { return winplat::Transcript().Texts("Program"); }

TEST(PreviousInstall, VerdictsUnattended) {
  const std::string partly = "Uninstaller failed with error code 13: Uninstallation failed partally or completely";
  const std::string abort = " (use /Force flag to override uninstallation failure); aborting\n";
  struct Case {
    const char* result;  // the uninstaller's verdict
    bool force;
    std::string after;  // printed after the first line and the run's two empty lines
    // The SilentExit code expected, or none when the call returns normally.
    std::optional<int> exit;
  } cases[] = {
      {"0", false, "", std::nullopt},
      {"13", false, partly + abort, 107},
      {"13", true, "Warning: " + partly + "\n", std::nullopt},
      {"12", false, "Uninstaller failed with error code 12: Loading uninstallation information failed" + abort, 107},
      {"5", false, "Uninstaller failed with error code 5" + abort, 107},
  };
  // Verdict 0 prints nothing after the blank lines. Verdicts 13 and 12 add a description, while 5
  // shows only its code. Without force each non-zero verdict ends with exit 107. With force, 13 is
  // only a warning and the call returns.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.result) + (c.force ? " -force" : ""));
    Machine machine("4.28");
    winplat::Programs().Set("uninstaller", "result", c.result);
    // Unattended, so no failure is ever put to the user as a question.
    const steptest::Outcome printed = Uninstall(false, c.force);
    EXPECT_EQ(printed.printed, kFirstLine + std::string("\n\n") + c.after);
    EXPECT_EQ(printed.exit, c.exit);
    // The registered line with its trailing blank, then the handshake's options.
    EXPECT_THAT(Started(), ElementsAre(MatchesRegex(std::regex_replace(kRegistered, std::regex(R"([\\"])"), R"(\$&)") +
                                                    kHandshake)));
  }
}

// Without a Version, or without an UninstallString, nothing is printed, nothing exits and no
// program starts.
TEST(PreviousInstall, NothingToRemove) {
  for (const auto& [version, uninstallString] :
       std::vector<std::pair<std::string, std::string>>{{"", kRegistered}, {"4.28", ""}}) {
    Machine machine(version, uninstallString);
    const steptest::Outcome printed = Uninstall(false, false);
    EXPECT_EQ(printed.printed, "");
    EXPECT_EQ(printed.exit, std::nullopt);
    EXPECT_THAT(Started(), ::testing::IsEmpty());
  }
}

// An uninstall string naming a program the machine lacks: the start fails with Windows error 2,
// and without force the call exits 107.
TEST(PreviousInstall, AnUninstallerThatCannotStart) {
  Machine machine("4.28", "\"C:\\WINDOWS\\remover.exe\" Halvern ");
  const steptest::Outcome printed = Uninstall(false, false);
  // The error text's own full stop goes before the rest is added.
  EXPECT_EQ(printed.printed,
            std::string(kFirstLine) + "\n" + "Launching uninstaller failed: CreateProcess() failed: Windows error 2: " +
                "The system cannot find the file specified (use /Force flag to override uninstallation "
                "failure); aborting\n");
  EXPECT_EQ(printed.exit, 107);
}

// Interactive runs ask about verdict 13 in a message box. The warning is printed for both answers;
// IDNO also prints the cancel line and exits 107, IDYES returns.
TEST(PreviousInstall, InteractiveAsks) {
  for (int answer : {IDYES, IDNO}) {
    Machine machine("4.28");
    winplat::Programs().Set("uninstaller", "result", "13");
    // Queues the answer the next message box receives.
    winplat::Ui().AnswerMessageBoxes({answer});
    const steptest::Outcome printed = Uninstall(true, false);
    const std::string partly = "Uninstaller failed with error code 13: Uninstallation failed partally or completely";
    EXPECT_EQ(printed.printed, kFirstLine + std::string("\n\nWarning: ") + partly + "\n" +
                                   (answer == IDNO ? "Installation canceled by user (uninstallation failure)\n" : ""));
    EXPECT_EQ(printed.exit, answer == IDNO ? std::optional<int>(107) : std::nullopt);
    // The transcript records the box as title, text and flags separated by bars; the text adds a
    // full stop and a question to the failure text.
    EXPECT_THAT(winplat::Transcript().Texts("MessageBox"),
                ElementsAre("Uninstallation failure | " + partly +
                            ".\nDo you want to continue with the installation anyway? | 0x00000134"));
  }
}

// The pending deletions, in order, as the value lists them.
std::vector<std::string> PendingDeletions() {
  auto value = winplat::Registry().GetValue("HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                                            "PendingFileRenameOperations");
  std::vector<std::string> paths;
  if (!value) return paths;
  std::string bytes(value->data.begin(), value->data.end());
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = bytes.find('\0', at);
    const std::string source = bytes.substr(at, end - at);
    at = end + 1;
    const size_t targetEnd = bytes.find('\0', at);
    if (source.empty()) break;
    paths.push_back(source);
    at = targetEnd + 1;
  }
  return paths;
}

// Entries of versions 4.06 and 10.0 run a copy of the uninstaller from a new uninst- folder under
// the temp path, given the site name in quotes. Both the copy and its folder are then scheduled
// for deletion at restart.
TEST(PreviousInstall, OldVersionsRunACopyFromAPrivateFolder) {
  char temp[MAX_PATH];
  struct Case {
    const char* version;
    bool firstWriteFails;
    const char* name;  // the copy's name pattern
  } cases[] = {
      {"4.06", false, R"(uninst\.exe)"}, {"10.0", false, R"(uninst\.exe)"}, {"4.06", true, R"(uninst\d{4}\.exe)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + (c.firstWriteFails ? ", first write fails" : ""));
    Machine machine(c.version);
    // GetTempPathA returns the folder with a trailing backslash, which the pattern below joins
    // directly to uninst-.
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    winplat::Programs().Set("uninstaller", "result", "0");
    if (c.firstWriteFails) winplat::Faults().Add("CreateFileA", ERROR_SHARING_VIOLATION, 1, "\\uninst.exe");
    const steptest::Outcome printed = Uninstall(false, false);
    EXPECT_EQ(printed.printed, std::string("Uninstalling the existing Halvern ") + c.version + " installation\n\n\n");
    EXPECT_EQ(printed.exit, std::nullopt);

    const std::vector<std::string> started = Started();
    ASSERT_EQ(started.size(), 1u);
    std::smatch match;
    const std::string folderPattern =
        std::regex_replace(std::string(temp), std::regex(R"([\\.])"), R"(\$&)") + "uninst-[0-9A-F]{8}";
    // Group 1 captures the copy's full path and group 2 its folder.
    ASSERT_TRUE(std::regex_match(
        started[0], match, std::regex("\"((" + folderPattern + ")\\\\" + c.name + ")\" \"Halvern\"" + kHandshake)))
        << started[0];
    const std::string copy = match[1], folder = match[2];
    // The copy still exists after the run; only the restart removes it.
    EXPECT_NE(GetFileAttributesA(copy.c_str()), INVALID_FILE_ATTRIBUTES);
    // The folder is SYSTEM's and the administrators' alone.
    const winplat::KeySecurity security = winplat::testing::Security(folder);
    // SE_DACL_PROTECTED means the folder takes no inherited entries from the temp folder; S-1-5-18
    // is LocalSystem and S-1-5-32-544 the built-in Administrators, the latter with full file
    // access.
    EXPECT_TRUE(security.control & SE_DACL_PROTECTED);
    ASSERT_EQ(security.dacl.size(), 2u);
    EXPECT_EQ(security.dacl[0].sid, winplat::SidFromText("S-1-5-18"));
    EXPECT_EQ(security.dacl[1].sid, winplat::SidFromText("S-1-5-32-544"));
    EXPECT_EQ(security.dacl[1].mask, static_cast<DWORD>(FILE_ALL_ACCESS));
    // File, then folder, go at the next restart.
    EXPECT_THAT(PendingDeletions(), ElementsAre("\\??\\" + copy, "\\??\\" + folder));
    // The restart carries out the pending deletions, so the folder is gone afterwards.
    machine.machine.Reboot();
    EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

// The client's entry: its own key and resource, the copy given the bare product word.
TEST(PreviousInstall, OtherProducts) {
  // A second product's entry beside the site's own; its registered line has no trailing blank,
  // unlike kRegistered.
  const char clientEntry[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trevalane";
  const std::string registered = "\"C:\\Program Files\\Quarvel Trevalane\\uninst.exe\" Trevalane";
  struct Case {
    const char* version;
    int resource;
    std::string started;  // the pattern of the line run, before the handshake
    std::string after;    // printed after the first line
  } cases[] = {
      {"4.07", 149, std::regex_replace(registered, std::regex(R"([\\"])"), R"(\$&)"), "\n\n"},
      {"4.1", 149, std::regex_replace(registered, std::regex(R"([\\"])"), R"(\$&)"), "\n\n"},
      {"4.06", 149, R"("[^"]*\\uninst-[0-9A-F]{8}\\uninst\.exe" Trevalane)", "\n\n"},
      // A resource the program lacks: nothing runs, whatever the server's has.
      {"4.06", 148, "", "Warning: Copying uninstaller to temporary path failed: FindResourceA() failed: "},
  };
  // Versions 4.07 and 4.1 run the registered line; 4.06 runs a copy from a private folder, given
  // the bare product word.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " resource " + std::to_string(c.resource));
    Machine machine("4.28");  // the server's site, left alone
    winplat::Registry().CreateKey(clientEntry);
    winplat::Registry().SetString(clientEntry, "Version", c.version);
    winplat::Registry().SetString(clientEntry, "UninstallString", registered);
    winplat::Programs().Set("uninstaller", "result", "0");
    // Built from the product name, its uninstall key path, a resource number and the bare word the
    // copy is given.
    const EarlierInstallation client{"Trevalane", SiteUninstallKeyPath("Trevalane"), c.resource, "Trevalane"};
    // Forced, so a failed copy only prints a warning and the call returns without exit.
    const steptest::Outcome printed = Uninstall(false, true, client);
    const std::string first = std::string("Uninstalling the existing Trevalane ") + c.version + " installation\n";
    // Only the start is compared, since the warning continues with the system's error text.
    EXPECT_EQ(printed.printed.substr(0, first.size() + c.after.size()), first + c.after);
    EXPECT_EQ(printed.exit, std::nullopt);
    // An empty pattern means no program may start.
    if (c.started.empty()) {
      EXPECT_THAT(Started(), ::testing::IsEmpty());
    } else {
      EXPECT_THAT(Started(), ElementsAre(MatchesRegex(c.started + kHandshake)));
    }
  }
}

// Every attempt to write the copy is denied, as the pattern matches any name starting with uninst
// in the path.
TEST(PreviousInstall, NoCopyCanBeWritten) {
  Machine machine("4.06");
  winplat::Faults().Add("CreateFileA", ERROR_ACCESS_DENIED, 0, "\\uninst");
  // Forced, so the denied write becomes a warning and the call returns.
  const steptest::Outcome printed = Uninstall(false, true);
  EXPECT_THAT(printed.printed, MatchesRegex("Uninstalling the existing Halvern 4.06 installation\n"
                                            "Warning: Copying uninstaller to temporary path failed: CreateFileA\\(\\) "
                                            "failed: Windows error: 5: Access is denied\n"));
  EXPECT_THAT(Started(), ::testing::IsEmpty());
  // Eleven names were tried; the empty private folder is gone.
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
  WIN32_FIND_DATAA data;
  // No uninst-* entry may remain in the temp path, so the folder made for the copy was removed
  // after every name failed.
  HANDLE find = FindFirstFileA((std::string(temp) + "uninst-*").c_str(), &data);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE);
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

}  // namespace

}  // namespace previous_install_test
