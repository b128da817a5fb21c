// A write to a pipe whose reader has gone fails, as on Windows, and the program goes
// on; the programs it starts get the host's default back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/child_case.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/paths.h"
#include "winplat/testing.h"

namespace closed_pipe_test {

namespace {

std::string RootFile(const std::string& name) { return std::string(std::getenv("WINPLAT_ROOT")) + "/" + name; }

// Standard output on a pipe nobody reads any more: the write fails with EPIPE, and the
// child goes on to say so.
CHILD_TEST(ClosedPipeChild, Writes) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  ASSERT_EQ(dup2(ends[1], STDOUT_FILENO), STDOUT_FILENO);
  errno = 0;
  const bool written = std::fputs("a line\n", stdout) >= 0 && std::fflush(stdout) == 0;
  const int error = errno;
  std::clearerr(stdout);
  qtest::WriteFile(RootFile("went on"), std::string(written ? "written" : "failed") + " " + std::to_string(error));
}

// The signal mask of a process in /proc: the bit of SIGPIPE in the line `field`.
bool PipeBit(const std::string& status, const std::string& field) {
  const size_t at = status.find("\n" + field + ":");
  if (at == std::string::npos) return false;
  const unsigned long long mask = std::stoull(status.substr(at + field.size() + 2), nullptr, 16);
  return (mask >> (SIGPIPE - 1)) & 1;
}

TEST(ClosedPipe, AWriteFailsAndTheProgramGoesOn) {
  winplat::testing::FreshMachine machine;
  EXPECT_EQ(qtest::RunChild("ClosedPipeChild.Writes"), 0);
  EXPECT_EQ(qtest::FileText(RootFile("went on")), "failed " + std::to_string(EPIPE));
  // The code a file call gives such a write, and its text.
  EXPECT_EQ(winplat::FileErrorFromErrno(EPIPE), static_cast<DWORD>(ERROR_NO_DATA));
  EXPECT_EQ(winplat::testing::SystemText(ERROR_NO_DATA), "The pipe is being closed.\r\n");
}

TEST(ClosedPipe, StartedProgramsGetTheHostsDefault) {
  winplat::testing::FreshMachine machine;
  const std::string self = qtest::FileText("/proc/self/status");
  EXPECT_TRUE(PipeBit(self, "SigCgt"));
  EXPECT_FALSE(PipeBit(self, "SigIgn"));
  const std::string child = winplat::testing::RunCommand("cat /proc/self/status");
  EXPECT_FALSE(PipeBit(child, "SigCgt"));
  EXPECT_FALSE(PipeBit(child, "SigIgn"));
  // A pipeline of the host's programs behaves as anywhere: the writer ends by the
  // signal, saying nothing.
  EXPECT_EQ(winplat::testing::RunCommand("(yes | head -n 1 >/dev/null) 2>&1"), "");
}

}  // namespace

}  // namespace closed_pipe_test
