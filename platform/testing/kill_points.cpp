/*
 * Takes snapshots of the whole machine at chosen calls and brings one back later. Every At
 * registration shares a single count, so the snapshots are numbered 1, 2, 3 in the order their
 * calls happen, whichever function each one is for.
 */
#include <filesystem>

#include "winplat/testing.h"
#include "winplat/whole_files.h"

namespace winplat::testing {

namespace fs = std::filesystem;

void RestoreMachine(const std::string& folder) {
  FlushMachineFiles();
  for (const fs::directory_entry& entry : fs::directory_iterator(RootPath()))
    if (entry.path().filename() != "tmp" && entry.path().filename() != "objects") fs::remove_all(entry.path());
  fs::copy(folder, RootPath(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  ResetInProcessState();
}

KillPoints::KillPoints(const std::string& name) : m_folder(RootFile("tmp/" + name)) {
  fs::remove_all(m_folder);
  fs::create_directories(m_folder);
}

void KillPoints::At(const std::string& function, const std::string& match) {
  const std::shared_ptr<std::vector<std::string>> taken = m_taken;
  const std::string folder = m_folder;
  // For example, the first matching call is recorded as "<function> #1" and saves the machine to
  // folder/1.
  Faults().OnCall(function, match, [taken, folder, function] {
    taken->push_back(function + " #" + std::to_string(taken->size() + 1));
    SnapshotMachine(folder + "/" + std::to_string(taken->size()));
    return false;
  });
}

// n counts from zero: Restore(0) brings back folder/1, the first snapshot.
void KillPoints::Restore(size_t n) const { RestoreMachine(m_folder + "/" + std::to_string(n + 1)); }

}  // namespace winplat::testing
