// A setup mutex whose file in the machine cannot be used stops every setup before it
// changes anything, as a damaged machine.ini does: standard error and the transcript
// name the file and why, and the exit code is the Windows code of the cause.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "installer/client/tests/both_products.h"
#include "installer/tests/killed_uninstall.h"
#include "installer/tests/small_payload.h"
#include "testing/process.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "winplat/hex.h"
#include "winplat/testing.h"

namespace setup_mutex_damage_test {

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// How a program of the machine ended: its exit status and what it wrote.
struct Ended {
  int code = -1;
  std::string out, err;
};

// Runs argv as a host program; `asUser`: without root's power over file modes, so that
// modes deny as they do for any user.
Ended RunProgram(std::vector<std::string> argv, bool asUser) {
  if (asUser && geteuid() == 0) {
    const std::string caps = "-dac_override,-dac_read_search,-fowner";
    argv.insert(argv.begin(), {"setpriv", "--inh-caps=" + caps, "--bounding-set=" + caps});
  }
  const qtest::TempDir dir("program");
  Ended ended;
  {
    qtest::Process process(argv, "/dev/null", dir.File("out"), dir.File("err"));
    ended.code = process.Wait(300);
  }
  ended.out = qtest::FileText(dir.File("out"));
  ended.err = qtest::FileText(dir.File("err"));
  return ended;
}

struct SetupRun {
  const char* name;
  std::function<std::vector<std::string>()> argv;
  std::function<bool()> changed;  // whether the machine shows its work
};

struct Damage {
  const char* name;
  std::function<void(const std::string& folder, const std::string& file)> make;
  bool asUser;         // the program runs without root's power over file modes
  bool folder;         // the folder is named, not the file
  std::string before;  // the text before the path
  std::string after;   // and after it
  unsigned code;       // the Windows code; the exit status is its low byte
};

TEST(SetupMutexDamage, StopsEverySetupNamingTheFile) {
  const runtest::BuiltPayload resources;
  bothtest::Machine machine;
  ASSERT_EQ(bothtest::kClient.install().code, 0);
  const std::string folder = winplat::RootFile("objects");
  const std::string key = "QUARVEL.SETUP";
  const std::string file = folder + "/mutex-" + winplat::Hex(key.data(), key.size());
  const std::string serverFolder = "C:\\Program Files\\Quarvel Halvern";
  const SetupRun setups[] = {
      {"server installer",
       [&] {
         return std::vector<std::string>{qtest::BuildFile("installer/main/HalvernInstaller"),
                                         "-installDir=" + serverFolder, "-acceptEULA"};
       },
       [&] { return steptest::Exists(serverFolder); }},
      {"client installer",
       [] {
         return std::vector<std::string>{qtest::BuildFile("installer/client/main/TrevalaneInstaller"),
                                         "-installDir=C:\\T2", "-acceptEULA"};
       },
       [] { return steptest::Exists("C:\\T2"); }},
      {"uninstaller",
       [] {
         return std::vector<std::string>{qtest::BuildFile("platform/tools/winplat-machine"), "run",
                                         killtest::EntryLine(bothtest::kClient.entry)};
       },
       [] { return !winplat::Registry().Exists(bothtest::kClient.entry); }},
  };
  const std::string damaged = "the machine file ", unused = "); it is not used";
  const Damage damages[] = {
      {"a folder in place of the file", [](auto&, auto& f) { ASSERT_EQ(mkdir(f.c_str(), 0755), 0); }, false, false,
       damaged, " is damaged (a folder, not a file" + unused, 1015},
      {"a pipe in place of the file", [](auto&, auto& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }, false, false,
       damaged, " is damaged (a pipe, not a file" + unused, 1015},
      {"a link to nothing in place of the file",
       [](auto&, auto& f) { ASSERT_EQ(symlink("/nowhere/mutex", f.c_str()), 0); }, false, false, damaged,
       " is damaged (a link, not a file" + unused, 1015},
      {"a link to a file in place of the file",
       [](auto& d, auto& f) {
         qtest::WriteFile(d + "/elsewhere", "");
         ASSERT_EQ(symlink((d + "/elsewhere").c_str(), f.c_str()), 0);
       },
       false, false, damaged, " is damaged (a link, not a file" + unused, 1015},
      {"another user's file only they may read",
       [](auto&, auto& f) {
         qtest::WriteFile(f, "");
         ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
         ASSERT_EQ(chmod(f.c_str(), 0600), 0);
       },
       true, false, "cannot open ", ": Permission denied", 5},
      {"a file in place of the folder",
       [](auto& d, auto&) {
         std::filesystem::remove_all(d);
         qtest::WriteFile(d, "");
       },
       false, true, damaged, " is damaged (a file, not a folder" + unused, 1015},
      {"a link to nothing in place of the folder",
       [](auto& d, auto&) {
         std::filesystem::remove_all(d);
         ASSERT_EQ(symlink("/nowhere/objects", d.c_str()), 0);
       },
       false, true, damaged, " is damaged (a link, not a folder" + unused, 1015},
      {"a folder where no file can be made", [](auto& d, auto&) { ASSERT_EQ(chmod(d.c_str(), 0555), 0); }, true, false,
       "cannot create ", ": Permission denied", 5},
  };
  for (const Damage& damage : damages) {
    for (const SetupRun& setup : setups) {
      SCOPED_TRACE(std::string(damage.name) + ", " + setup.name);
      if (damage.asUser && geteuid() != 0) continue;  // another user's files need root
      std::filesystem::remove_all(folder);
      ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
      damage.make(folder, file);
      const std::string line = damage.before + (damage.folder ? folder : file) + damage.after;
      const Ended ended = RunProgram(setup.argv(), damage.asUser);
      EXPECT_EQ(ended.code, static_cast<int>(damage.code & 0xFF)) << ended.out << ended.err;
      EXPECT_EQ(ended.err, "winplat: " + line + " (error " + std::to_string(damage.code) + ")\n") << ended.out;
      EXPECT_THAT(ended.out, Not(HasSubstr("exception")));
      EXPECT_FALSE(setup.changed());
      bool named = false;
      for (const winplat::TranscriptEntry& entry : winplat::testing::MachineTranscript())
        named = named || (entry.kind == "Machine" && entry.text == line);
      EXPECT_TRUE(named);
      chmod(folder.c_str(), 0755);
    }
  }
  // Mended, each runs.
  std::filesystem::remove_all(folder);
  for (const SetupRun& setup : setups) {
    SCOPED_TRACE(setup.name);
    const Ended ended = RunProgram(setup.argv(), false);
    EXPECT_EQ(ended.code, 0) << ended.out << ended.err;
    EXPECT_TRUE(setup.changed());
  }
}

}  // namespace

}  // namespace setup_mutex_damage_test
