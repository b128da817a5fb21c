// The install step that associates a file extension with a ProgID below
// HKEY_LOCAL_MACHINE\SOFTWARE\Classes: the extension's default value names the ProgID,
// which holds the description, "DefaultIcon" and "Shell" with one key per verb.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "installer/install_step.h"

// "Quarvel.Halvern.4.28.Settings" as "Quarvel Halvern 4.28 Settings": with at least
// three dots, the first, the second and the last become blanks; else as it is.
std::string ProgIdDisplayName(const std::string& progId);

class RegisterFileAssociationStep : public InstallStep {
 public:
  // (verb name, command line), the first the default verb.
  typedef std::vector<std::pair<std::string, std::string>> Verbs;

  // Writes the keys and records -delRegKey for each (none for "DefaultIcon"); warns
  // when it replaces another association. A failure goes to the failure policy (exit
  // code 112); when that ends the run, the extension is restored first.
  RegisterFileAssociationStep(const std::string& progId, const std::string& extension, const std::string& description,
                              const std::string& icon, const Verbs& verbs);
  // Rollback: the extension's earlier ProgID written back, or the extension key
  // deleted; the ProgID's keys stay.
  ~RegisterFileAssociationStep();

 private:
  void Undo() noexcept;

  std::string m_progIdKey;
  std::string m_extensionKey;
  std::string m_extension;
  bool m_written = false;
  std::string m_previous;
};
