// The stand-ins' registration with the layer, and the main of a stand-in program.
#include "platform/standins/standins.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "win/win.h"
#include "winplat/command_line.h"
#include "winplat/files.h"
#include "winplat/handles.h"
#include "winplat/ini.h"
#include "winplat/paths.h"

namespace winplat {

void RegisterCfgModule();

bool SamePath(const std::string& a, const std::string& b) {
  return EqualNoCase(WideToAnsi(FullWindowsPath(AnsiToWide(a.c_str()))),
                     WideToAnsi(FullWindowsPath(AnsiToWide(b.c_str()))));
}

void RegisterStandins() {
  RegisterProgramKind("server", ServerProgram);
  RegisterProgramKind("uninstaller", UninstallerProgram);
  RegisterProgramKind("recorder", RecorderProgram);
  RegisterCfgModule();
}

namespace {

// A child that waits for this process to end, then does `work`.
void AfterThisProcess(const std::function<void()>& work) {
  int self = static_cast<int>(syscall(SYS_pidfd_open, getpid(), 0));
  pid_t child = fork();
  if (child == 0) {
    ForgetHeldFilesAfterFork();  // the files this process holds go when it ends
    pollfd fd{self, POLLIN, 0};
    while (self >= 0 && poll(&fd, 1, -1) < 0) {
    }
    work();
    _exit(0);
  }
  if (self >= 0) close(self);
  if (child < 0) work();
}

}  // namespace

void RunStandinMain(const std::string& kind) {
  auto body = ProgramKind(kind);
  if (!body) ExitProcess(ERROR_BAD_EXE_FORMAT);
  ProgramContext context;
  context.commandLine = GetCommandLineW();
  for (const auto& argument : SplitCommandLine(context.commandLine)) context.arguments.push_back(WideToAnsi(argument));
  char image[1024];
  DWORD n = GetModuleFileNameA(nullptr, image, sizeof image);
  context.image.assign(image, n < sizeof image ? n : 0);
  context.inherited = ImportedHandles();
  context.afterExit = AfterThisProcess;
  ExitProcess((*body)(context));
}

}  // namespace winplat
