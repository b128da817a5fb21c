// Host-name lookup jobs over the test machine's hosts file.
#include "SSH2/quassh/net/host_lookup.h"
#include "platform/ws2/tests/loopback.h"
#include "testing/thrown.h"
#include "win/kernel.h"
#include "winplat/machine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace host_lookup_tests {

namespace {

using SSH::JobRef;
using SSH::ResolveHostAddress;
using SSH::ResolveHostName;

// Writes the test machine's hosts file in binary mode so the "\r\n" line ends are kept as written.
void WriteHosts(const std::string& text) {
  std::ofstream(winplat::RootFile("drive_c/WINDOWS/system32/drivers/etc/hosts"), std::ios::binary) << text;
}

// The address is passed to in_addr as it stands, so it must already be in network order, as
// GetAddresses and inet_addr give it.
std::string Dotted(std::uint32_t address) {
  in_addr a;
  a.s_addr = address;
  return inet_ntoa(a);
}

// "a.b.c.d a.b.c.d", or "error N: description".
std::string Lookup(const std::string& name) {
  // The JobRef holds the requester's reference and frees the job when it goes out of scope.
  JobRef<ResolveHostName> job(new ResolveHostName);
  job->SetHost(name);
  job->Start();
  // A zero timeout means the done event must already be set once Start returns.
  EXPECT_EQ(WaitForSingleObject(job->DoneEvent(), 0), WAIT_OBJECT_0);
  // Failures are reported as the job's code and description; successes as the addresses, separated
  // by spaces.
  if (!job->Succeeded()) return "error " + std::to_string(job->GetErrorCode()) + ": " + job->GetErrorDesc();
  std::string out;
  for (std::uint32_t a : job->GetAddresses()) out += (out.empty() ? "" : " ") + Dotted(a);
  return out;
}

TEST(ResolveHostName, ResultsAndErrors) {
  winplat::testing::FreshMachine machine;  // sockets are started by the job itself
  // "pair" has two lines, and its addresses come back in the order of the file.
  WriteHosts("127.0.0.1 localhost\r\n10.0.0.7 pair\r\n10.0.0.3 pair\r\n");
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"localhost", "127.0.0.1"},
      {"pair", "10.0.0.7 10.0.0.3"},
      {"10.9.8.7", "10.9.8.7"},
      {"nowhere.example", "error 11001: gethostbyname() failed: Windows error 11001: No such host is known."},
  };
  for (const Case& c : cases) EXPECT_EQ(Lookup(c.name), c.expected) << c.name;
  // Each job starts and ends its own use of sockets.
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(ResolveHostAddress, NamesOfAnAddress) {
  winplat::testing::FreshMachine machine;
  WriteHosts("127.0.0.1 localhost loopback\r\n127.0.0.1 me\r\n");
  struct Case {
    const char* address;
    const char* expected;
  } cases[] = {
      {"127.0.0.1", "localhost loopback me"},
      {"10.9.9.9", "error 11001: gethostbyaddr() failed: Windows error 11001: No such host is known."},
  };
  for (const Case& c : cases) {
    JobRef<ResolveHostAddress> job(new ResolveHostAddress);
    job->SetAddress(inet_addr(c.address));
    // The results are read right after Start; the running-job test below shows that the readers
    // throw while the body runs.
    job->Start();
    std::string out;
    if (!job->Succeeded()) {
      out = "error " + std::to_string(job->GetErrorCode()) + ": " + job->GetErrorDesc();
    } else {
      for (const std::string& n : job->GetNames()) out += (out.empty() ? "" : " ") + n;
    }
    EXPECT_EQ(out, c.expected) << c.address;
  }
}

// A job that calls one of its own readers while its body still runs, and may drop
// its requester's reference there.
class ReadingWhileRunning : public ResolveHostName {
 public:
  // Called from OnEnd, so the reader runs while the job still counts as running.
  std::function<void(ResolveHostName&)> read;
  std::string thrown;
  // When set, the destructor raises the flag, so a test can see exactly when the job is freed.
  bool* deleted = nullptr;
  ~ReadingWhileRunning() override {
    if (deleted) *deleted = true;
  }
  void OnEnd() override {
    try {
      // Any reader that refuses a running job throws ThreadErr, and its text is kept for the test
      // to compare.
      read(*this);
    } catch (const ThreadErr& e) {
      thrown = e.what();
    }
  }
};

TEST(ResolveHostName, ReadersRefuseARunningJob) {
  winplat::testing::FreshMachine machine;
  struct Case {
    const char* expected;
    std::function<void(ResolveHostName&)> read;
  } cases[] = {
      {"ResolveHostName::SetHost(): thread is running", [](ResolveHostName& j) { j.SetHost("x"); }},
      {"ResolveHostName::Succeeded(): thread is running", [](ResolveHostName& j) { j.Succeeded(); }},
      {"ResolveHostName::GetAddresses(): thread is running", [](ResolveHostName& j) { j.GetAddresses(); }},
      {"ResolveHostName::GetErrorCode(): thread is running", [](ResolveHostName& j) { j.GetErrorCode(); }},
      {"ResolveHostName::GetErrorDesc(): thread is running", [](ResolveHostName& j) { j.GetErrorDesc(); }},
  };
  for (const Case& c : cases) {
    auto* job = new ReadingWhileRunning;
    // The raw pointer reaches the test hooks while held keeps the requester's reference alive for
    // each case.
    JobRef<ResolveHostName> held(job);
    job->read = c.read;
    job->SetHost("localhost");
    job->Start();
    // Each reader names itself in the text of its ThreadErr.
    EXPECT_EQ(job->thrown, c.expected);
    EXPECT_TRUE(job->Succeeded());  // readable once the body has ended
  }
}

TEST(ResolveHostName, DroppedWhileRunningLivesUntilTheBodyEnds) {
  winplat::testing::FreshMachine machine;
  bool deleted = false;
  auto* job = new ReadingWhileRunning;
  job->deleted = &deleted;
  // Allocated on the heap so the reader can delete it in the middle of the job's body.
  auto* held = new JobRef<ResolveHostName>(job);
  EXPECT_EQ(job->References(), 1);
  job->read = [&](ResolveHostName& j) {
    delete held;  // the requester lets go while the body runs
    EXPECT_FALSE(deleted);
    // Even with the requester's reference gone, the count is still 1, so the job holds a reference
    // of its own while its body runs.
    EXPECT_EQ(j.References(), 1);
  };
  job->SetHost("localhost");
  job->Start();
  // The job is freed only after the body ends, before Start returns.
  EXPECT_TRUE(deleted);
}

}  // namespace

}  // namespace host_lookup_tests
