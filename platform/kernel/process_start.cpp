// CreateProcessA: finds the program a command line names and runs it as an
// in-process stand-in or as a Linux child, with the inherited handles.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "file_shares.h"
#include "process_object.h"
#include "win/win.h"
#include "winplat/command_line.h"
#include "winplat/faults.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/programs.h"
#include "winplat/transcript.h"
#include "winplat/whole_files.h"

// The child's environment is built from this process's own.
extern char** environ;

namespace winplat {

namespace {

// rfind gives npos when there is no backslash, and npos + 1 is 0, so a bare name comes back whole;
// "C:\dir\a.exe" gives "a.exe".
std::u16string BaseName(const std::u16string& path) { return path.substr(path.rfind(u'\\') + 1); }

// A name without an extension gets ".exe".
std::u16string WithExtension(const std::u16string& path) {
  // Only the base name is looked at, so "C:\x.y\tool" becomes "C:\x.y\tool.exe" while "a.bat"
  // stays as it is.
  return BaseName(path).find(u'.') == std::u16string::npos ? path + u".exe" : path;
}

// The paths the line may name: its quoted first word, or each blank-separated prefix.
std::vector<std::u16string> Candidates(const std::u16string& line) {
  std::vector<std::u16string> out;
  // An unclosed quote takes the rest of the line as the path.
  if (!line.empty() && line[0] == u'"') {
    size_t close = line.find(u'"', 1);
    out.push_back(WithExtension(line.substr(1, close == std::u16string::npos ? close : close - 1)));
    return out;
  }
  // Each non-blank character followed by a blank or by the end closes a prefix. For `C:\Program
  // Files\app.exe -x` that gives "C:\Program.exe", then "C:\Program Files\app.exe", then the whole
  // line unchanged, because "app.exe -x" has a dot. An empty line or an all-blank line gives no
  // candidates.
  for (size_t at = 0; at <= line.size(); ++at) {
    if (at == line.size() || line[at] == u' ' || line[at] == u'\t')
      if (at > 0 && line[at - 1] != u' ' && line[at - 1] != u'\t') out.push_back(WithExtension(line.substr(0, at)));
  }
  return out;
}

// Directories, other non-regular files and paths that fail to map do not count.
bool IsRegularFile(const HostPath& host) {
  struct stat st;
  return !host.error && host.exists && stat(host.path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether a stand-in plays the program; `error` gets the code of a programs.ini that
// cannot be used.
bool HasStandIn(const std::u16string& path, DWORD& error) {
  // The in-process table is asked first, then the [programs] keys of programs.ini. An unusable
  // programs.ini sets error and finds no kind, so the result is false.
  const std::string base = WideToAnsi(BaseName(path));
  return Programs().InProcess(base) || Programs().KindOfMissing(base, &error);
}

// error is nonzero when no program was found, and path is empty then.
struct Image {
  std::u16string path;  // full Windows path
  HostPath host;
  DWORD error = 0;
};

// The first candidate that is a file; else the first that a stand-in plays.
Image FindImage(const std::u16string& line) {
  std::vector<std::u16string> candidates = Candidates(line);
  if (candidates.empty()) return {u"", {}, ERROR_FILE_NOT_FOUND};
  for (const auto& c : candidates) {
    HostPath host = MapToHost(c);
    if (IsRegularFile(host)) return {FullWindowsPath(c), host, 0};
  }
  for (const auto& c : candidates) {
    DWORD error = 0;
    if (HasStandIn(c, error)) return {FullWindowsPath(c), MapToHost(c), 0};
    // An unusable programs.ini ends the search with its own code.
    if (error) return {u"", {}, error};
  }
  // Path and name errors from mapping the first candidate are passed on; any other result becomes
  // ERROR_FILE_NOT_FOUND.
  const DWORD first = MapToHost(candidates[0]).error;
  DWORD error = first == ERROR_PATH_NOT_FOUND || first == ERROR_INVALID_NAME || first == ERROR_FILENAME_EXCED_RANGE
                    ? first
                    : ERROR_FILE_NOT_FOUND;
  return {u"", {}, error};
}

// A Linux executable: ELF or a "#!" script. It is made executable where readable.
bool MakeRunnable(const std::string& host) {
  char head[4] = {};
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A script needs only 2 bytes to be recognised, while an ELF file needs all 4.
  ssize_t n = read(fd, head, sizeof head);
  close(fd);
  const bool elf = n == 4 && std::memcmp(head,
                                         "\x7f"
                                         "ELF",
                                         4) == 0;
  const bool script = n >= 2 && head[0] == '#' && head[1] == '!';
  if (!elf && !script) return false;
  struct stat st;
  // Each read bit is shifted onto the execute bit of the same class. Mode 0644 has 0444 >> 2 =
  // 0111 added and becomes 0755. A file the owner can already execute is left as it is.
  if (stat(host.c_str(), &st) == 0 && !(st.st_mode & S_IXUSR))
    chmod(host.c_str(), st.st_mode | ((st.st_mode & 0444) >> 2));
  return true;
}

std::vector<HANDLE> ValuesOf(const std::vector<std::pair<HANDLE, std::shared_ptr<KernelObject>>>& handles) {
  std::vector<HANDLE> values;
  for (const auto& h : handles) values.push_back(h.first);
  return values;
}

// The body runs on a detached thread that holds its own reference to the process object, so
// closing the handle does not end it or free it.
HANDLE StartStandIn(const ProgramBody& body, const std::u16string& line, const Image& image, bool inherit) {
  auto process = std::make_shared<ProcessObject>(WideToHost(line));
  auto later = std::make_shared<std::vector<std::function<void()>>>();
  ProgramContext context;
  context.commandLine = line;
  for (const auto& argument : SplitCommandLine(line)) context.arguments.push_back(WideToAnsi(argument));
  context.image = WideToAnsi(image.path);
  if (inherit) context.inherited = ValuesOf(InheritableHandles());
  context.inProcess = true;
  // Work queued through afterExit runs on the program's thread after Finish, so waiters may
  // already see the program as ended when that work runs.
  context.afterExit = [later](std::function<void()> work) { later->push_back(std::move(work)); };
  if (image.host.exists) RecordRunningImage(image.host.path, process);
  // The lambda is mutable because the body takes its context by non-const reference; it receives
  // the thread's copy.
  std::thread([process, later, body, context]() mutable {
    process->Finish(body(context));
    for (auto& work : *later) work();
  }).detach();
  return AddKernelHandle(process);
}

// posix_spawn of a Linux executable; 0 or a Win32 code.
DWORD StartChild(const std::u16string& line, const Image& image, bool inherit, HANDLE& handle) {
  std::vector<std::string> arguments;
  for (const auto& argument : SplitCommandLine(line)) arguments.push_back(WideToHost(argument));
  // argv[0] falls back to the host path when the line splits into nothing.
  if (arguments.empty()) arguments.push_back(image.host.path);

  // The program's file is held while it runs: the child inherits a descriptor that holds
  // its image byte, at the child's process id once it is known, so that what the child
  // starts and leaves running holds nothing (the image this process inherited it keeps
  // to itself).
  KeepImageHoldFromChildren();
  const int imageHold = HoldImage(image.host.path);
  if (imageHold < 0) return FileErrorFromErrno(errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // posix_spawn's dup2 of a descriptor onto its own number clears close-on-exec, so the child gets
  // the hold under the same number.
  posix_spawn_file_actions_adddup2(&actions, imageHold, imageHold);
  std::string described;
  if (inherit) {
    for (const auto& [value, object] : InheritableHandles()) {
      int fd = object->Descriptor();
      // Objects that have no descriptor or no inherit kind are not passed.
      if (fd < 0 || !object->InheritKind()) continue;
      posix_spawn_file_actions_adddup2(&actions, fd, fd);  // the same number, kept across exec
      if (!described.empty()) described += ',';
      // WINPLAT_HANDLES lists the passed handles as "value=kind:fd" entries separated by commas.
      // For example, handle 12 on descriptor 7 adds "12=", then its kind, then ":7".
      described +=
          std::to_string(reinterpret_cast<ULONG_PTR>(value)) + "=" + object->InheritKind() + ":" + std::to_string(fd);
    }
  }
  std::vector<std::string> environment;
  // This process's WINPLAT_ entries are dropped, except WINPLAT_KEEP_ROOT and WINPLAT_HOST_DRIVE.
  // The child's own values are added below.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "WINPLAT_", 8) != 0 || std::strncmp(*e, "WINPLAT_KEEP_ROOT=", 18) == 0 ||
        std::strncmp(*e, "WINPLAT_HOST_DRIVE=", 19) == 0)
      environment.push_back(*e);
  environment.push_back("WINPLAT_ROOT=" + RootPath());
  environment.push_back("WINPLAT_CMDLINE=" + WideToHost(line));
  // The child's MainModulePath and IsOwnImage read this, so the child takes the image's Windows
  // path as its own.
  environment.push_back("WINPLAT_MODULE_PATH=" + WideToHost(image.path));
  if (!described.empty()) environment.push_back("WINPLAT_HANDLES=" + described);
  environment.push_back(ImageHoldEntry(imageHold));

  // The pointers point into the strings, so arguments and environment must outlive the posix_spawn
  // call; as locals of this function, they do.
  auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
  };
  std::vector<char*> argv = pointers(arguments), envp = pointers(environment);
  pid_t pid = 0;
  int error = posix_spawn(&pid, image.host.path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // On success HoldImageFor first ties the hold to the child's pid. This process closes its copy
  // either way.
  if (!error) HoldImageFor(imageHold, pid);
  close(imageHold);
  // ENOEXEC, meaning the kernel would not run the file, becomes ERROR_BAD_EXE_FORMAT.
  if (error) return error == ENOEXEC ? ERROR_BAD_EXE_FORMAT : FileErrorFromErrno(error);
  // The pidfd becomes readable when the child ends and serves as the object's wait descriptor. The
  // destructor closes it only when it is not negative.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  auto process = std::make_shared<ProcessObject>(pid, pidfd, WideToHost(line));
  RecordRunningImage(image.host.path, process);
  handle = AddKernelHandle(process);
  return 0;
}

// Runs the program; 0 or a Win32 code.
DWORD Start(const std::u16string& line, bool inherit, HANDLE& handle) {
  // The in-process table decides by base name first, even when a file exists. Next, a file must be
  // ELF or a script. Only a program that has no file goes on to programs.ini.
  Image image = FindImage(line);
  if (image.error) return image.error;
  const std::string base = WideToAnsi(BaseName(image.path));
  if (auto body = Programs().InProcess(base)) {
    handle = StartStandIn(*body, line, image, inherit);
    return 0;
  }
  if (IsRegularFile(image.host)) {
    if (!MakeRunnable(image.host.path)) return ERROR_BAD_EXE_FORMAT;
    return StartChild(line, image, inherit, handle);
  }
  DWORD error = 0;
  auto kind = Programs().KindOfMissing(base, &error);
  if (error) return error;
  auto body = kind ? ProgramKind(*kind) : std::nullopt;
  // A kind name that matches no registered kind gives ERROR_BAD_EXE_FORMAT.
  if (!body) return ERROR_BAD_EXE_FORMAT;
  handle = StartStandIn(*body, line, image, inherit);
  return 0;
}

}  // namespace

}  // namespace winplat

BOOL WINAPI CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES /*processAttributes*/,
                           LPSECURITY_ATTRIBUTES /*threadAttributes*/, BOOL inheritHandles, DWORD creationFlags,
                           LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                           LPPROCESS_INFORMATION processInformation) {
  using namespace winplat;
  if (auto code = Faults().Check("CreateProcessA", commandLine ? commandLine : "")) {
    SetLastError(*code);
    return FALSE;
  }
  // Only a command line is accepted: no application name, environment or directory, and no
  // creation flag other than DETACHED_PROCESS. The security attributes are never read.
  if (applicationName || !commandLine || !*commandLine || environment || currentDirectory || !startupInfo ||
      !processInformation || (creationFlags & ~DETACHED_PROCESS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string line = AnsiToWide(commandLine);
  char flags[40];
  // Here DETACHED_PROCESS only shapes the transcript text, as in "inherit=1 detached=0 tool.exe
  // -x".
  std::snprintf(flags, sizeof flags, "inherit=%d detached=%d ", inheritHandles ? 1 : 0,
                (creationFlags & DETACHED_PROCESS) ? 1 : 0);
  Transcript().Append("ProcessStart", flags + WideToHost(line));
  FlushMachineFiles();  // the child finds the machine's files as this process sees them
  HANDLE process = nullptr;
  if (DWORD error = Start(line, inheritHandles != FALSE, process)) {
    SetLastError(error);
    return FALSE;
  }
  // The thread object shares the process object and waits with it. A child with pid 4321 reports
  // thread id 4322.
  auto object = KernelHandleAs<ProcessObject>(process);
  auto thread = std::make_shared<ThreadObject>(object);
  processInformation->hProcess = process;
  processInformation->hThread = AddKernelHandle(thread);
  processInformation->dwProcessId = object->Id();
  processInformation->dwThreadId = thread->Id();
  return TRUE;
}
