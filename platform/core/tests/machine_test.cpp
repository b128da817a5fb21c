/*
 * Tests making and checking a machine root: its default profile and folders, code page changes
 * written to machine.ini, removal of the root afterwards, and concurrent or cut-short making. Many
 * cases damage machine.ini, then run a child through RunChild and expect it to exit with the low
 * byte of an error code. The same damage must also be reported by CheckProfile in this process
 * once ResetInProcessState has dropped the cached profile. Each case puts the good text back
 * before the next one. Further tests cover per-thread last error, the transcript, fault rules, and
 * an unwritable root.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "testing/child_case.h"
#include "testing/process.h"
#include "testing/sample_data.h"
#include "testing/temp_dir.h"
#include "testing/thrown.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace machine_test {

namespace {

using winplat::testing::FreshMachine;

TEST(Machine, FreshMachineHasProfileAndFolders) {
  FreshMachine machine;
  EXPECT_EQ(winplat::RootPath(), machine.Root());
  EXPECT_TRUE(std::filesystem::is_regular_file(machine.Root() + "/machine.ini"));
  EXPECT_TRUE(std::filesystem::is_directory(machine.Root() + "/drive_c/WINDOWS/system32"));
  // The default FreshMachine profile is xp-admin, with ANSI 1252, OEM 437 and a UTF-8 console.
  EXPECT_EQ(winplat::ProfileValue("machine", "profile"), "xp-admin");
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 437u);
  EXPECT_EQ(GetConsoleCP(), 65001u);
}

TEST(Machine, CodePagesCanBeChanged) {
  FreshMachine machine;
  machine.SetCodePages(932);
  EXPECT_EQ(GetACP(), 932u);
  // The change is in machine.ini, so child processes see it too.
  std::ifstream in(machine.Root() + "/machine.ini");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("ansi=932"), std::string::npos);
}

TEST(Machine, RootIsRemovedAfterwards) {
  std::string root;
  {
    FreshMachine machine;
    root = machine.Root();
  }
  EXPECT_FALSE(std::filesystem::exists(root));
}

// Makers of one root at once take turns: the first makes it, the others find a machine
// there and are refused.
TEST(Machine, ConcurrentCreationOfOneRoot) {
  FreshMachine machine;
  // A sibling of the machine's root, so none of the eight makers finds a machine already there at
  // the start.
  std::string root = machine.Root() + "/../shared";
  std::vector<std::thread> makers;
  std::vector<std::string> errors(8);
  for (size_t i = 0; i < errors.size(); ++i)
    makers.emplace_back(
        [&, i] { errors[i] = qtest::Thrown<std::runtime_error>([&] { winplat::CreateMachine(root, "xp-admin"); }); });
  for (auto& t : makers) t.join();
  EXPECT_TRUE(std::filesystem::is_regular_file(root + "/machine.ini"));
  // No machine.unfinished may be left once every maker has finished.
  EXPECT_FALSE(std::filesystem::exists(root + "/machine.unfinished"));
  EXPECT_EQ(std::count(errors.begin(), errors.end(), ""), 1);
  for (const std::string& error : errors) {
    if (!error.empty()) {
      // rfind(prefix, 0) == 0 tests that the message starts with prefix.
      EXPECT_EQ(error.rfind("winplat: " + root + " holds a machine already", 0), 0u) << error;
    }
  }
}

// The folder of the last fallback root: another local user may have made it first.
TEST(Machine, PrivateFolderOfTheFallbackRoot) {
  FreshMachine machine;
  qtest::TempDir dir("private");
  const std::string remedy = "; remove it or set WINPLAT_ROOT";
  auto error = [](const std::string& folder) {
    return qtest::Thrown<std::runtime_error>([&] { winplat::RequirePrivateFolder(folder); });
  };
  struct stat st;
  const std::string made = dir.File("made");
  // A missing folder is made with mode 0700.
  EXPECT_EQ(error(made), "");
  ASSERT_EQ(stat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  chmod(made.c_str(), 0755);  // others may read, not write
  // Mode 0755 is accepted: others may read the folder but not write it.
  EXPECT_EQ(error(made), "");

  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    std::string problem;
  } cases[] = {
      {"open",
       [](const std::string& p) {
         mkdir(p.c_str(), 0700);
         chmod(p.c_str(), 01777);
       },
       " can be written by other users (mode 1777)"},
      {"group",
       [](const std::string& p) {
         mkdir(p.c_str(), 0700);
         // Mode 0770 is refused because the group may write.
         chmod(p.c_str(), 0770);
       },
       " can be written by other users (mode 0770)"},
      {"link", [&](const std::string& p) { ASSERT_EQ(symlink(made.c_str(), p.c_str()), 0); }, " is not a folder"},
      {"file", [](const std::string& p) { qtest::WriteFile(p, "x"); }, " is not a folder"},
  };
  for (const Case& c : cases) {
    const std::string folder = dir.File(c.name);
    c.make(folder);
    // Each refusal names the folder and the problem, then the same remedy.
    EXPECT_EQ(error(folder), "winplat: " + folder + c.problem + remedy) << c.name;
  }
  // Only root can hand a folder to another uid, so this case runs only as root.
  if (geteuid() == 0) {
    const std::string foreign = dir.File("foreign");
    ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(chown(foreign.c_str(), 54321, 54321), 0);
    EXPECT_EQ(error(foreign), "winplat: " + foreign + " belongs to another user (uid 54321)" + remedy);
  }
}

// A process of a machine whose machine.ini cannot be used: it stops at the first call
// that needs the profile, before the token answers.
CHILD_TEST(MachineProfileChild, Run) {
  // Dropping the override makes file permissions apply to this child.
  ASSERT_TRUE(qtest::DropFileAccessOverride());
  winplat::ResetInProcessState();  // machine.ini read again, without the override
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  BYTE buffer[256];
  DWORD size = 0;
  // This call needs the profile, so the child is expected to exit here with the case's code;
  // reaching ADD_FAILURE means it went on.
  GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
  ADD_FAILURE() << "the process went on with code page " << GetACP();
}

TEST(MachineProfile, AProfileThatCannotBeUsedStopsEveryProcess) {
  FreshMachine machine;
  const std::string file = machine.Root() + "/machine.ini";
  const std::string good = qtest::ReadFile(file);
  const size_t identity = good.find("[identity]");
  ASSERT_NE(identity, std::string::npos);
  // The text is cut from "[identity]" through the blank line that ends its section, so
  // "…\n[identity]\nuser=…\n\n[codepages]" becomes "…\n[codepages]".
  const std::string withoutIdentity = good.substr(0, identity) + good.substr(good.find("\n\n", identity) + 2);
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // When `from` is missing, the failure is recorded and the good text comes back unchanged.
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  // The number of the line that holds `at` in `text`.
  const auto lineAt = [](const std::string& text, size_t at) {
    // One plus the number of newlines before `at`, so any position on the first line gives "1".
    return std::to_string(std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(at), '\n') + 1);
  };
  const std::string userLine = lineAt(good, good.find("user=Administrator"));
  // With good holding N newlines this is N + 1. If good ends in a newline, the appended "\n" is
  // that line, "[Identity]" is N + 2, and "user=User" is N + 3, which is endLine + 2.
  const std::string endLine = lineAt(good, good.size());
  struct Case {
    const char* name;
    std::function<void()> damage;
    DWORD code;
    std::string problem;
  } cases[] = {
      {"unreadable (mode 000)", [&] { chmod(file.c_str(), 0); }, ERROR_ACCESS_DENIED, "Permission denied"},
      {"a folder in its place",
       [&] {
         std::remove(file.c_str());
         mkdir(file.c_str(), 0755);
       },
       ERROR_ACCESS_DENIED, "Is a directory"},
      {"empty", [&] { qtest::WriteFile(file, ""); }, ERROR_REGISTRY_CORRUPT, "no [machine] section"},
      {"random bytes", [&] { qtest::WriteFile(file, qtest::RandomBytes(3000, 64)); }, ERROR_REGISTRY_CORRUPT, ""},
      {"a NUL byte after host=",
       [&] { qtest::WriteFile(file, good + "\n[drives]\nhost=" + std::string(1, '\0') + "\n"); },
       ERROR_REGISTRY_CORRUPT, "a control byte"},
      {"an escape byte in a value", [&] { qtest::WriteFile(file, replaced("computer=XP", "computer=\x1bXP")); },
       ERROR_REGISTRY_CORRUPT, "a control byte"},
      {"no identity", [&] { qtest::WriteFile(file, withoutIdentity); }, ERROR_REGISTRY_CORRUPT,
       "no [identity] section"},
      {"a user who is no account", [&] { qtest::WriteFile(file, replaced("user=Administrator", "user=Nobody")); },
       ERROR_REGISTRY_CORRUPT, "[identity] user=Nobody is no account of the machine"},
      {"a key given twice, in another case",
       [&] { qtest::WriteFile(file, replaced("user=Administrator\n", "user=Administrator\n User = User\n")); },
       ERROR_REGISTRY_CORRUPT,
       "line " + std::to_string(std::stoi(userLine) + 1) + ": [identity] User= is given twice (first on line " +
           userLine + ")"},
      {"a key given again where its section is named again",
       [&] { qtest::WriteFile(file, good + "\n[Identity]\nuser=User\n"); }, ERROR_REGISTRY_CORRUPT,
       "line " + std::to_string(std::stoi(endLine) + 2) + ": [Identity] user= is given twice (first on line " +
           userLine + ")"},
      {"a built-in group as the user",
       [&] { qtest::WriteFile(file, replaced("user=Administrator\n", "user=Administrators\n")); },
       ERROR_REGISTRY_CORRUPT, "[identity] user=Administrators is a group, not a user account"},
      {"a built-in group by its domain as the user",
       [&] { qtest::WriteFile(file, replaced("user=Administrator\n", "user=BUILTIN\\Power Users\n")); },
       ERROR_REGISTRY_CORRUPT, "[identity] user=BUILTIN\\Power Users is a group, not a user account"},
      {"a group of the computer as the user",
       [&] { qtest::WriteFile(file, replaced("user=Administrator\n", "user=XP-WORKSTATION\\None\n")); },
       ERROR_REGISTRY_CORRUPT, "[identity] user=XP-WORKSTATION\\None is a group, not a user account"},
      {"the computer as the user",
       [&] { qtest::WriteFile(file, replaced("user=Administrator\n", "user=XP-WORKSTATION\n")); },
       ERROR_REGISTRY_CORRUPT, "[identity] user=XP-WORKSTATION is a domain, not a user account"},
      {"a line that is no key", [&] { qtest::WriteFile(file, replaced("[codepages]\n", "[codepages]\nansi\n")); },
       ERROR_REGISTRY_CORRUPT, "not a key=value line"},
      {"a code page that is not a number", [&] { qtest::WriteFile(file, replaced("ansi=1252", "ansi=12x")); },
       ERROR_REGISTRY_CORRUPT, "[codepages] ansi=12x is not a number"},
      {"a host drive that is no letter", [&] { qtest::WriteFile(file, good + "\n[drives]\nhost=:\n"); },
       ERROR_REGISTRY_CORRUPT, "[drives] host=: is neither a drive letter nor none"},
  };
  for (const Case& c : cases) {
    c.damage();
    // The damaged text is taken before the child runs, so the comparison after it shows the child
    // left the file as it was.
    const std::string damaged = qtest::ReadFileLendingReadBit(file);
    // An exit status is one byte: ERROR_ACCESS_DENIED (5) gives 5, and ERROR_REGISTRY_CORRUPT
    // (1015, 0x3F7) gives 0xF7 = 247.
    EXPECT_EQ(qtest::RunChild("MachineProfileChild.Run"), static_cast<int>(c.code & 0xFF)) << c.name;
    // The mode is made readable again before the file is read back.
    chmod(file.c_str(), 0644);
    EXPECT_EQ(qtest::ReadFile(file), damaged) << c.name;
    // The transcript names the file and why.
    std::string named;
    // The last "Machine" entry of the transcript is the one that counts.
    for (const auto& entry : winplat::testing::MachineTranscript())
      if (entry.kind == "Machine") named = entry.text;
    EXPECT_NE(named.find(file), std::string::npos) << c.name << ": " << named;
    EXPECT_NE(named.find(c.problem), std::string::npos) << c.name << ": " << named;
    // This process, reading it again, finds the same without stopping (the mode is
    // back: root may read it anyway).
    winplat::ResetInProcessState();
    std::string problem;
    // Only the mode case becomes usable once the mode is restored above; the other cases still
    // hold their damage, so CheckProfile returns their code and names their problem.
    const bool readable = c.problem == "Permission denied";
    EXPECT_EQ(winplat::CheckProfile(&problem), readable ? 0u : c.code) << c.name;
    if (!readable) {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    }
    // remove_all handles both a file and the folder case before the good text is written back.
    std::filesystem::remove_all(file);
    qtest::WriteFile(file, good);
    winplat::ResetInProcessState();
    // Each case must start from a profile that checks clean.
    ASSERT_EQ(winplat::CheckProfile(), 0u) << c.name;
  }
}

// A process of the machine WINPLAT_ROOT names that needs its profile: it stops when the
// profile cannot be used.
CHILD_TEST(MachineRootChild, UseProfile) { EXPECT_EQ(winplat::ProfileValue("identity", "user"), qtest::ChildRole()); }

// Only a missing or empty root is made; a machine whose machine.ini is gone is refused,
// its files left as they are (a limited user's machine never becomes an administrator's).
TEST(MachineProfile, AMachineWithoutItsProfileIsRefusedNotMadeOver) {
  FreshMachine machine("xp-user");
  const std::string file = machine.Root() + "/machine.ini";
  const std::string hosts = machine.Root() + "/drive_c/WINDOWS/system32/drivers/etc/hosts";
  // The hosts line added here shows whether anything wrote over the machine's files.
  const std::string edited = qtest::ReadFile(hosts) + "10.1.2.3 builder\r\n";
  qtest::WriteFile(hosts, edited);
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::string problem;
  } cases[] = {
      {"deleted", [&] { std::remove(file.c_str()); }, "missing, while the folder holds the machine's files"},
      {"a link to nothing", [&] { ASSERT_EQ(symlink("gone.ini", file.c_str()), 0); }, "a link to a missing file"},
  };
  for (const Case& c : cases) {
    c.damage();
    // The role "User" is the identity user that UseProfile expects the profile to give.
    EXPECT_EQ(qtest::RunChild("MachineRootChild.UseProfile", "User"), static_cast<int>(ERROR_REGISTRY_CORRUPT & 0xFF))
        << c.name;
    // Nothing was written: no new machine.ini, the user's hosts line kept.
    struct stat st;
    // Either there is still no file, or the link is still there: no new machine.ini was made.
    EXPECT_TRUE(lstat(file.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) << c.name;
    EXPECT_EQ(qtest::ReadFile(hosts), edited) << c.name;
    std::string named;
    for (const auto& entry : winplat::testing::MachineTranscript())
      if (entry.kind == "Machine") named = entry.text;
    EXPECT_NE(named.find(file), std::string::npos) << c.name << ": " << named;
    EXPECT_NE(named.find(c.problem), std::string::npos) << c.name << ": " << named;
    // Removed so the next case starts without a file at that path.
    std::remove(file.c_str());
  }

  // A missing root, an empty folder, and one holding only the answers for the first
  // program's dialogs, written before the machine, are made from the default profile.
  qtest::TempDir scratch("roots");
  const std::string empty = scratch.File("empty"), answers = scratch.File("answers");
  const std::string script = "dialog \"Setup\": click 1\n";
  ASSERT_EQ(mkdir(empty.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(answers.c_str(), 0755), 0);
  qtest::WriteFile(answers + "/ui-script.txt", script);
  // Three roots: a nested path that does not exist yet, an empty folder, and a folder holding only
  // ui-script.txt. Each is made with the default profile, whose user is Administrator.
  for (const std::string& root : {scratch.File("missing/default"), empty, answers}) {
    setenv("WINPLAT_ROOT", root.c_str(), 1);
    EXPECT_EQ(qtest::RunChild("MachineRootChild.UseProfile", "Administrator"), 0) << root;
    EXPECT_TRUE(std::filesystem::is_regular_file(root + "/machine.ini")) << root;
  }
  EXPECT_EQ(qtest::ReadFile(answers + "/ui-script.txt"), script);
  // WINPLAT_ROOT points back at this test's machine for whatever runs after.
  setenv("WINPLAT_ROOT", machine.Root().c_str(), 1);
}

// A process that makes the machine of WINPLAT_ROOT under a file-size limit that
// machine.ini outgrows: ended by the limit's signal ("killed"), or failing its write.
CHILD_TEST(MachineRootChild, MakeUnderAFileSizeLimit) {
  // In the "killed" role the signal's default action ends the process. In the other role its
  // disposition is left as it was, and that case expects exit status 1.
  if (qtest::ChildRole() == "killed") std::signal(SIGXFSZ, SIG_DFL);
  // A soft limit of 1024 bytes with no hard limit; per the comment above, machine.ini outgrows it.
  const rlimit limit = {1024, RLIM_INFINITY};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  winplat::ProfileValue("identity", "user");
  ADD_FAILURE() << "a machine was made past the limit";
}

// A making cut short leaves the machine's folders without machine.ini: the next
// program makes the machine again, keeping the answers the user put there first.
TEST(MachineProfile, AMakingCutShortIsMadeAgain) {
  FreshMachine machine;
  qtest::TempDir scratch("cut-short");
  const std::string script = "messagebox: yes\n";
  struct Case {
    const char* role;
    int status;
    bool answers;  // ui-script.txt written before
  } cases[] = {{"killed", -1, false}, {"failing", 1, false}, {"killed", -1, true}};
  for (const Case& c : cases) {
    const std::string root = scratch.File(std::string(c.role) + (c.answers ? "-answered" : ""));
    std::vector<std::string> expected = {"machine.ini"};
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    if (c.answers) {
      qtest::WriteFile(root + "/ui-script.txt", script);
      expected.push_back("ui-script.txt");
    }
    setenv("WINPLAT_ROOT", root.c_str(), 1);
    EXPECT_EQ(qtest::RunChild("MachineRootChild.MakeUnderAFileSizeLimit", c.role), c.status) << root;
    // The folders are made before machine.ini, so a cut-short making leaves them in place without
    // the file.
    EXPECT_TRUE(std::filesystem::is_directory(root + "/drive_c/WINDOWS")) << root;
    EXPECT_FALSE(std::filesystem::exists(root + "/machine.ini")) << root;
    EXPECT_EQ(qtest::RunChild("MachineRootChild.UseProfile", "Administrator"), 0) << root;
    std::vector<std::string> names;
    // Only regular files at the top level are counted. Sorted, "machine.ini" comes before
    // "ui-script.txt".
    for (const auto& entry : std::filesystem::directory_iterator(root))
      if (entry.is_regular_file()) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected) << root;
    if (c.answers) {
      EXPECT_EQ(qtest::ReadFile(root + "/ui-script.txt"), script) << root;
    }
  }
  setenv("WINPLAT_ROOT", machine.Root().c_str(), 1);
}

// A UTF-8 byte order mark before the first line, as some editors save the file, is
// skipped; anywhere else it is a byte of its line.
TEST(MachineProfile, AByteOrderMarkAtTheStartIsSkipped) {
  FreshMachine machine;
  const std::string file = machine.Root() + "/machine.ini";
  const std::string good = qtest::ReadFile(file);
  const std::string mark = "\xEF\xBB\xBF";
  std::string crlf;
  // The same text with CR LF line ends.
  for (char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string marked = good;
  // A mark in the middle of the file, directly before a later section header.
  marked.insert(marked.find("[identity]"), mark);
  struct Case {
    const char* name;
    std::string text;
    DWORD code;
    std::string problem;
  } cases[] = {
      {"at the start", mark + good, 0, ""},
      {"at the start of CR LF lines", mark + crlf, 0, ""},
      {"twice at the start", mark + mark + good, ERROR_REGISTRY_CORRUPT, "line 1: not a key=value line"},
      {"before a later section", marked, ERROR_REGISTRY_CORRUPT, "not a key=value line"},
  };
  for (const Case& c : cases) {
    qtest::WriteFile(file, c.text);
    winplat::ResetInProcessState();
    std::string problem;
    const DWORD code = winplat::CheckProfile(&problem);
    EXPECT_EQ(code, c.code) << c.name;
    // An empty expected problem matches any text, so this check is a no-op for the passing cases.
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    if (code == 0 && c.code == 0) {
      EXPECT_EQ(winplat::ProfileValue("machine", "name"), "xp-admin") << c.name;
      // The mark is skipped on reading, not removed from the file on disk.
      EXPECT_EQ(qtest::ReadFile(file), c.text) << c.name;
    }
  }
  // The good text and a fresh profile state are put back for the tests that follow.
  qtest::WriteFile(file, good);
  winplat::ResetInProcessState();
}

// A change that would make machine.ini unusable is refused and changes nothing.
TEST(MachineProfile, AChangeThatWouldDamageItIsRefused) {
  FreshMachine machine;
  const std::string good = qtest::ReadFile(machine.Root() + "/machine.ini");
  struct Case {
    const char* section;
    const char* key;
    std::string value;
  } cases[] = {
      {"identity", "user", "Nobody"},      {"identity", "user", "Users"},
      {"identity", "user", "Everyone"},    {"drives", "host", std::string("Z\0", 2)},
      {"environment", "TEMP", "C:\\T\nx"}, {"codepages", "ansi", "437"},
  };
  for (const Case& c : cases) {
    // A non-empty result means a runtime_error was thrown. The file must then be byte-for-byte as
    // before.
    EXPECT_NE(qtest::Thrown<std::runtime_error>([&] { winplat::SetProfileValue(c.section, c.key, c.value); }), "")
        << c.section << " " << c.key;
    EXPECT_EQ(qtest::ReadFile(machine.Root() + "/machine.ini"), good) << c.key;
  }
  EXPECT_EQ(winplat::ProfileValue("identity", "user"), "Administrator");
  // A change to a real user account is accepted.
  winplat::SetProfileValue("identity", "user", "User");
  EXPECT_EQ(winplat::ProfileValue("identity", "user"), "User");
}

TEST(Machine, LastErrorIsPerThread) {
  SetLastError(5);
  std::thread other([] {
    // A new thread starts with a last error of 0, and its SetLastError leaves the main thread's 5
    // alone.
    EXPECT_EQ(GetLastError(), 0u);
    SetLastError(7);
  });
  other.join();
  EXPECT_EQ(GetLastError(), 5u);
}

TEST(Transcript, KeepsEntriesInMemoryAndOnDisk) {
  FreshMachine machine;
  EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_OK | MB_ICONERROR), IDOK);
  auto boxes = winplat::Transcript().Texts("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  // The style shows as eight hex digits: MB_OK (0) | MB_ICONERROR (0x10).
  EXPECT_EQ(boxes[0], "caption | text | 0x00000010");
  std::ifstream in(machine.Root() + "/transcript.log");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("MessageBox: caption | text"), std::string::npos);
}

}  // namespace

namespace {

TEST(Faults, CountedAndMatchedRules) {
  winplat::testing::FreshMachine machine;
  auto& faults = winplat::Faults();
  // A count of 2 fires twice and then stops.
  faults.Add("CreateEventA", 8, 2);
  // With a count of 0 the rule keeps firing, and "secret" matches within the argument without
  // regard to case.
  faults.Add("CreateFileA", 5, 0, "secret");
  EXPECT_EQ(faults.Check("CreateEventA"), 8u);
  EXPECT_EQ(faults.Check("CreateEventA"), 8u);
  EXPECT_EQ(faults.Check("CreateEventA"), std::nullopt);
  // Only arguments that contain the match hit the rule.
  EXPECT_EQ(faults.Check("CreateFileA", "C:\\other"), std::nullopt);
  EXPECT_EQ(faults.Check("CreateFileA", "C:\\SECRET.txt"), 5u);
  EXPECT_EQ(faults.Check("CreateFileA", "C:\\secret2"), 5u);
}

TEST(Faults, ClearedWithTheMachine) {
  {
    winplat::testing::FreshMachine machine;
    winplat::Faults().Add("GetSystemDirectoryA", 5);
  }
  // A new FreshMachine starts with no fault rules.
  winplat::testing::FreshMachine machine;
  EXPECT_EQ(winplat::Faults().Check("GetSystemDirectoryA"), std::nullopt);
}

}  // namespace

namespace {

// A machine root the user may not write: the first folder that cannot be made is
// named, with the cause.
CHILD_TEST(MachineRoot, UnwritableChild) {
  // Without the override the 0555 root really refuses writes.
  ASSERT_TRUE(qtest::DropFileAccessOverride());
  const std::string root = qtest::ChildRole();
  try {
    winplat::CreateMachine(root, "xp-admin");
    ADD_FAILURE() << "made a machine in a folder it may not write";
  } catch (const std::runtime_error& e) {
    const std::string text = e.what();
    // The message names the first path under the root that could not be made, with the cause after
    // it.
    EXPECT_EQ(text.rfind("winplat: cannot create " + root + "/", 0), 0u) << text;
    EXPECT_NE(text.find(": Permission denied"), std::string::npos) << text;
  }
}

TEST(MachineRoot, AnUnwritableRootNamesTheFirstFailure) {
  FreshMachine machine;
  qtest::TempDir scratch("unwritable");
  const std::string root = scratch.File("root");
  ASSERT_EQ(mkdir(root.c_str(), 0555), 0);
  EXPECT_EQ(qtest::RunChild("MachineRoot.UnwritableChild", root), 0);
  // The write bit is given back so the scratch folder can be removed.
  chmod(root.c_str(), 0755);
}

}  // namespace

}  // namespace machine_test
