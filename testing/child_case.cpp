/*
 * Runs a single gtest case in a child: StartChild forks, names the case and a role in environment
 * variables, and re-executes the running program filtered to that case. In the child,
 * RegisterChildTest registers the case only when the variable names it, and IsChildCase and
 * ChildRole tell a body which side it runs on. WaitChild returns the exit status, -1 on a signal
 * death or wait failure, and the timed form kills the child at its deadline and returns -2.
 */
#include "testing/child_case.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace qtest {

namespace {

const char kCaseVariable[] = "QUARVEL_TEST_CHILD";
const char kRoleVariable[] = "QUARVEL_TEST_CHILD_ROLE";

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class ChildTest : public ::testing::Test {
 public:
  explicit ChildTest(void (*body)()) : m_body(body) {}
  void TestBody() override { m_body(); }

 private:
  void (*m_body)();
};

}  // namespace

pid_t StartChild(const std::string& testName, const std::string& role) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv(kCaseVariable, testName.c_str(), 1);
    setenv(kRoleVariable, role.c_str(), 1);
    // The child runs its one case whichever share of the program started it.
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
    // The console's signals as a program started from a console has them, even where
    // the tests run with them ignored (a background job of a shell).
    for (const int signal : {SIGINT, SIGHUP, SIGTERM}) ::signal(signal, SIG_DFL);
    const std::string filter = "--gtest_filter=" + testName;
    // Runs the same binary again with the filter as its only argument.
    execl("/proc/self/exe", "test-child", filter.c_str(), static_cast<char*>(nullptr));
    // Reached only if exec failed; _exit skips the parent's exit handlers in the forked copy.
    _exit(127);
  }
  return pid;
}

int WaitChild(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal reports -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int WaitChild(pid_t pid, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // A waitpid error, such as no such child, reports -1.
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= end) {
      kill(pid, SIGKILL);
      // Reaps the killed child before reporting the timeout.
      WaitChild(pid);
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int RunChild(const std::string& testName, const std::string& role) { return WaitChild(StartChild(testName, role)); }

bool IsChildCase() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test there is no test info, so the answer is false.
  return info && Variable(kCaseVariable) == std::string(info->test_suite_name()) + "." + info->name();
}

std::string ChildRole() { return Variable(kRoleVariable); }

namespace detail {

bool RegisterChildTest(const char* suite, const char* name, const char* file, int line, void (*body)()) {
  // Registered only in the process whose variable names this case, so an ordinary run never lists
  // these tests.
  if (Variable(kCaseVariable) != std::string(suite) + "." + name) return false;
  ::testing::RegisterTest(suite, name, nullptr, nullptr, file, line,
                          [body]() -> ChildTest* { return new ChildTest(body); });
  return true;
}

}  // namespace detail

}  // namespace qtest
