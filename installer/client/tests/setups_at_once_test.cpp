// Two setups at once on one machine end as if run one after the other: with both
// products installed, one run is held at a chosen call while another starts as a
// program; the other says that it waits for a setup (and, when the wait lasts, who
// holds it) and goes on once the held one is done; a setup at its completion box no
// longer holds the others. After a restart every entry left has its uninstaller, nothing stays in the
// temporary folder and ".hsf" names an installed ProgID, or is gone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "installer/client/client_dialog.h"
#include "installer/client/tests/both_products.h"
#include "installer/dialog_stand_in.h"
#include "installer/installer_dialog.h"
#include "installer/setup_guard.h"
#include "installer/tests/installer_run.h"
#include "installer/tests/killed_uninstall.h"
#include "installer/tests/small_payload.h"
#include "installer/tests/step_support.h"
#include "testing/child_case.h"
#include "testing/process.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "winplat/faults.h"
#include "winplat/host_processes.h"
#include "winplat/testing.h"

namespace setups_at_once_test {

namespace {

using bothtest::kClient;
using bothtest::kHsf;
using bothtest::kServer;
using bothtest::Product;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kClasses = "HKLM\\SOFTWARE\\Classes\\";

// A program started while a setup is held; its output on files.
class Meanwhile {
 public:
  explicit Meanwhile(const std::vector<std::string>& argv)
      : m_process(argv, "/dev/null", m_dir.File("out"), m_dir.File("err")) {}

  // Returns once it says `text` (by default, that it waits for another setup), or has
  // ended.
  void UntilItWaitsOrEnds(const std::string& text = kSetupWaitLine) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (Out().find(text) == std::string::npos && m_process.Running() && std::chrono::steady_clock::now() < end)
      usleep(10 * 1000);
  }
  bool Running() { return m_process.Running(); }
  int End() { return m_process.Wait(300); }
  std::string Out() const { return qtest::FileText(m_dir.File("out")) + qtest::FileText(m_dir.File("err")); }

 private:
  qtest::TempDir m_dir{"meanwhile"};
  qtest::Process m_process;
};

// The program of an entry's uninstall line ("" when the entry is gone).
std::string UninstallerOf(const Product& product) {
  const std::string line = killtest::EntryLine(product.entry);
  return line.empty() ? "" : line.substr(1, line.find('"', 1) - 1);
}

std::vector<std::string> TemporaryFiles() {
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(sizeof temp, temp);
  std::vector<std::string> files;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((std::string(temp) + "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return files;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return files;
}

// What an uninstaller left, as the transcript says.
std::vector<std::string> Stayed() {
  std::vector<std::string> texts;
  for (const winplat::TranscriptEntry& entry : winplat::testing::MachineTranscript())
    if (entry.kind == "UninstallStayed") texts.push_back(entry.text);
  return texts;
}

std::vector<std::string> MachineRun(const std::string& line) {
  return {qtest::BuildFile("platform/tools/winplat-machine"), "run", line};
}

int Uninstall(const Product& product) { return static_cast<int>(killtest::RunEntry(product.entry).value_or(-1)); }

struct Case {
  const char* name;
  const Product& first;   // installed first
  const Product& second;  // then this one
  // The run held at its first call of `function` whose argument holds `match`.
  std::function<int()> held;
  const char* function;
  const char* match;
  // The program started meanwhile, and the products gone once both ended.
  std::function<std::vector<std::string>()> meanwhile;
  std::vector<const Product*> removed;
};

TEST(SetupsAtOnce, EndAsIfRunOneAfterTheOther) {
  const runtest::BuiltPayload resources;
  const auto repairClient = [] { return kClient.install().code; };
  const auto repairServer = [] { return kServer.install().code; };
  const auto uninstallServer = [] { return MachineRun(killtest::EntryLine(kServer.entry)); };
  const Case cases[] = {
      {"a repair writing the restart list back, an uninstall meanwhile",
       kServer,
       kClient,
       repairClient,
       "RegSetValueExA",
       "PendingFileRenameOperations",
       uninstallServer,
       {&kServer}},
      {"a repair writing the restart list back, a repair meanwhile",
       kClient,
       kServer,
       repairServer,
       "RegSetValueExA",
       "PendingFileRenameOperations",
       [] {
         return std::vector<std::string>{qtest::BuildFile("installer/client/main/TrevalaneInstaller"),
                                         "-installDir=C:\\T", "-acceptEULA"};
       },
       {}},
      {"an uninstall that gave .hsf back, an uninstall meanwhile",
       kServer,
       kClient,
       [] { return Uninstall(kClient); },
       "DeleteFileA",
       "",
       uninstallServer,
       {&kServer, &kClient}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bothtest::Machine machine;
    ASSERT_EQ(c.first.install().code, 0);
    ASSERT_EQ(c.second.install().code, 0);
    winplat::testing::Reboot();
    std::optional<Meanwhile> other;
    winplat::Faults().OnCall(c.function, c.match, [&] {
      other.emplace(c.meanwhile());
      other->UntilItWaitsOrEnds();
      return true;
    });
    EXPECT_EQ(c.held(), 0);
    winplat::Faults().Clear();
    ASSERT_TRUE(other) << "never held";
    EXPECT_EQ(other->End(), 0) << other->Out() << ::testing::PrintToString(Stayed());
    EXPECT_THAT(other->Out(), HasSubstr(kSetupWaitLine));

    winplat::testing::Reboot();
    for (const Product* product : {&kServer, &kClient}) {
      SCOPED_TRACE(product->name);
      const bool removed = std::find(c.removed.begin(), c.removed.end(), product) != c.removed.end();
      EXPECT_EQ(winplat::Registry().Exists(product->entry), !removed);
      if (!removed) {
        EXPECT_TRUE(steptest::Exists(UninstallerOf(*product))) << UninstallerOf(*product);
      }
    }
    EXPECT_THAT(TemporaryFiles(), ::testing::IsEmpty());
    const std::string hsf = runtest::RegText(kHsf, "");
    if (hsf != "<missing>") {
      EXPECT_TRUE(winplat::Registry().Exists(kClasses + hsf)) << hsf;
    }
  }
}

// A setup at its completion box has given up its turn: one started meanwhile, unattended,
// runs to its end while the box waits for the user.
TEST(SetupsAtOnce, OneAtItsCompletionBoxLetsAnotherRun) {
  const runtest::BuiltPayload resources;
  DialogStandIn<InstallerDialogParams>::Set([](InstallerDialogParams& params) {
    *params.acceptEula = true;
    *params.startControlPanel = false;
    return IDOK;
  });
  DialogStandIn<ClientInstallerOptions>::Set([](ClientInstallerOptions& options) {
    *options.acceptEula = true;
    *options.installDir = "C:\\T";
    *options.runClientWhenDone = false;
    return IDOK;
  });
  const struct {
    const char* name;
    std::function<int()> interactive;
    std::vector<std::string> meanwhile;
  } cases[] = {
      {"the server's box, the client meanwhile",
       [] { return runtest::RunInstaller("", true).code; },
       {qtest::BuildFile("installer/client/main/TrevalaneInstaller"), "-installDir=C:\\T", "-acceptEULA"}},
      {"the client's box, the server meanwhile",
       [] {
         std::u16string line = u"\"C:\\Setup\\TrevalaneInstaller.exe\"";
         return TrevalaneInstallerRun(line.data());
       },
       {qtest::BuildFile("installer/main/HalvernInstaller"), "-installDir=" + kServer.folder, "-acceptEULA"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bothtest::Machine machine;
    std::optional<Meanwhile> other;
    bool endedAtBox = false;
    winplat::Faults().OnCall("MessageBoxA", "Installation Completed", [&] {
      other.emplace(c.meanwhile);
      other->UntilItWaitsOrEnds();
      endedAtBox = !other->Running();
      return true;
    });
    EXPECT_EQ(c.interactive(), 0);
    winplat::Faults().Clear();
    ASSERT_TRUE(other) << "no completion box";
    EXPECT_EQ(other->End(), 0) << other->Out();
    EXPECT_TRUE(endedAtBox) << other->Out();
    EXPECT_THAT(other->Out(), Not(HasSubstr(kSetupWaitLine)));
    for (const Product* product : {&kServer, &kClient}) EXPECT_TRUE(winplat::Registry().Exists(product->entry));
  }
  DialogStandIn<InstallerDialogParams>::Set(nullptr);
  DialogStandIn<ClientInstallerOptions>::Set(nullptr);
}

// Holds the setups' turn, then stops itself (as Ctrl-Z stops a setup) until continued.
CHILD_TEST(SetupHolder, Stops) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "Global\\Quarvel.Setup");
  ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
  raise(SIGSTOP);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

// Setups that wait for one stopped while it holds the turn say so once, on standard
// error and in the transcript, naming the process and its state, and go on once it does.
TEST(SetupsAtOnce, AWaitNamesAStoppedHolder) {
  const runtest::BuiltPayload resources;
  bothtest::Machine machine;
  ASSERT_EQ(kClient.install().code, 0);
  const pid_t holder = qtest::StartChild("SetupHolder.Stops");
  const auto stopped = [holder] {
    const std::optional<winplat::HostProcess> process = winplat::HostProcessInfo(holder);
    return process && process->state == 'T';
  };
  for (int i = 0; i < 12000 && !stopped(); ++i) usleep(10 * 1000);
  ASSERT_TRUE(stopped());
  const std::string notice =
      "waiting for the mutex Global\\Quarvel.Setup, held by process " + std::to_string(holder) + " (stopped)";
  Meanwhile install(
      {qtest::BuildFile("installer/main/HalvernInstaller"), "-installDir=" + kServer.folder, "-acceptEULA"});
  Meanwhile uninstall(MachineRun(killtest::EntryLine(kClient.entry)));
  Meanwhile* const waiters[] = {&install, &uninstall};
  for (Meanwhile* waiter : waiters) waiter->UntilItWaitsOrEnds(notice);
  kill(holder, SIGCONT);
  EXPECT_EQ(qtest::WaitChild(holder), 0);
  for (Meanwhile* waiter : waiters) {
    EXPECT_EQ(waiter->End(), 0) << waiter->Out();
    EXPECT_EQ(qtest::Occurrences(waiter->Out(), "winplat: " + notice + "\n"), 1u) << waiter->Out();
    EXPECT_EQ(qtest::Occurrences(waiter->Out(), "winplat: waiting"), 1u) << waiter->Out();
  }
  size_t told = 0;
  for (const winplat::TranscriptEntry& entry : winplat::testing::MachineTranscript())
    told += entry.kind == "Machine" && entry.text == notice;
  EXPECT_EQ(told, 2u);
  EXPECT_TRUE(winplat::Registry().Exists(kServer.entry));
  EXPECT_FALSE(winplat::Registry().Exists(kClient.entry));
}

}  // namespace

}  // namespace setups_at_once_test
