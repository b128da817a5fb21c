#include <cstring>
#include <string>

#include "VoRarEzu/path_utils.h"
#include "installer/client/path_edit.h"
#include "installer/install_options.h"
#include "win/win.h"

void RunClientProgram() {
  const UINT ansi = GetACP();
  const CodePageText program =
      JoinPath(InstallOptions::Global().m_installDir, CodePageText("trevalane.exe", 13, ansi), '\\');
  const std::string command = "\"" + std::string(program.Data(), program.Length()) + "\"";
  // The command line lives in a buffer of MAX_PATH + 1 characters; one that does not
  // fit is not started rather than cut into another command.
  char buffer[MAX_PATH + 1] = {};
  if (command.size() >= sizeof buffer) return;
  std::memcpy(buffer, command.c_str(), command.size() + 1);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessA(nullptr, buffer, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}
