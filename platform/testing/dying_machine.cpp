/*
 * Lets a test program and its re-runs share one test machine. Only the first run, which finds no
 * mark in its environment, makes the machine and sets the mark that the programs it starts
 * inherit.
 */
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "winplat/testing.h"

namespace winplat::testing {

namespace {

const char* const kChildMark = "QUARVEL_DEATH_TEST_MACHINE";

}  // namespace

DyingMachine::DyingMachine() {
  // A run started with the mark holds no machine, so its TranscriptFile is empty.
  if (std::getenv(kChildMark)) return;
  m_machine.emplace();
  setenv(kChildMark, "1", 1);
}

DyingMachine::~DyingMachine() {
  if (m_machine) unsetenv(kChildMark);
}

std::string DyingMachine::TranscriptFile() const {
  if (!m_machine) return "";
  std::ifstream in(m_machine->Root() + "/transcript.log", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace winplat::testing
