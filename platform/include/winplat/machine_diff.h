// What differs between two states of a machine: its drives' files and folders, its
// registry hives, the security stored for files, the services and programs tables.
// Left out: transcript.log, named objects, the tests' scratch folder tmp/. Layer-only.
#pragma once

#include <string>
#include <vector>

namespace winplat {

// Copies the root of the current machine, as it is now, to `folder` (made; must not
// exist). Throws std::runtime_error when it cannot.
void SnapshotMachine(const std::string& folder);

// One line per difference between the machine roots `before` and `after`, in a fixed
// order:
//   "file added: drive_c/T/A", "folder removed: drive_c/T", "file changed: services.txt"
//   "key added: HKLM [SOFTWARE\Classes\.hsf]", "key changed: HKLM [...]" (its values
//   or security), "key removed: ..."
//   "security added: C:\T", "security removed: ...", "security changed: ..."
// Security lines count only for paths that exist in that root. Empty when the two are
// alike. Throws std::runtime_error when a root cannot be read.
std::vector<std::string> DiffMachines(const std::string& before, const std::string& after);

}  // namespace winplat
