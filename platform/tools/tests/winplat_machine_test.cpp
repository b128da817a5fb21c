// winplat-machine run as a user runs it, on the test's machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "testing/judges.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/file_system.h"
#include "winplat/testing.h"

namespace winplat_machine_test {

namespace {

using winplat::testing::FreshMachine;

// Standard output and error of the program, and its exit status.
qtest::Outcome Machine(const std::string& args) {
  // Runs the built program through the shell with standard error sent into standard output, so out
  // holds both.
  qtest::Outcome outcome =
      qtest::Run(qtest::Quote(qtest::BuildFile("platform/tools/winplat-machine")) + " " + args + " 2>&1");
  // The raw wait status is replaced by the exit code, or -1 when the program did not exit
  // normally, so tests compare plain numbers.
  outcome.status = WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : -1;
  return outcome;
}

// Copies every byte of text, embedded NULs included.
std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

class WinplatMachine : public ::testing::Test {
 protected:
  // Gives one key a value for each case reg query decodes differently: the unnamed value, plain
  // and non-ASCII strings, a DWORD, binary data, a multi-string, a big-endian DWORD and a DWORD of
  // the wrong size, plus two sub-keys.
  void SetUp() override {
    auto& r = winplat::Registry();
    const std::string key = "HKLM\\SOFTWARE\\Quarvel\\Tool";
    // An empty value name is the key's default value, listed as (Default).
    ASSERT_TRUE(r.SetString(key, "", "default"));
    ASSERT_TRUE(r.SetString(key, "Name", "caf\xE9"));  // code page 1252
    ASSERT_TRUE(r.SetDword(key, "Count", 0x2A));
    ASSERT_TRUE(r.SetValue(key, "Blob", REG_BINARY, {0x00, 0xAB, 0x10}));
    // The explicit length 9 keeps the embedded NULs; built from the literal alone the string would
    // stop at the first NUL.
    ASSERT_TRUE(r.SetValue(key, "List", REG_MULTI_SZ, Bytes(std::string("one\0two\0\0", 9))));
    ASSERT_TRUE(r.SetValue(key, "Big", REG_DWORD_BIG_ENDIAN, {0, 0, 1, 2}));
    // Two bytes instead of four, so reg query falls back to hex.
    ASSERT_TRUE(r.SetValue(key, "Odd", REG_DWORD, {1, 2}));
    // Writing a value under Sub gives a sub-key with one value, while Another is made with none,
    // so /s output shows both an empty and a filled sub-key.
    ASSERT_TRUE(r.SetString(key + "\\Sub", "Inner", "x"));
    ASSERT_TRUE(r.CreateKey(key + "\\Another"));
  }

  // Tests reach the folder of this machine through Root().
  FreshMachine m_machine;
};

TEST_F(WinplatMachine, RegQueryShowsValuesByType) {
  // Values are expected in the order SetUp set them, each as name, type and decoded data separated
  // by four spaces.
  const std::string values =
      "    (Default)    REG_SZ    default\n"
      "    Name    REG_SZ    caf\xC3\xA9\n"
      "    Count    REG_DWORD    0x2a (42)\n"
      "    Blob    REG_BINARY    00AB10\n"
      "    List    REG_MULTI_SZ    one\\0two\n"
      "    Big    REG_DWORD_BIG_ENDIAN    0x102 (258)\n"
      "    Odd    REG_DWORD    0102\n";
  // The key is typed in mixed case, yet the output uses the long root name and the hive's own
  // spelling of each name.
  qtest::Outcome key = Machine("reg query 'hklm\\software\\quarvel\\TOOL'");
  EXPECT_EQ(key.status, 0);
  // Without /s only the sub-keys' paths follow, after a blank line, with Another before Sub.
  EXPECT_EQ(key.out, "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Quarvel\\Tool\n" + values +
                         "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Quarvel\\Tool\\Another\n"
                         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quarvel\\Tool\\Sub\n");
  qtest::Outcome tree = Machine("reg query 'HKEY_LOCAL_MACHINE\\SOFTWARE\\Quarvel\\Tool' /s");
  EXPECT_EQ(tree.status, 0);
  // With /s each sub-key gets its own block: Another a path and no values, Sub its path and its
  // value, and no list of sub-key paths appears.
  EXPECT_EQ(tree.out, "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Quarvel\\Tool\n" + values +
                          "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Quarvel\\Tool\\Another\n"
                          "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Quarvel\\Tool\\Sub\n"
                          "    Inner    REG_SZ    x\n");
  // The user's own hive through HKCU.
  ASSERT_TRUE(winplat::Registry().SetDword("HKCU\\Software\\Quarvel", "Width", 640));
  // 640 is 0x280; the key has no sub-keys, so nothing follows its value line.
  EXPECT_EQ(Machine("reg query 'HKCU\\Software\\Quarvel'").out,
            "\nHKEY_CURRENT_USER\\Software\\Quarvel\n    Width    REG_DWORD    0x280 (640)\n");
}

TEST_F(WinplatMachine, RegQueryFailures) {
  // Each case is a command line, its exit status and its whole merged output.
  struct Case {
    const char* args;
    int status;
    std::string out;
  } cases[] = {
      {"reg query 'HKLM\\SOFTWARE\\Nowhere'", 1,
       "ERROR: The system was unable to find the specified registry key or value.\n"},
      {"reg query 'HKXX\\SOFTWARE'", 1, "ERROR: Invalid key name: HKXX\\SOFTWARE\n"},
      {"reg query", 64, "usage: winplat-machine reg query KEY [/s]\n"},
      {"reg add 'HKLM\\SOFTWARE'", 64, "usage: winplat-machine reg query KEY [/s]\n"},
      {"reg query HKLM /x", 64, "usage: winplat-machine reg query KEY [/s]\n"},
  };
  // A missing key and an unknown root end with status 1 and an ERROR line; no key, a verb other
  // than query, or a third argument other than /s end with usage status 64.
  for (const Case& c : cases) {
    qtest::Outcome outcome = Machine(c.args);
    EXPECT_EQ(outcome.status, c.status) << c.args;
    EXPECT_EQ(outcome.out, c.out) << c.args;
  }
  // A damaged hive is named, and left as it was.
  const std::string hive = m_machine.Root() + "/registry/HKLM.hive";
  // Cutting the last 10 bytes off the HKLM hive file makes it damaged.
  std::string damaged = qtest::ReadFile(hive);
  damaged.resize(damaged.size() - 10);
  qtest::WriteFile(hive, damaged);
  qtest::Outcome outcome = Machine("reg query 'HKLM\\SOFTWARE'");
  EXPECT_EQ(outcome.status, 1);
  // The expected counts leave out the file's first line: for a 100-byte file whose first newline
  // is at index 9, the 90-byte damaged file holds 90 - 9 - 1 = 80 of 100 - 9 - 1 = 90 bytes.
  EXPECT_EQ(outcome.out, "winplat-machine: winplat: the registry hive " + hive + " is damaged (it holds " +
                             std::to_string(damaged.size() - damaged.find('\n') - 1) + " of " +
                             std::to_string(damaged.size() + 10 - damaged.find('\n') - 1) +
                             " bytes); it is not used\n");
  // The failing query must not rewrite or repair the hive file.
  EXPECT_EQ(qtest::ReadFile(hive), damaged);
  // The transcript command shows the damaged hive was logged as well.
  EXPECT_NE(Machine("transcript").out.find("Registry: damaged hive " + hive + " not used: it holds "),
            std::string::npos);
}

TEST_F(WinplatMachine, TranscriptShowsTheMachinesLog) {
  // The entry is written by this test process, so its line carries this process's pid.
  winplat::Transcript().Append("MessageBox", "Hello");
  qtest::Outcome outcome = Machine("transcript");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "[" + std::to_string(getpid()) + "] MessageBox: Hello\n");
  // An extra argument to transcript is a usage error.
  EXPECT_EQ(Machine("transcript now").status, 64);
}

TEST_F(WinplatMachine, CreateMakesARootFromAProfile) {
  qtest::TempDir dir("create");
  struct Case {
    std::string args;  // before the root's
    const char* root;  // the last argument, a folder of `dir`; none when null
    int status;
    std::string out;
    std::string folder;  // below the new root, when made
  } cases[] = {
      {"create --profile win98", "a", 0, "", "drive_c/WINDOWS/Start Menu/Programs"},
      {"create --profile xp-admin+with-fat-d", "b", 0, "", "drive_d"},
      {"create", "c", 0, "", "drive_c/Documents and Settings/Administrator/Desktop"},
      {"create --profile nonesuch", "d", 1, "winplat-machine: winplat: unknown profile nonesuch\n", ""},
      {"create", nullptr, 64, "", ""},
      {"create " + qtest::Quote(dir.File("e")), "f", 64, "", ""},
  };
  // A null root adds no argument at all, leaving create without its folder, and a path before the
  // root is one argument too many; both give 64, whose output is not compared.
  for (const Case& c : cases) {
    const std::string root = c.root ? dir.File(c.root) : "";
    const std::string args = c.args + (c.root ? " " + qtest::Quote(root) : "");
    qtest::Outcome outcome = Machine(args);
    EXPECT_EQ(outcome.status, c.status) << args;
    if (c.status != 64) {
      EXPECT_EQ(outcome.out, c.out) << args;
    }
    if (!c.folder.empty()) {
      // When a folder is expected, it must exist below the new root with a machine.ini beside it.
      EXPECT_TRUE(std::filesystem::is_directory(root + "/" + c.folder)) << args;
      EXPECT_TRUE(std::filesystem::is_regular_file(root + "/machine.ini")) << args;
    }
  }
  // The win98 profile's name is recorded in the made root's machine.ini.
  EXPECT_NE(qtest::ReadFile(dir.File("a/machine.ini")).find("name=win98"), std::string::npos);
}

TEST_F(WinplatMachine, RebootCarriesOutPendingDeletions) {
  const std::string file = m_machine.Root() + "/drive_c/Program Files/a.txt";
  qtest::WriteFile(file, "old");
  // A null target with MOVEFILE_DELAY_UNTIL_REBOOT asks for the file to be deleted at the next
  // reboot, recorded in PendingFileRenameOperations.
  ASSERT_TRUE(MoveFileExA("C:\\Program Files\\a.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  // reboot must delete the file on the host and clear the pending value.
  EXPECT_EQ(Machine("reboot " + qtest::Quote(m_machine.Root())).status, 0);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(winplat::Registry().GetValue("HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                                            "PendingFileRenameOperations"));
  // Two roots instead of one is a usage error.
  EXPECT_EQ(Machine("reboot a b").status, 64);
}

// A program that finds no usable machine root stops with the reason.
TEST(WinplatMachineRoot, NoUsableRootStopsTheProgram) {
  // /dev/null is not a directory, so a root below it can never be created and even transcript
  // stops with status 1.
  qtest::Outcome outcome =
      qtest::Run("WINPLAT_ROOT=/dev/null/root " + qtest::Quote(qtest::BuildFile("platform/tools/winplat-machine")) +
                 " transcript 2>&1");
  EXPECT_EQ(WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : -1, 1);
  EXPECT_EQ(outcome.out, "winplat: cannot create /dev/null/root: Not a directory\n");
}

// Every entry below a folder: a file's bytes, "/" for a folder, "-> target" for a link.
std::map<std::string, std::string> Tree(const std::string& folder) {
  std::map<std::string, std::string> entries;
  // Keys are paths relative to folder, so trees in different places compare equal when their
  // contents match, and the map makes the comparison independent of iteration order.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    // A link is recorded by its target and not read through, so a link to a missing file is still
    // listed.
    if (entry.is_symlink())
      entries[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    else
      entries[name] = entry.is_directory() ? "/" : qtest::ReadFile(entry.path().string());
  }
  return entries;
}

// create makes a machine only where none is: a folder holding a machine's files or a
// user's is refused, named with what it holds, and left as it was.
TEST_F(WinplatMachine, CreateNeverMakesAMachineOverFiles) {
  qtest::TempDir dir("over");
  const std::string rule =
      "; a machine is made only in a missing or empty folder, or in one that holds only ui-script.txt\n";
  // Makes a machine with the default profile in dir/name and returns its path.
  const auto made = [&](const std::string& name) {
    const std::string root = dir.File(name);
    EXPECT_EQ(Machine("create " + qtest::Quote(root)).status, 0) << name;
    return root;
  };
  // A machine whose profile and hosts file were edited by hand.
  const std::string machine = made("machine");
  // Appending to machine.ini and replacing the hosts file give files that would be lost if create
  // wrote over them.
  qtest::WriteFile(machine + "/machine.ini", qtest::ReadFile(machine + "/machine.ini") + "\n[drives]\nhost=none\n");
  qtest::WriteFile(machine + "/drive_c/WINDOWS/system32/drivers/etc/hosts", "10.0.0.7 lab\n");
  // Its files without machine.ini, or a link in its place.
  const std::string withoutProfile = made("without-profile");
  std::filesystem::remove(withoutProfile + "/machine.ini");
  const std::string linked = made("linked");
  std::filesystem::remove(linked + "/machine.ini");
  // machine.ini as a link to a missing file still counts as a machine.
  std::filesystem::create_symlink("gone.ini", linked + "/machine.ini");
  // A user's files, and one beside the answers a new machine may hold.
  const std::string notes = dir.File("notes"), answered = dir.File("answered"), many = dir.File("many");
  std::filesystem::create_directories(notes);
  qtest::WriteFile(notes + "/notes.txt", "mine");
  std::filesystem::create_directories(answered + "/keys");
  qtest::WriteFile(answered + "/ui-script.txt", "messagebox: yes\n");
  std::filesystem::create_directories(many);
  // Seven files: the refusal names the first five and counts the rest as 2 more.
  for (const char* name : {"a", "b", "c", "d", "e", "f", "g"}) qtest::WriteFile(many + "/" + name, name);
  // Each refused root with the text expected after its path; every message then ends with the rule
  // line.
  const struct {
    std::string root, held;
  } refused[] = {
      {machine, " holds a machine already (machine.ini)"},  {linked, " holds a machine already (machine.ini)"},
      {withoutProfile, " is not empty (it holds drive_c)"}, {notes, " is not empty (it holds notes.txt)"},
      {answered, " is not empty (it holds keys)"},          {many, " is not empty (it holds a, b, c, d, e and 2 more)"},
  };
  for (const auto& c : refused) {
    const std::map<std::string, std::string> before = Tree(c.root);
    const qtest::Outcome outcome = Machine("create --profile win98 " + qtest::Quote(c.root));
    EXPECT_EQ(outcome.status, 1) << c.root;
    EXPECT_EQ(outcome.out, "winplat-machine: winplat: " + c.root + c.held + rule) << c.root;
    // A refusal must leave the folder exactly as it was, file bytes and links included.
    EXPECT_EQ(Tree(c.root), before) << c.root;
  }

  // An empty folder, one holding only the answers, and a making cut short are made.
  const std::string empty = dir.File("empty"), answers = dir.File("answers"), cut = dir.File("cut");
  // An empty folder, one holding only ui-script.txt, and a partial drive_c beside a
  // machine.unfinished marker are all accepted.
  std::filesystem::create_directories(empty);
  std::filesystem::create_directories(answers);
  qtest::WriteFile(answers + "/ui-script.txt", "messagebox: yes\n");
  std::filesystem::create_directories(cut + "/drive_c/WINDOWS");
  qtest::WriteFile(cut + "/machine.unfinished", "");
  for (const std::string& root : {empty, answers, cut}) {
    const qtest::Outcome outcome = Machine("create --profile win98 " + qtest::Quote(root));
    EXPECT_EQ(outcome.status, 0) << root << ": " << outcome.out;
    EXPECT_NE(qtest::ReadFile(root + "/machine.ini").find("name=win98"), std::string::npos) << root;
    // The marker is gone once the making finishes.
    EXPECT_FALSE(std::filesystem::exists(root + "/machine.unfinished")) << root;
  }
  // The answers file is kept byte for byte.
  EXPECT_EQ(qtest::ReadFile(answers + "/ui-script.txt"), "messagebox: yes\n");
}

// A root of the user's (no machine.ini, none of a machine's folders) is no machine: every
// program refuses it and writes nothing there, not even a transcript. A machine whose
// machine.ini is gone is still damaged, and its transcript says so.
TEST(WinplatMachineRoot, AFolderOfTheUsersIsNoMachine) {
  qtest::TempDir dir("users");
  const std::string tool = qtest::Quote(qtest::BuildFile("platform/tools/winplat-machine"));
  // Runs the tool with WINPLAT_ROOT set, turning the wait status into a plain code as Machine
  // does.
  const auto run = [&](const std::string& root, const std::string& args) {
    qtest::Outcome outcome = qtest::Run("WINPLAT_ROOT=" + qtest::Quote(root) + " " + tool + " " + args + " 2>&1");
    outcome.status = WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : -1;
    return outcome;
  };
  // Each root holds only a user's files: a transcript.log alone, or folders of names a machine
  // does not use, is not enough to make it a machine.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // a name ending in "/" is a folder
  } roots[] = {
      {"notes", {{"notes.txt", "mine"}}},
      {"own transcript", {{"transcript.log", "my own log\n"}, {"todo.txt", "x"}}},
      {"transcript only", {{"transcript.log", "my own log\n"}}},
      {"folders of other names", {{"objects/", ""}, {"ui-script.txt", "messagebox: yes\n"}, {"keys/", ""}}},
  };
  for (const auto& c : roots) {
    const std::string root = dir.File(c.name);
    std::filesystem::create_directories(root);
    for (const auto& [name, bytes] : c.files) {
      // A trailing slash marks a folder to create; any other name is written as a file with the
      // given bytes.
      if (name.back() == '/')
        std::filesystem::create_directories(root + "/" + name);
      else
        qtest::WriteFile(root + "/" + name, bytes);
    }
    const std::map<std::string, std::string> before = Tree(root);
    // Named by WINPLAT_ROOT, or as DIR (WINPLAT_ROOT then names a machine of its own).
    const std::string dirRoad = dir.File("machine");
    // The doubled backslashes reach the shell unquoted and become one, so the tool sees
    // HKLM\SOFTWARE.
    const std::pair<std::string, std::string> roads[] = {
        {root, "transcript"},
        {root, "reg query HKLM\\\\SOFTWARE"},
        {root, "run cmd.exe"},
        {dirRoad, "run --root " + qtest::Quote(root) + " cmd.exe"},
        {dirRoad, "reboot " + qtest::Quote(root)},
    };
    for (const auto& [named, args] : roads) {
      const qtest::Outcome outcome = run(named, args);
      // Status 10 is the refusal for a folder that is not a machine.
      EXPECT_EQ(outcome.status, 10) << c.name << ", " << args << ": " << outcome.out;
      // rfind from position 0 checks that the output starts with the refusal naming the root.
      EXPECT_EQ(outcome.out.rfind("winplat: " + root + " is not a machine: ", 0), 0u) << c.name << ": " << outcome.out;
      // The damaged-machine wording must not appear for a user's folder.
      EXPECT_EQ(outcome.out.find("machine's files"), std::string::npos) << outcome.out;
      // Nothing may be written to the folder, not even a transcript.
      EXPECT_EQ(Tree(root), before) << c.name << ", " << args;
    }
  }

  // A machine that lost its machine.ini keeps the old refusal, named in its transcript.
  const std::string damaged = dir.File("damaged");
  // A first run with this root must succeed before its machine.ini is removed.
  ASSERT_EQ(run(damaged, "transcript").status, 0);
  std::filesystem::remove(damaged + "/machine.ini");
  const qtest::Outcome outcome = run(damaged, "reg query HKLM\\\\SOFTWARE");
  // Exit statuses keep only their low 8 bits, so the expected code is the low byte of
  // ERROR_REGISTRY_CORRUPT.
  EXPECT_EQ(outcome.status, static_cast<int>(ERROR_REGISTRY_CORRUPT & 0xFF)) << outcome.out;
  // Unlike a user's folder, this one gets the reason logged in its transcript.
  EXPECT_NE(qtest::ReadFile(damaged + "/transcript.log").find("missing, while the folder holds the machine's files"),
            std::string::npos);
}

}  // namespace

namespace {

// A file of drive C: by its path below it ("T/a.txt"), with its folders.
void PutFile(const std::string& relative, const std::string& bytes) {
  // RootFile maps the path below drive C: to its host file; parent folders are made first so
  // nested paths such as T/New/added.txt can be written.
  const std::filesystem::path host = winplat::RootFile("drive_c/" + relative);
  std::filesystem::create_directories(host.parent_path());
  qtest::WriteFile(host.string(), bytes);
}

TEST_F(WinplatMachine, DiffNamesWhatChangedSinceASnapshot) {
  PutFile("T/kept.txt", "same");
  PutFile("T/changed.txt", "before");
  PutFile("T/removed.txt", "x");
  ASSERT_TRUE(winplat::Registry().SetString("HKLM\\SOFTWARE\\Quarvel\\Gone", "", "x"));
  qtest::TempDir dir("snapshot");
  const std::string before = dir.File("before");
  EXPECT_EQ(Machine("snapshot " + qtest::Quote(before)).status, 0);
  // Right after the snapshot, a diff of it against the live root prints nothing.
  EXPECT_EQ(Machine("diff " + qtest::Quote(before) + " " + qtest::Quote(winplat::RootPath())).out, "");

  // One file is then changed, one added in a new folder and one removed, and registry keys are
  // changed, added and removed.
  PutFile("T/changed.txt", "after");
  PutFile("T/New/added.txt", "x");
  std::filesystem::remove(winplat::RootFile("drive_c/T/removed.txt"));
  ASSERT_TRUE(winplat::Registry().SetString("HKLM\\SOFTWARE\\Quarvel\\Tool", "Name", "other"));
  ASSERT_TRUE(winplat::Registry().SetString("HKLM\\SOFTWARE\\Quarvel\\Added", "", "x"));
  ASSERT_TRUE(winplat::Registry().DeleteKey("HKLM\\SOFTWARE\\Quarvel\\Gone"));
  // Stored security counts for paths that exist: a removed file's stale line does not.
  ASSERT_TRUE(CreateDirectoryA("C:\\Secured", nullptr));
  winplat::StoreFileSecurity(u"C:\\Secured", winplat::KeySecurity{SE_DACL_PRESENT, true, {}});
  // C:\Missing has no folder, so its stored security must not appear in the diff.
  winplat::StoreFileSecurity(u"C:\\Missing", winplat::KeySecurity{SE_DACL_PRESENT, true, {}});
  const qtest::Outcome diff = Machine("diff " + qtest::Quote(before) + " " + qtest::Quote(winplat::RootPath()));
  // Any difference gives status 1.
  EXPECT_EQ(diff.status, 1);
  // Files and folders come first, then keys by hive and path, then security.
  EXPECT_EQ(diff.out,
            "file changed: drive_c/T/changed.txt\n"
            "file removed: drive_c/T/removed.txt\n"
            "folder added: drive_c/Secured\n"
            "folder added: drive_c/T/New\n"
            "file added: drive_c/T/New/added.txt\n"
            "key removed: HKLM [SOFTWARE\\Quarvel\\Gone]\n"
            "key changed: HKLM [SOFTWARE\\Quarvel\\Tool]\n"
            "key added: HKLM [SOFTWARE\\Quarvel\\Added]\n"
            "security added: C:\\Secured\n");
  // A diff against a folder that does not exist gives status 2.
  EXPECT_EQ(Machine("diff " + qtest::Quote(before) + " " + qtest::Quote(dir.File("none"))).status, 2);
}

}  // namespace

}  // namespace winplat_machine_test
