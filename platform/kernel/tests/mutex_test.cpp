// Mutexes: the owning thread may take one again and alone releases it; a named one is
// one mutex for every process of the machine, freed when its owner ends or is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "testing/child_case.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/testing.h"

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

}  // namespace

}  // namespace mutex_test
