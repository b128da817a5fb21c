// A machine for tests whose statements end the process (death tests). The death-test
// child runs the test again from its start; it must not make a root of its own, which it
// could never remove, so it uses its parent's machine, found through WINPLAT_ROOT.
#pragma once

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "winplat/testing.h"

class DyingMachine {
 public:
  DyingMachine() {
    if (std::getenv(kChildMark)) return;
    m_machine.emplace();
    setenv(kChildMark, "1", 1);
  }
  ~DyingMachine() {
    if (m_machine) unsetenv(kChildMark);
  }
  DyingMachine(const DyingMachine&) = delete;
  DyingMachine& operator=(const DyingMachine&) = delete;

  // The transcript file of the machine, as the children left it (parent side only).
  std::string TranscriptFile() const {
    std::ifstream in(m_machine->Root() + "/transcript.log", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  static constexpr const char* kChildMark = "QUARVEL_DEATH_TEST_MACHINE";
  std::optional<winplat::testing::FreshMachine> m_machine;
};
