// archive-unpack-bench: unpacks the program's archive resource (BINARY/130; give it
// with WINPLAT_RESOURCE_DIR) into C:\T of the machine WINPLAT_ROOT names, as the
// installer does, and keeps the files. Prints what it installs; exit 1 on failure.
#include <cstdio>
#include <exception>
#include <string>

#include "installer/install_errors.h"
#include "installer/install_options.h"
#include "installer/lzma_stream_writer.h"
#include "installer/resources.h"
#include "win/win.h"

int main() {
  const std::string folder = "C:\\T";
  InstallOptions& options = InstallOptions::Global();
  options.m_installDir = CodePageText(folder, 0, kTextAll, GetACP());
  options.m_mainProgramPath = CodePageText(folder + "\\Halvern.exe", 0, kTextAll, GetACP());
  options.m_uninstallerPath = CodePageText(folder + "\\uninst.exe", 0, kTextAll, GetACP());
  options.m_force = true;
  CreateDirectoryA(folder.c_str(), nullptr);
  try {
    WriteFilesFromLzmaStream step;
    step.Write(kArchiveResource, folder);
    step.Commit();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "archive-unpack-bench: %s\n", e.what());
    return 1;
  } catch (const SilentExit& e) {
    return e.Code();
  }
  return 0;
}
