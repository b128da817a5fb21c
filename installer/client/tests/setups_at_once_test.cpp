// Two setups at once on one machine end as if run one after the other: with both
// products installed, one run is held at a chosen call while another starts as a
// program; the other says that it waits for a setup and goes on once the held one is
// done. After a restart every entry left has its uninstaller, nothing stays in the
// temporary folder and ".hsf" names an installed ProgID, or is gone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "installer/client/tests/both_products.h"
#include "installer/setup_guard.h"
#include "installer/tests/installer_run.h"
#include "installer/tests/killed_uninstall.h"
#include "installer/tests/small_payload.h"
#include "installer/tests/step_support.h"
#include "testing/process.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "winplat/faults.h"
#include "winplat/testing.h"

namespace setups_at_once_test {

namespace {

using bothtest::kClient;
using bothtest::kHsf;
using bothtest::kServer;
using bothtest::Product;
using ::testing::HasSubstr;

const std::string kClasses = "HKLM\\SOFTWARE\\Classes\\";

// A program started while a setup is held; its output on files.
class Meanwhile {
 public:
  explicit Meanwhile(const std::vector<std::string>& argv)
      : m_process(argv, "/dev/null", m_dir.File("out"), m_dir.File("err")) {}

  // Returns once it says that it waits for another setup, or has ended.
  void UntilItWaitsOrEnds() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (Out().find(kSetupWaitLine) == std::string::npos && m_process.Running() &&
           std::chrono::steady_clock::now() < end)
      usleep(10 * 1000);
  }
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

}  // namespace

}  // namespace setups_at_once_test
