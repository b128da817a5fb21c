// KeypairGenerator's eight files stay one set: a console signal while its commit waits
// for another program, a closed output pipe and a rename that fails each leave the files
// of one run, judged by the public keys they hold (ssh-keygen for the SSH2 file, the hex
// record, both keypair files).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "generator_run.h"
#include "testing/judges.h"
#include "testing/process.h"
#include "win/kernel.h"
#include "winplat/testing.h"

namespace generator_commit_tests {

using namespace keytest;
using namespace generator_run;

namespace {

// The order of the commit's renames.
const std::vector<std::string> kCommitOrder = {"A_HalvernKeypair",   "A_TrevalaneKeypair", "A_HcfgHexPublicKey",
                                               "A_SSH2PublicKey",    "B_HalvernKeypair",   "B_TrevalaneKeypair",
                                               "B_HcfgHexPublicKey", "B_SSH2PublicKey"};

// What is wrong with the files' keys as one set, against the keys of the earlier run:
// "" when each keypair's four files hold one key and all eight come from one run.
std::string SetFault(const std::map<std::string, std::string>& keys,
                     const std::map<std::string, std::string>& earlier) {
  std::string fault;
  std::set<bool> runs;  // whether a file is the earlier run's
  for (const char letter : {'A', 'B'}) {
    std::set<std::string> blobs;
    for (const auto& [name, blob] : keys) {
      if (name[0] != letter) continue;
      blobs.insert(blob);
      runs.insert(blob == earlier.at(name));
    }
    if (blobs.size() != 1) fault += std::string(1, letter) + "'s four files hold different keys; ";
  }
  if (runs.size() != 1) fault += "the files of two runs";
  return fault;
}

// Whether `pid` waits for an flock of the file with inode `inode`, as /proc/locks shows
// its blocked lock ("1: -> FLOCK  ADVISORY  WRITE <pid> <dev>:<inode> 0 EOF").
bool WaitsForFlock(pid_t pid, ino_t inode) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, arrow, kind, advisory, mode, holder, file;
    fields >> number >> arrow >> kind >> advisory >> mode >> holder >> file;
    const std::string suffix = ":" + std::to_string(inode);
    if (arrow == "->" && kind == "FLOCK" && holder == std::to_string(pid) && file.size() > suffix.size() &&
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
      return true;
  }
  return false;
}

// Whether `pid` holds an flock of the file with inode `inode` ("1: FLOCK  ADVISORY  WRITE
// <pid> <dev>:<inode> 0 EOF").
bool HoldsFlock(pid_t pid, ino_t inode) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, holder, file;
    fields >> number >> kind >> advisory >> mode >> holder >> file;
    const std::string suffix = ":" + std::to_string(inode);
    if (kind == "FLOCK" && holder == std::to_string(pid) && file.size() > suffix.size() &&
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
      return true;
  }
  return false;
}

class GeneratorCommit : public Generator {
 protected:
  // The program started in the working folder, its streams beside it.
  std::unique_ptr<qtest::Process> Launch() {
    return std::make_unique<qtest::Process>(
        std::vector<std::string>{"sh", "-c",
                                 "cd " + qtest::Quote(Work()) + " && umask 022 && exec " + qtest::Quote(m_program)},
        "", m_dir.File("stdout"), m_dir.File("stderr"));
  }
  // Waits (the suite's limit) until the run waits for an flock of the file `inode`.
  static bool WaitForFlock(qtest::Process& run, ino_t inode) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!WaitsForFlock(run.Pid(), inode) && run.Running() && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return WaitsForFlock(run.Pid(), inode);
  }
};

// The run waits for the gate of each file in turn (an flock, as any program of the host
// may take) as its commit takes what it needs, and is signalled there, once or twice
// 0 to 20 ms apart: it ends, and the eight files stay the earlier set, whole.
TEST_F(GeneratorCommit, ASignalWhileTheCommitWaitsForAFileKeepsTheEarlierSet) {
  Generate();
  const std::map<std::string, std::string> earlier = PublicKeys(Work());
  ASSERT_EQ(SetFault(earlier, earlier), "");
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  for (size_t k = 0; k < kCommitOrder.size(); ++k) {
    const int second = k % 2 ? signals[(k + 1) % 3] : 0, delay = static_cast<int>(k % 3) * 10;
    const std::string what =
        "signal " + std::to_string(signals[k % 3]) +
        (second ? " and " + std::to_string(second) + " " + std::to_string(delay) + " ms later" : "") +
        " while the commit waits for " + kCommitOrder[k];
    const int gate = ::open(Path(kCommitOrder[k]).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(gate, 0) << what;
    ASSERT_EQ(::flock(gate, LOCK_EX), 0) << what;
    struct stat held {};
    ASSERT_EQ(::fstat(gate, &held), 0);
    const std::unique_ptr<qtest::Process> run = Launch();
    EXPECT_TRUE(WaitForFlock(*run, held.st_ino)) << what << ": the run never waited there\n"
                                                 << FileBytes(m_dir.File("stderr"));
    run->Signal(signals[k % 3]);
    if (second) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      run->Signal(second);
    }
    const int status = run->Wait(60);
    ::close(gate);
    // A second signal while the end is under way ends the run at once, by the default
    // action of one of the two.
    EXPECT_TRUE(status == 0x3A || (second && (status == 128 + second || status == 128 + signals[k % 3])))
        << what << ": " << status;
    EXPECT_EQ(PublicKeys(Work()), earlier) << what;
  }
  Generate();
  EXPECT_EQ(Listing(), kAllFiles);
}

// The machine's lock held by a stopped program as the commit comes to take it: the first
// signal ends the run, and the eight files stay the earlier set.
TEST_F(GeneratorCommit, ASignalWhileTheCommitWaitsForAStoppedHoldersLockKeepsTheEarlierSet) {
  Generate();
  const std::map<std::string, std::string> earlier = PublicKeys(Work());
  const std::string lock = m_machine.Root() + "/meta/machine.lock";
  struct stat lockFile {};
  ASSERT_EQ(::stat(lock.c_str(), &lockFile), 0);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const std::string what = "signal " + std::to_string(signal);
    // The run parked at a file's gate until the lock is held.
    const int gate = ::open(Path(kCommitOrder[0]).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(gate, 0);
    ASSERT_EQ(::flock(gate, LOCK_EX), 0);
    struct stat held {};
    ASSERT_EQ(::fstat(gate, &held), 0);
    const std::unique_ptr<qtest::Process> run = Launch();
    EXPECT_TRUE(WaitForFlock(*run, held.st_ino)) << what;
    qtest::Process holder({"flock", lock, "sleep", "600"}, "", "", "");
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!HoldsFlock(holder.Pid(), lockFile.st_ino) && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    holder.Signal(SIGSTOP);
    ::close(gate);
    EXPECT_TRUE(WaitForFlock(*run, lockFile.st_ino)) << what;
    run->Signal(signal);
    EXPECT_EQ(run->Wait(60), 0x3A) << what;
    holder.Signal(SIGCONT);
    EXPECT_EQ(PublicKeys(Work()), earlier) << what;
  }
}

// A pipe whose reader goes after five lines: the run goes on, its writes failing, and
// puts its eight files in place.
TEST_F(GeneratorCommit, AClosedOutputPipeLetsTheRunFinish) {
  Generate();
  const std::map<std::string, std::string> earlier = PublicKeys(Work());
  const std::string status = m_dir.File("status");
  const std::string out = winplat::testing::RunCommand(
      "cd " + qtest::Quote(Work()) + " && umask 022 && (" + qtest::Quote(m_program) + " 2>" +
      qtest::Quote(m_dir.File("stderr")) + "; echo $? >" + qtest::Quote(status) + ") | head -n 5");
  EXPECT_EQ(Lines(out).size(), 5u) << out;
  EXPECT_EQ(FileBytes(status), "0\n");
  EXPECT_EQ(FileBytes(m_dir.File("stderr")), "");
  const std::map<std::string, std::string> keys = PublicKeys(Work());
  EXPECT_EQ(SetFault(keys, earlier), "");
  for (const std::string& name : kAllFiles) EXPECT_NE(keys.at(name), earlier.at(name)) << name;
  EXPECT_EQ(Listing(), kAllFiles);
}

// A program of the machine holds one file open as the run's commit comes to it: the
// rename fails, the run ends with its ERROR line and 1, and the eight files are the
// earlier run's byte for byte, with no temporary left beside them.
TEST_F(GeneratorCommit, AFailedRenameKeepsTheEarlierSet) {
  Generate();
  const std::map<std::string, std::string> earlier = Contents(Work());
  for (const std::string& name : {kCommitOrder[0], kCommitOrder[3], kCommitOrder[7]}) {
    const std::string windowsPath = winplat::testing::AnsiPath(Path(name));
    HANDLE held = CreateFileA(windowsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << name << ": " << GetLastError();
    const Outcome run = Start();
    CloseHandle(held);
    EXPECT_EQ(run.exitCode, 1) << name;
    EXPECT_EQ(run.err, "ERROR: MoveFileExA() failed: Windows error: 32: The file is in use by another process.\n")
        << name;
    EXPECT_EQ(Contents(Work()), earlier) << name;
    EXPECT_EQ(Listing(), kAllFiles) << name;  // no temporary or copy left behind
  }
  Generate();
  EXPECT_EQ(Listing(), kAllFiles);
}

}  // namespace

}  // namespace generator_commit_tests
