// The install step that creates a folder, and its missing parents as steps of their own.
#pragma once

#include <memory>
#include <string>

#include "installer/install_step.h"
#include "win/win.h"

class CreateDirectoryStep : public InstallStep {
 public:
  enum Flags {
    kMustBeEmpty = 1,            // an existing folder must be empty (else warn, ask or end)
    kNoParents = 2,              // never create a missing parent
    kParentsDefaultSecurity = 4  // missing parents get default security
  };

  // Records -delDir for the path, creates missing parents (outermost first, each
  // recording its -delDir after its child's), then the folder with `security` (null:
  // inherited), its removal at the next start scheduled until the commit. A parent
  // whose removal is pending (made by a killed run) is taken over as one this run made.
  // A folder that is already there counts as committed. May end the run (SilentExit 101
  // to 103).
  CreateDirectoryStep(const std::string& path, SECURITY_ATTRIBUTES* security, int flags);
  // Removes the folder when this step created it and rolls back, then destroys the
  // parent step, which does the same.
  ~CreateDirectoryStep();

  // Commits this step and the parent step, taking their removals at the next start off.
  void Commit() override;

 private:
  static constexpr int kParent = 8;  // a step made for a child's parent

  std::string m_path;
  std::unique_ptr<CreateDirectoryStep> m_parentStep;
  bool m_created = false;
  bool m_removalPending = false;  // its removal at the next start is scheduled
};

// Ends the run (103) when the install folder lies on none of the machine's own drives:
// on a share or on the drive that shows the host's files (GetDriveTypeA answers
// DRIVE_REMOTE), where the uninstaller deletes nothing. A relative folder counts from
// the working folder. The refusal names the folder as given, and the full path it
// stands for when that is written otherwise. Interactive, a box says so too. Nothing
// is written before.
void RefuseFolderOffMachineDrives(const std::string& folder);
