// What an installer call prints to standard output, and how it ends.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "installer/install_errors.h"
#include "testing/temp_dir.h"

struct Printed {
  std::string text;         // everything written to standard output
  std::optional<int> exit;  // the code of the SilentExit that ended the call
};

// Runs the call with standard output sent to a scratch file of the machine.
template <class Call>
Printed RunPrinting(Call call) {
  qtest::TempDir dir("stdout");
  const std::string file = dir.File("stdout");
  std::fflush(stdout);
  const int saved = dup(1);
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, 1);
  close(fd);
  Printed printed;
  try {
    call();
  } catch (const SilentExit& e) {
    printed.exit = e.Code();
  } catch (...) {
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    throw;
  }
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  printed.text = qtest::ReadFile(file);
  return printed;
}
