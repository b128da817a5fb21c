// Runs one case of this test program in a new process (for answers a process keeps
// once it has them): the case does its work only when ZIZER_CHILD_CASE names it.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// Exit status of the child that ran `testName` ("Suite.Case"); -1 when it crashed.
inline int RunCaseInChild(const std::string& testName) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("ZIZER_CHILD_CASE", testName.c_str(), 1);
    std::string filter = "--gtest_filter=" + testName;
    execl("/proc/self/exe", "zizer-child", filter.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True in the child started for the running case.
inline bool IsChildCase() {
  const char* name = std::getenv("ZIZER_CHILD_CASE");
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return name && std::string(name) == std::string(info->test_suite_name()) + "." + info->name();
}
