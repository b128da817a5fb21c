// Cases run in a child process that the test program starts on itself: a second process
// of the same machine, or a process that starts with nothing cached.
#pragma once

#include <sys/types.h>

#include <string>

namespace qtest {

// Runs this test program again with only the case `testName` ("Suite.Case"), which sees
// `role` through ChildRole() and the machine in force through WINPLAT_ROOT; SIGINT,
// SIGHUP and SIGTERM at their defaults, as a program started from a console has them.
pid_t StartChild(const std::string& testName, const std::string& role = "");
// Exit status of a started child; -1 when it did not exit (it crashed).
int WaitChild(pid_t pid);
// Both: the exit status of a child that ran the case.
int RunChild(const std::string& testName, const std::string& role = "");
// WaitChild for at most `seconds`: -2 when the child still runs then (it is killed).
int WaitChild(pid_t pid, double seconds);

// True in the child started for the running case.
bool IsChildCase();
// The role the running child was started with; "" outside a child.
std::string ChildRole();

namespace detail {
bool RegisterChildTest(const char* suite, const char* name, const char* file, int line, void (*body)());
}  // namespace detail

}  // namespace qtest

// A case that exists only in a child started for it (StartChild("Suite.Name", ...)): the
// program's own runs neither list nor run it. The body may use the gtest assertions.
#define CHILD_TEST(suite, name)                                                                                \
  static void QtestChildBody_##suite##_##name();                                                               \
  [[maybe_unused]] static const bool kQtestChild_##suite##_##name =                                            \
      ::qtest::detail::RegisterChildTest(#suite, #name, __FILE__, __LINE__, &QtestChildBody_##suite##_##name); \
  static void QtestChildBody_##suite##_##name()
