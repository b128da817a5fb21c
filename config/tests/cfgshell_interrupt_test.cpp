// cfgshell at its prompt, its input an open pipe, ends on the first Ctrl+C, SIGTERM or
// SIGHUP, with nothing typed and after lines it carried out; what it saved stays. So
// does a `save` waiting for another program's hold on its file, which it leaves as it
// was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "testing/process.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "winplat/testing.h"

namespace cfgshell_interrupt_test {

namespace {

// The suite's limit for anything a test waits for.
constexpr double kLimit = 120;

TEST(CfgShellInterrupted, EndsAtItsPromptOnTheFirstSignal) {
  winplat::testing::FreshMachine machine;
  const std::string shell = qtest::BuildFile("config/cfgshell"), root = machine.Root();
  const std::string input = root + "/input", out = root + "/out", err = root + "/err";
  const struct {
    const char* what;
    std::string lines;
    std::string answer;  // the last line printed before the prompt
  } typed[] = {
      {"nothing typed", "", ""},
      {"after an instruction and a query", "server.acceptDelayMs 350\nq server.acceptDelayMs\n", "350\n"},
      {"after regsave", "server.acceptDelayMs 360\nregsave\nq server.acceptDelayMs\n", "360\n"},
  };
  const struct {
    int signal;
    const char* name;
  } signals[] = {{SIGINT, "Ctrl+C"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "a closed console"}};
  for (const auto& t : typed) {
    for (const auto& s : signals) {
      SCOPED_TRACE(std::string(t.what) + ", " + s.name);
      unlink(input.c_str());
      ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
      const int pipe = open(input.c_str(), O_RDWR | O_CLOEXEC);  // held open: the input never ends
      ASSERT_GE(pipe, 0);
      qtest::Process run({shell}, input, out, err, {"WINPLAT_ROOT=" + root});
      ASSERT_EQ(write(pipe, t.lines.data(), t.lines.size()), static_cast<ssize_t>(t.lines.size()));
      if (!t.answer.empty()) {
        ASSERT_EQ(qtest::WaitForText(out, t.answer, kLimit, 0, &run), t.answer);
      }
      ASSERT_TRUE(qtest::WaitInCall(run.Pid(), SYS_read, STDIN_FILENO, kLimit));
      run.Signal(s.signal);
      EXPECT_EQ(run.Wait(kLimit), 0x3A);
      EXPECT_EQ(qtest::FileText(err), "");
      close(pipe);
    }
  }
  // The next run finds what regsave wrote.
  qtest::WriteFile(input + ".txt", "regload\nq server.acceptDelayMs\n");
  qtest::Process next({shell}, input + ".txt", out, err, {"WINPLAT_ROOT=" + root});
  EXPECT_EQ(next.Wait(kLimit), 0);
  EXPECT_EQ(qtest::FileText(out), "360\n");
}

// `save FILE` while another program holds the file's gate (an flock, as any program of
// the host may take): the save waits for it, the first signal ends the run, and the file
// keeps what an earlier save wrote.
TEST(CfgShellInterrupted, ASaveWaitingForItsFileEndsOnTheFirstSignal) {
  winplat::testing::FreshMachine machine;
  const std::string shell = qtest::BuildFile("config/cfgshell"), root = machine.Root();
  const std::string input = root + "/input", out = root + "/out", err = root + "/err";
  const std::string saved = root + "/drive_c/saved.hsf";
  qtest::WriteFile(input, "save C:\\saved.hsf\n");
  {
    qtest::Process first({shell}, input, out, err, {"WINPLAT_ROOT=" + root});
    ASSERT_EQ(first.Wait(kLimit), 0);
  }
  const std::string earlier = qtest::FileText(saved);
  ASSERT_NE(earlier, "");
  qtest::WriteFile(input, "server.acceptDelayMs 370\nsave C:\\saved.hsf\n");
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    const int gate = open(saved.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(gate, 0);
    ASSERT_EQ(flock(gate, LOCK_EX), 0);
    qtest::Process run({shell}, input, out, err, {"WINPLAT_ROOT=" + root});
    EXPECT_TRUE(qtest::WaitInCall(run.Pid(), SYS_flock, -1, kLimit));
    run.Signal(signal);
    EXPECT_EQ(run.Wait(kLimit), 0x3A);
    close(gate);
    EXPECT_EQ(qtest::FileText(saved), earlier);
  }
}

}  // namespace

}  // namespace cfgshell_interrupt_test
