// Mutexes: the owning thread may take one again and alone releases it; a named one is
// one mutex for every process of the machine, freed when its owner ends or is killed,
// and a wait on it that lasts names its holder.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_case.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/hex.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"

namespace mutex_test {

namespace {

using winplat::testing::FreshMachine;

const char kName[] = "Global\\Mutex.Test";

std::string RootFile(const std::string& name) { return std::string(std::getenv("WINPLAT_ROOT")) + "/" + name; }

// What a wait of another thread gives.
DWORD WaitOnAnotherThread(HANDLE mutex, bool release) {
  DWORD result = WAIT_FAILED;
  std::thread([&] {
    result = WaitForSingleObject(mutex, 0);
    if (release && result == WAIT_OBJECT_0) ReleaseMutex(mutex);
  }).join();
  return result;
}

TEST(Mutex, TheOwningThreadAloneTakesItAgainAndReleasesIt) {
  FreshMachine machine;
  for (const char* name : {static_cast<const char*>(nullptr), kName}) {
    SCOPED_TRACE(name ? name : "unnamed");
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name);
    ASSERT_NE(mutex, nullptr) << GetLastError();
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // owned twice now
    EXPECT_EQ(WaitOnAnotherThread(mutex, false), WAIT_TIMEOUT);
    std::thread([&] {
      EXPECT_FALSE(ReleaseMutex(mutex));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    }).join();
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitOnAnotherThread(mutex, false), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitOnAnotherThread(mutex, true), WAIT_OBJECT_0);
    CloseHandle(mutex);
  }
  // A second name in another spelling is the same mutex.
  HANDLE first = CreateMutexA(nullptr, TRUE, kName);
  HANDLE second = CreateMutexA(nullptr, FALSE, "mutex.test");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(WaitOnAnotherThread(second, false), WAIT_TIMEOUT);
  ReleaseMutex(first);
  CloseHandle(first);
  CloseHandle(second);
}

// Takes the named mutex, says so, and waits until the test lets go ("release"), or is
// killed.
CHILD_TEST(MutexChild, Owner) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, kName);
  ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
  qtest::WriteFile(RootFile("owned"), "owned");
  EXPECT_EQ(qtest::WaitForContent(RootFile("release"), 120), "go");
  EXPECT_TRUE(ReleaseMutex(mutex));
  qtest::WriteFile(RootFile("released"), "released");
  EXPECT_EQ(qtest::WaitForContent(RootFile("end"), 120), "go");
  CloseHandle(mutex);
}

TEST(Mutex, ANamedOneIsTheMachinesUntilItsOwnerLetsGoOrIsKilled) {
  FreshMachine machine;
  HANDLE mutex = CreateMutexA(nullptr, FALSE, kName);
  ASSERT_NE(mutex, nullptr);
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "released");
    for (const char* file : {"owned", "release", "released", "end"}) unlink(RootFile(file).c_str());
    const pid_t child = qtest::StartChild("MutexChild.Owner");
    ASSERT_EQ(qtest::WaitForContent(RootFile("owned"), 120), "owned");
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
    if (killed) {
      ASSERT_EQ(kill(child, SIGKILL), 0);
      qtest::WaitChild(child);
    } else {
      qtest::WriteFile(RootFile("release"), "go");
      ASSERT_EQ(qtest::WaitForContent(RootFile("released"), 120), "released");
    }
    // A wait returns once the other process lets go.
    EXPECT_EQ(WaitForSingleObject(mutex, 60000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    if (!killed) {
      qtest::WriteFile(RootFile("end"), "go");
      EXPECT_EQ(qtest::WaitChild(child), 0);
    }
  }
  CloseHandle(mutex);
}

// The machine's file of the named mutex.
std::string MutexFile(const std::string& key) {
  return RootFile("objects/mutex-" + winplat::Hex(key.data(), key.size()));
}

// The "Machine" lines of the transcript that say what a wait on the mutex waits for,
// once one is there or a minute has passed.
std::vector<std::string> WaitNotices() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::vector<std::string> notices;
  while (notices.empty() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const std::string& text : winplat::Transcript().Texts("Machine"))
      if (text.starts_with("waiting for the mutex ")) notices.push_back(text);
  }
  return notices;
}

// Waits on the mutex on another thread while `holder` holds it: the wait says once that
// it waits for `holder` in `state`; once the holder is killed, it takes the mutex.
void ExpectTheWaitNames(HANDLE mutex, pid_t holder, const std::string& state) {
  winplat::Transcript().Clear();
  DWORD result = WAIT_FAILED;
  std::thread waiter([&] {
    result = WaitForSingleObject(mutex, INFINITE);
    if (!ReleaseMutex(mutex)) result = WAIT_FAILED;
  });
  EXPECT_THAT(WaitNotices(), ::testing::ElementsAre("waiting for the mutex Global\\Mutex.Test, held by process " +
                                                    std::to_string(holder) + " (" + state + ")"));
  kill(holder, SIGKILL);
  qtest::WaitChild(holder);
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0);
}

// A wait that lasts says once which process holds the mutex and in what state: a program
// of the machine stopped while it owns it, and a host process that holds its file's lock.
TEST(Mutex, AWaitThatLastsNamesTheHolder) {
  FreshMachine machine;
  HANDLE mutex = CreateMutexA(nullptr, FALSE, kName);
  ASSERT_NE(mutex, nullptr);
  const pid_t owner = qtest::StartChild("MutexChild.Owner");
  ASSERT_EQ(qtest::WaitForContent(RootFile("owned"), 120), "owned");
  ASSERT_EQ(kill(owner, SIGSTOP), 0);
  ExpectTheWaitNames(mutex, owner, "stopped");

  const int fd = open(MutexFile("MUTEX.TEST").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int locked[2];
  ASSERT_EQ(pipe(locked), 0);
  const pid_t host = fork();
  if (host == 0) {
    flock(fd, LOCK_EX);
    (void)!write(locked[1], "l", 1);
    pause();
    _exit(0);
  }
  close(fd);
  close(locked[1]);
  char byte = 0;
  ASSERT_EQ(read(locked[0], &byte, 1), 1);
  close(locked[0]);
  ExpectTheWaitNames(mutex, host, "sleeping");
  CloseHandle(mutex);
}

// A file made under a narrow umask is still every user's to open.
TEST(Mutex, ItsFileIsEveryUsersToOpen) {
  FreshMachine machine;
  const mode_t old = umask(077);
  HANDLE mutex = CreateMutexA(nullptr, FALSE, kName);
  umask(old);
  ASSERT_NE(mutex, nullptr);
  struct stat st;
  ASSERT_EQ(stat(MutexFile("MUTEX.TEST").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  CloseHandle(mutex);
}

}  // namespace

}  // namespace mutex_test
