// The install folder's own access list, the refusal of volumes without lists, and what
// an existing folder keeps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "installer/install_dir_security.h"
#include "installer/install_options.h"
#include "installer/tests/step_support.h"
#include "testing/child_case.h"
#include "win/win.h"
#include "winplat/file_system.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace install_dir_security_test {

namespace {

using winplat::Ace;
using winplat::SidFromText;
using winplat::testing::FreshMachine;
using winplat::testing::Security;

// Both flags, so each entry passes on to the files and the subfolders created inside the folder.
constexpr BYTE kInherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

// The list the installer gives the folder, with the third trustee given.
std::vector<Ace> InstallerList(const char* others) {
  // The entries are compared as a vector, so the installer must write them in this order: System,
  // Administrators, then the given trustee.
  return {{ACCESS_ALLOWED_ACE_TYPE, kInherit, FILE_ALL_ACCESS, SidFromText("S-1-5-18")},
          {ACCESS_ALLOWED_ACE_TYPE, kInherit, FILE_ALL_ACCESS, SidFromText("S-1-5-32-544")},
          {ACCESS_ALLOWED_ACE_TYPE, kInherit, GENERIC_READ | GENERIC_EXECUTE, SidFromText(others)}};
}

// Sets the global options the way a command line would. The folder is converted with CodePageText
// for the process's ANSI code page (GetACP).
void SetOptions(const std::string& folder, bool interactive, bool force) {
  InstallOptions& options = InstallOptions::Global();
  // Reset first, so no option from an earlier test carries over.
  options.Reset();
  options.m_installDir = CodePageText(folder, 0, kTextAll, GetACP());
  options.m_interactive = interactive;
  options.m_force = force;
}

// Secures the folder and keeps (commits) it; what was printed and how it ended.
steptest::Outcome Secure(const std::string& folder, bool interactive = false, bool force = false) {
  SetOptions(folder, interactive, force);
  // Caught runs the lambda and returns what it printed. exit stays nullopt when the lambda returns
  // normally and holds the code when the run ends with one, such as 108.
  steptest::Outcome printed = steptest::Caught([] {
    InstallDirSecurity security;
    // The volume is checked before anything is made, which is why a refused FAT volume leaves no
    // folder behind.
    security.CheckVolumeSupportsAcls();
    security.SecureInstallDirectory();
    // Without Commit, destroying the object undoes what it did, as RolledBackUnlessCommitted
    // shows.
    security.Commit();
  });
  InstallOptions::Global().Reset();
  return printed;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(InstallDirSecurity, NewFolderGetsItsOwnProtectedList) {
  FreshMachine machine;
  const steptest::Outcome printed = Secure("C:\\Program Files\\Quarvel Halvern");
  EXPECT_EQ(printed.exit, std::nullopt);
  // A successful run prints nothing with "Securing" in it, since that word opens only the failure
  // messages.
  EXPECT_THAT(printed.printed, ::testing::Not(::testing::HasSubstr("Securing")));
  const winplat::KeySecurity security = Security("C:\\Program Files\\Quarvel Halvern");
  EXPECT_TRUE(security.control & SE_DACL_PROTECTED);
  EXPECT_EQ(security.dacl, InstallerList("S-1-5-11"));
}

// The OS version is read once per process: NT 4.0 runs in a process of its own.
CHILD_TEST(InstallDirSecurityNt4, EveryoneReads) {
  FreshMachine machine("nt4-sp6-admin");
  EXPECT_EQ(Secure("C:\\Halvern").exit, std::nullopt);
  EXPECT_EQ(Security("C:\\Halvern").dacl, InstallerList("S-1-1-0"));
}

TEST(InstallDirSecurity, OnWindowsNt4EveryoneReads) {
  // Runs the child test in a process of its own under the NT 4.0 profile; 0 means it passed.
  EXPECT_EQ(qtest::RunChild("InstallDirSecurityNt4.EveryoneReads", "nt4-sp6-admin"), 0);
}

// Without Commit, leaving the scope removes both folders that SecureInstallDirectory created:
// C:\New\Halvern and its new parent C:\New.
TEST(InstallDirSecurity, RolledBackUnlessCommitted) {
  FreshMachine machine;
  SetOptions("C:\\New\\Halvern", false, false);
  steptest::Caught([] {
    InstallDirSecurity security;
    security.SecureInstallDirectory();
    // Checked inside the lambda, while the object still lives, to show the folder did exist before
    // the rollback.
    EXPECT_TRUE(Exists("C:\\New\\Halvern"));
  });
  EXPECT_FALSE(Exists("C:\\New\\Halvern"));
  EXPECT_FALSE(Exists("C:\\New"));
  InstallOptions::Global().Reset();
}

// An existing folder keeps its list only when the list is protected and gives users neither write
// access nor the right to change the list; a deny entry does not stop it from being kept. Any
// other existing list is replaced by the installer's own.
TEST(InstallDirSecurity, ExistingFoldersKeepOnlyAProtectedReadOnlyList) {
  const Ace usersWrite{ACCESS_ALLOWED_ACE_TYPE, kInherit, FILE_WRITE_DATA, SidFromText("S-1-5-32-545")};
  const Ace usersRead{ACCESS_ALLOWED_ACE_TYPE, kInherit, 0x001200A9, SidFromText("S-1-5-32-545")};
  const Ace adminsAll{ACCESS_ALLOWED_ACE_TYPE, kInherit, FILE_ALL_ACCESS, SidFromText("S-1-5-32-544")};
  const Ace userDenied{ACCESS_DENIED_ACE_TYPE, 0, GENERIC_ALL, SidFromText("S-1-5-32-545")};
  struct Case {
    const char* name;
    WORD control;
    std::vector<Ace> dacl;
    bool kept;
  } cases[] = {
      {"protected, others read",
       SE_DACL_PRESENT | SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED,
       {adminsAll, usersRead},
       true},
      {"protected, a deny entry", SE_DACL_PRESENT | SE_DACL_PROTECTED, {adminsAll, userDenied}, true},
      {"protected, users write",
       SE_DACL_PRESENT | SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED,
       {adminsAll, usersWrite},
       false},
      {"explicit entries, not protected", SE_DACL_PRESENT | SE_DACL_AUTO_INHERITED, {adminsAll, usersRead}, false},
      {"protected, users may change the list",
       SE_DACL_PRESENT | SE_DACL_PROTECTED,
       {adminsAll, {ACCESS_ALLOWED_ACE_TYPE, 0, WRITE_DAC, SidFromText("S-1-5-32-545")}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshMachine machine;
    // The folder is made first and its list stored directly, so Secure finds a folder that already
    // exists with that list.
    ASSERT_TRUE(CreateDirectoryA("C:\\Halvern", nullptr));
    winplat::KeySecurity before;
    before.control = c.control;
    before.dacl = c.dacl;
    winplat::StoreFileSecurity(u"C:\\Halvern", before);
    EXPECT_EQ(Secure("C:\\Halvern").exit, std::nullopt);
    const winplat::KeySecurity after = Security("C:\\Halvern");
    if (c.kept) {
      // Kept means identical, control bits included, such as SE_DACL_AUTO_INHERITED.
      EXPECT_EQ(after, before);
    } else {
      EXPECT_TRUE(after.control & SE_DACL_PROTECTED);
      EXPECT_EQ(after.dacl, InstallerList("S-1-5-11"));
    }
  }
}

// On D:, which gets the access-list-not-supported message, a run without -force aborts with 108
// and makes no folder. With -force it warns and goes on. Interactive runs ask: yes goes on, no
// cancels with 108 and leaves no folder. A refused SetNamedSecurityInfoA on C: aborts with 108,
// and the folder stays because it existed before.
TEST(InstallDirSecurity, FailuresAbortWarnOrAsk) {
  const std::string fat =
      "Securing intallation directory failed: Access control is not supported by the underlaying "
      "file system.";
  const std::string denied =
      "Securing intallation directory failed: SetNamedSecurityInfoA() failed: Windows error 5: "
      "Access is denied.";
  struct Case {
    const char* folder;
    bool denySet;
    bool interactive;
    bool force;
    int answer;
    std::string printed;
    std::optional<int> exit;
    bool folderMade;
  } cases[] = {
      {"D:\\Halvern", false, false, false, 0, fat + " (use /Force flag to override); aborting\n", 108, false},
      {"D:\\Halvern", false, false, true, 0, "Warning: " + fat + "\n", std::nullopt, true},
      {"D:\\Halvern", false, true, false, IDYES, "Warning: " + fat + "\n", std::nullopt, true},
      {"D:\\Halvern", false, true, false, IDNO,
       "Warning: " + fat + "\nInstallation canceled by user (securing installation directory failure)\n", 108, false},
      {"C:\\Halvern", true, false, false, 0, denied + " (use /Force flag to override); aborting\n", 108, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + (c.force ? " -force" : "") + (c.interactive ? " interactive" : ""));
    FreshMachine machine("xp-admin+with-fat-d");
    // This sets up a folder that users may fully use, so its list has to be replaced, and then
    // makes SetNamedSecurityInfoA fail with access denied.
    if (c.denySet) {
      // A folder there already, which users may write to: its list must be replaced.
      ASSERT_TRUE(CreateDirectoryA(c.folder, nullptr));
      winplat::KeySecurity open;
      open.control = SE_DACL_PRESENT | SE_DACL_PROTECTED;
      open.dacl = {{ACCESS_ALLOWED_ACE_TYPE, kInherit, GENERIC_ALL, SidFromText("S-1-5-32-545")}};
      winplat::StoreFileSecurity(u"C:\\Halvern", open);
      winplat::Faults().Add("SetNamedSecurityInfoA", ERROR_ACCESS_DENIED);
    }
    // Answers are queued only where a case gives one; 0 means no message box answer is queued.
    if (c.answer) winplat::Ui().AnswerMessageBoxes({c.answer});
    const steptest::Outcome printed = Secure(c.folder, c.interactive, c.force);
    EXPECT_EQ(printed.printed, c.printed);
    EXPECT_EQ(printed.exit, c.exit);
    EXPECT_EQ(Exists(c.folder), c.folderMade);
    // An interactive run shows exactly one box. Its transcript line holds the title, the failure
    // text with the question appended, and its style flags.
    if (c.interactive) {
      EXPECT_THAT(winplat::Transcript().Texts("MessageBox"),
                  ::testing::ElementsAre("Securing installation directory failure | " + fat +
                                         "\nDo you want to continue with the installation anyway? | 0x00000134"));
    }
  }
}

}  // namespace

}  // namespace install_dir_security_test
