/*
 * Makes a throwaway test machine in a fresh temporary folder and makes it the one in use. The
 * process and the programs it starts find it through WINPLAT_ROOT. The destructor puts back the
 * earlier WINPLAT_ROOT, drops the root and deletes the whole temporary folder. Each profile change
 * resets the in-process state afterwards.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "winplat/file_system.h"
#include "winplat/testing.h"

namespace winplat::testing {

namespace {

std::string MakeTempRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/winplat-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("FreshMachine: mkdtemp failed");
  // With TMPDIR unset or empty, this gives a path such as "/tmp/winplat-test-ab12cd/root". The
  // destructor removes its parent, the whole mkdtemp folder.
  return pattern + "/root";
}

}  // namespace

FreshMachine::FreshMachine(const std::string& profile) : m_root(MakeTempRoot()) {
  CreateMachine(m_root, profile);
  // The earlier value is kept so that the destructor can put it back, or unset the variable if
  // there was none.
  if (const char* env = std::getenv("WINPLAT_ROOT")) {
    m_hadEnv = true;
    m_previousEnv = env;
  }
  // Child processes started by the test find the same machine.
  setenv("WINPLAT_ROOT", m_root.c_str(), 1);
  UseRoot(m_root);
}

FreshMachine::~FreshMachine() {
  if (m_hadEnv)
    setenv("WINPLAT_ROOT", m_previousEnv.c_str(), 1);
  else
    unsetenv("WINPLAT_ROOT");
  UseRoot("");
  // With WINPLAT_KEEP_ROOT set, the folder stays on disk. Errors while removing it are ignored.
  if (!std::getenv("WINPLAT_KEEP_ROOT")) {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(m_root).parent_path(), ec);
  }
}

void FreshMachine::SetCodePages(UINT ansi, UINT oem) {
  winplat::SetProfileValue("codepages", "ansi", std::to_string(ansi));
  winplat::SetProfileValue("codepages", "oem", std::to_string(oem));
  ResetInProcessState();
}

void FreshMachine::SetProfileValue(const std::string& section, const std::string& key, const std::string& value) {
  winplat::SetProfileValue(section, key, value);
  ResetInProcessState();
}

void FreshMachine::Reboot() { testing::Reboot(); }

// A reboot here only carries out the renames that were left pending.
void Reboot() { CarryOutPendingRenames(); }

}  // namespace winplat::testing
