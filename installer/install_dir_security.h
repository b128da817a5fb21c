// The install folder with an access list of its own: SYSTEM and the administrators full
// control, everybody else (Authenticated Users from Windows 2000 on, Everyone before)
// read and execute, nothing inherited from the parent folder.
#pragma once

#include <memory>
#include <string>

#include "installer/directory_step.h"
#include "win/win.h"

class Acl;

class InstallDirSecurity {
 public:
  InstallDirSecurity() = default;
  InstallDirSecurity(const InstallDirSecurity&) = delete;
  InstallDirSecurity& operator=(const InstallDirSecurity&) = delete;
  // Destroys the folder step: the folder goes unless it was committed.
  ~InstallDirSecurity() = default;

  // Reports a failure when the volume of the install folder keeps no access lists; a
  // failure to read the volume's flags is no failure.
  void CheckVolumeSupportsAcls();
  // Creates the install folder (and its missing parents) as a step, with the protected
  // list unless a failure was reported; then protects a folder that existed. May end
  // the run (101 to 103 from the folder step, 108 from ReportFailure).
  void SecureInstallDirectory();
  void Commit();
  // The three entries, inherited by everything below (SetEntriesInAclA).
  void BuildDirectoryAcl(Acl& acl);
  // Sets the protected list on the folder unless its list is protected already and
  // grants no right to write, delete or change it to anyone but SYSTEM and the
  // administrators. Failures to read are ignored (the list is set); failures to set go
  // to ReportFailure.
  void ProtectExistingDirectory();
  // The first failure only: "Securing intallation directory failed: <text>" as a
  // warning (-force), a question (interactive) or the end of the run (108).
  void ReportFailure(const std::string& text);

  bool Failed() const { return m_failed; }

 private:
  bool m_failed = false;
  std::unique_ptr<CreateDirectoryStep> m_folderStep;
};

// Whether an existing folder's list may stay as it is: protected, and no explicit entry
// grants data, append, extended-attribute, attribute, child-deletion, DELETE, WRITE_DAC,
// WRITE_OWNER, GENERIC_WRITE or GENERIC_ALL to a SID other than S-1-5-18 and
// S-1-5-32-544. Throws SystemError when the entries cannot be read.
bool KeepsExistingFolderList(WORD control, PACL dacl);
