// winplat-machine: makes a machine root, runs a Windows command line in one, restarts one,
// looks into one.
//
//   winplat-machine create [--profile NAME] DIR
//   winplat-machine run [--root DIR] [--inherit] [--detached] COMMAND LINE...
//   winplat-machine reboot [DIR]
//   winplat-machine reg query KEY [/s]      (reg_query.cpp)
//   winplat-machine transcript              (transcript.cpp)
//   winplat-machine snapshot DIR            (diff.cpp)
//   winplat-machine diff BEFORE AFTER       (diff.cpp)
//
// `create` makes a machine only in a missing or empty DIR (or one holding only
// ui-script.txt); any other is refused, named with what it holds, and left as it was.
// Without --root or DIR the machine is WINPLAT_ROOT's (else the default one). `run`
// starts the command line (its words joined by blanks, UTF-8 as every command takes and
// prints texts) with CreateProcessA, waits and exits with the program's exit code; when
// it cannot start, with the Windows error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/tools/commands.h"
#include "win/win.h"
#include "winplat/file_system.h"
#include "winplat/machine.h"
#include "winplat/paths.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: winplat-machine create [--profile NAME] DIR\n"
               "       winplat-machine run [--root DIR] [--inherit] [--detached] COMMAND LINE...\n"
               "       winplat-machine reboot [DIR]\n"
               "       winplat-machine reg query KEY [/s]\n"
               "       winplat-machine transcript\n"
               "       winplat-machine snapshot DIR\n"
               "       winplat-machine diff BEFORE AFTER\n");
  return 64;
}

void UseMachine(const std::string& root) {
  if (root.empty()) return;
  setenv("WINPLAT_ROOT", root.c_str(), 1);
  try {
    winplat::UseRoot(root);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::fflush(nullptr);
    std::exit(1);
  }
}

int Create(const std::vector<std::string>& args) {
  std::string profile = winplat::kDefaultProfile, dir;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--profile" && i + 1 < args.size())
      profile = args[++i];
    else if (dir.empty())
      dir = args[i];
    else
      return Usage();
  }
  if (dir.empty()) return Usage();
  try {
    winplat::CreateMachine(dir, profile);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "winplat-machine: %s\n", e.what());
    return 1;
  }
  return 0;
}

// The UTF-8 text in the machine's ANSI code page; false when a character has no byte
// there.
bool ToAnsi(const std::string& text, std::string& ansi) {
  const std::u16string wide = winplat::HostToWide(text);
  const int length = static_cast<int>(wide.size());
  BOOL lacking = FALSE;
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, &lacking);
  if (bytes <= 0 || lacking) return false;
  ansi.assign(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), length, ansi.data(), bytes, nullptr, nullptr);
  return true;
}

int Run(const std::vector<std::string>& args) {
  bool inherit = false, detached = false;
  std::string line;
  size_t i = 0;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    if (args[i] == "--root" && i + 1 < args.size())
      UseMachine(args[++i]);
    else if (args[i] == "--inherit")
      inherit = true;
    else if (args[i] == "--detached")
      detached = true;
    else if (args[i] == "--") {
      ++i;
      break;
    } else {
      return Usage();
    }
  }
  for (; i < args.size(); ++i) line += (line.empty() ? "" : " ") + args[i];
  if (line.empty()) return Usage();
  std::string ansi;
  if (!ToAnsi(line, ansi)) {
    std::fprintf(stderr,
                 "winplat-machine: cannot start the program: its command line holds characters code page %u lacks\n",
                 static_cast<unsigned>(GetACP()));
    ExitProcess(ERROR_NO_UNICODE_TRANSLATION);
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, ansi.data(), nullptr, nullptr, inherit, detached ? DETACHED_PROCESS : 0, nullptr,
                      nullptr, &startup, &process)) {
    DWORD error = GetLastError();
    std::fprintf(stderr, "winplat-machine: cannot start the program: Windows error %u\n", static_cast<unsigned>(error));
    ExitProcess(error);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  ExitProcess(code);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string verb = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (verb == "create") return Create(args);
  if (verb == "run") return Run(args);
  if (verb == "reboot" && args.size() <= 1) {
    if (!args.empty()) UseMachine(args[0]);
    if (const DWORD code = winplat::CarryOutPendingRenames()) {
      std::fprintf(stderr, "winplat-machine: cannot carry out the pending operations: Windows error %u\n",
                   static_cast<unsigned>(code));
      return 1;
    }
    return 0;
  }
  if (verb == "reg") return winplat::tools::RegCommand(args);
  if (verb == "transcript") return winplat::tools::TranscriptCommand(args);
  if (verb == "snapshot") return winplat::tools::SnapshotCommand(args);
  if (verb == "diff") return winplat::tools::DiffCommand(args);
  return Usage();
}
