#include "installer/file_step.h"

#include "installer/console.h"
#include "installer/install_options.h"
#include "installer/path_tests.h"
#include "installer/reboot_delete.h"
#include "installer/resources.h"

namespace {

CodePageText Ansi(const std::string& text) { return CodePageText(text, 0, kTextAll, GetACP()); }

}  // namespace

InstallFileStep::InstallFileStep(int resourceId, const std::string& path)
    : m_path(path.empty() ? InstallOptions::Global().m_uninstallerPath.Str() : path) {
  RecordFileForUninstall(m_path);
  if (PathExists(Ansi(m_path))) {
    m_committed = true;  // only overwritten: never deleted by the rollback
    ConfirmOverwrite(m_path);
  }
  PrintLine("Installing " + m_path);
  try {
    WriteResourceToFile(m_path, resourceId);
  } catch (...) {
    // The run ends and this step's destructor will not run: remove what was begun.
    if (RollsBack() && PathExists(Ansi(m_path))) RemoveInstalledFile(m_path);
    throw;
  }
  ClearPendingDelete(m_path);
}

InstallFileStep::~InstallFileStep() {
  if (RollsBack()) RemoveInstalledFile(m_path);
}
