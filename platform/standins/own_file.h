// The uninstaller stand-in's own file, which cannot be deleted while it runs. It goes
// last: scheduled for deletion at the next start with the folders that hold nothing
// else, then, once the site's uninstall entry is gone, moved out to the temporary
// folder of its drive (where it waits for the next start) so that its folders go now.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win/types.h"

namespace winplat {

class OwnFile {
 public:
  // True when the file `path`, which could not be deleted, is the running program's
  // own file `image`: it is this object's from now on.
  bool Claim(const std::string& path, const std::string& image);
  // True when the folder, which could not be removed for not being empty, holds nothing
  // but the own file and the folders claimed before: it goes after the file.
  bool ClaimFolder(const std::string& path);

  // Schedules the deletions of the next start: the file where it will move to, the
  // file, its folders; `beforeChange` runs before each. A user who may not schedule
  // them (5) goes on without.
  void Schedule(const std::function<void()>& beforeChange);
  // The scheduling failed otherwise (a full disk ...): the file stays where it is, for
  // another run.
  bool Failed() const { return m_failed; }
  // Moves the file out and removes its folders, `beforeChange` before each; the options
  // whose paths stay (as "-delDir=..."), none when they go at the next start.
  std::vector<std::string> Remove(const std::function<void()>& beforeChange);

  const std::string& Path() const { return m_file; }

 private:
  std::string m_file;                  // "" until claimed
  std::vector<std::string> m_folders;  // deepest first
  std::string m_moveTo;                // taken in the temporary folder of the file's drive; "" for none
  bool m_scheduled = false;
  bool m_failed = false;
};

// Schedules the deletion of a file or an empty folder at the next start:
// MoveFileExA(MOVEFILE_DELAY_UNTIL_REBOOT), or on the 9x platform a "NUL=" line of
// WININIT.INI's [Rename]; 0 or the Windows code.
DWORD ScheduleDeletion(const std::string& path);

}  // namespace winplat
