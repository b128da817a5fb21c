/*
 * Registers a file extension under HKEY_LOCAL_MACHINE\SOFTWARE\Classes. The extension's default
 * value gets the ProgID, and the ProgID key gets the description, icon and shell verbs, with
 * delRegKey uninstall options queued for each key written. A failed write goes to
 * HandleRegistrationFailure. Undo restores the previous association or deletes the extension key,
 * but only when RollsBack() is true and the extension value was written. Undo runs from the
 * destructor, and from the constructor before a SilentExit is rethrown.
 */
#include "installer/association_step.h"

#include <exception>

#include "installer/console.h"
#include "installer/install_errors.h"
#include "installer/reg_keys.h"
#include "installer/reg_values.h"
#include "installer/registration_failure.h"
#include "win/win.h"
#include "winwrap/registry.h"

namespace {

// Exit code handed to HandleRegistrationFailure for this step.
constexpr int kExitAssociationFailed = 112;
const char kClassesKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes";
// The full path suits the RUDuv wrappers, while RegOpenKeyExA and RegDeleteKeyA take
// HKEY_LOCAL_MACHINE separately and need the subkey form.
const char kClassesSubKey[] = "SOFTWARE\\Classes";

// Whether HKEY_LOCAL_MACHINE holds the key.
bool MachineKeyExists(const std::string& subKey) {
  HKEY key = nullptr;
  // Opened for query only; any failure to open counts as absent.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void SetDefaultValue(const std::string& keyPath, const std::string& text) {
  // The empty value name addresses the key's default value.
  RUDuv::RegStringWriter writer(keyPath.c_str(), "", text, false);
}

}  // namespace

// Replaces only the first, second and last dots with blanks: "A.B.C.D" becomes "A B C D", and
// "A.B.C.D.E" becomes "A B C.D E". A ProgID with fewer than three dots ("A.B.C", where the second
// dot is the last) comes back unchanged.
std::string ProgIdDisplayName(const std::string& progId) {
  const size_t first = progId.find('.');
  const size_t second = first == std::string::npos ? first : progId.find('.', first + 1);
  const size_t last = progId.rfind('.');
  if (second == std::string::npos || last == second) return progId;
  std::string shown = progId;
  shown[first] = shown[second] = shown[last] = ' ';
  return shown;
}

RegisterFileAssociationStep::RegisterFileAssociationStep(const std::string& progId, const std::string& extension,
                                                         const std::string& description, const std::string& icon,
                                                         const Verbs& verbs)
    : m_progIdKey(std::string(kClassesKey) + "\\" + progId),
      m_extensionKey(std::string(kClassesKey) + "\\" + extension),
      m_extension(extension) {
  std::string previous;
  RUDuv::RegQueryKeyEx query(m_extensionKey.c_str(), "", previous, true);
  // If the query fails, m_previous stays empty, and the step then deletes rather than restores on
  // undo.
  if (query.Succeeded()) m_previous = previous;
  if (!m_previous.empty()) {
    PrintLine("Warning: Replacing file association for extension '" + extension + "' currently associated with " +
              ProgIdDisplayName(m_previous));
  } else {
    PrintLine("Registering file association for extension '" + extension + "'");
  }

  const std::string extensionSubKey = std::string(kClassesSubKey) + "\\" + extension;
  // Checked before any write, so the failure path deletes only a key this step created.
  const bool extensionExisted = MachineKeyExists(extensionSubKey);
  std::string message;
  try {
    SetDefaultValue(m_extensionKey, progId);
    // Set right after the extension value is written, because Undo acts only when it is set.
    m_written = true;
    AppendUninstallOption("delRegKey", m_extensionKey);
    SetDefaultValue(m_progIdKey, description);
    SetDefaultValue(m_progIdKey + "\\DefaultIcon", icon);
    if (!verbs.empty()) {
      const std::string shellKey = m_progIdKey + "\\Shell";
      // The first verb becomes the default verb of the Shell key.
      SetDefaultValue(shellKey, verbs.front().first);
      for (const auto& [verb, command] : verbs) {
        const std::string verbKey = shellKey + "\\" + verb;
        SetDefaultValue(verbKey, verb);
        SetDefaultValue(verbKey + "\\command", command);
        // Uninstall options are appended innermost key first: command, verb, Shell, then the
        // ProgID key.
        AppendUninstallOption("delRegKey", verbKey + "\\command");
        AppendUninstallOption("delRegKey", verbKey);
      }
      AppendUninstallOption("delRegKey", shellKey);
    }
    AppendUninstallOption("delRegKey", m_progIdKey);
    // Success returns here and skips the failure handling below.
    return;
  } catch (const std::exception& e) {
    message = e.what();
  }
  // A key made for a value that could not be written goes again.
  if (!m_written && !extensionExisted && RollsBack()) RegDeleteKeyA(HKEY_LOCAL_MACHINE, extensionSubKey.c_str());
  try {
    // HandleRegistrationFailure receives the prompt, its title, the cancel text, two report lines
    // and the exit code. A return means the installation goes on without this association.
    HandleRegistrationFailure(
        {"Warning: registering file associaton for extension '" + extension + "' failed.\nReason: " + message +
             ".\nDo you want to continue with the installation anyway?",
         "Registering File Association Failed", "Installation canceled by user (registering file association failed)",
         "Warning: registering file association for extension '" + extension + "' failed. Reason: " + message,
         "Registering file association for extension '" + extension + "' failed. Reason: " + message + ", aborting",
         kExitAssociationFailed});
  } catch (const SilentExit&) {
    // The run ends here and no destructor will run for this step: undo now.
    Undo();
    throw;
  }
}

// Undo clears m_written, so a second call does nothing.
RegisterFileAssociationStep::~RegisterFileAssociationStep() { Undo(); }

void RegisterFileAssociationStep::Undo() noexcept {
  if (!RollsBack() || !m_written) return;
  m_written = false;
  // A previous association was read, so it is written back rather than the key being deleted.
  const bool restore = !m_previous.empty();
  try {
    PrintLine("Rollback: removing previously created file association for extension " + m_extension);
    if (restore) {
      SetDefaultValue(m_extensionKey, m_previous);
    } else {
      RUDuv::RegKey key(m_extensionKey.c_str());
      RUDuv::DeleteRegKey(key, false);
    }
  } catch (const std::exception& e) {
    // The nested try keeps a failure while reporting from leaving this noexcept function, which
    // would terminate the process.
    try {
      PrintLine(std::string(restore ? "Restoring" : "Removing") + " file association failed: " + e.what());
      ShowRollbackError(std::string("Unable to ") + (restore ? "restore" : "remove previoisly created") +
                            " file association for extenstion '" + m_extension + "'.\nReason: " + e.what(),
                        restore ? "Restoring File Association Failed" : "Removing File Association Failed");
    } catch (...) {
    }
  }
}
