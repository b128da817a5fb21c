// Process and thread objects of the kernel handle table: a Linux child (waited on
// through its pidfd) or an in-process stand-in (a completion eventfd).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "winplat/handles.h"

namespace winplat {

class ProcessObject : public KernelObject {
 public:
  // A Linux child; the object owns `pidfd` and reaps the child.
  ProcessObject(pid_t pid, int pidfd, std::string line);
  // An in-process stand-in, ended by Finish or Terminate.
  explicit ProcessObject(std::string line);
  ~ProcessObject() override;

  int WaitDescriptor() const override { return m_fd; }
  bool TryTake() override { return ExitCode().has_value(); }

  // The exit code once the program has ended.
  std::optional<DWORD> ExitCode();
  // The stand-in's body returned (ignored after Terminate).
  void Finish(DWORD code);
  // False when the program had already ended.
  bool Terminate(DWORD code);
  DWORD Id() const { return m_id; }
  pid_t HostPid() const { return m_pid; }

 private:
  void EndedLocked(DWORD code);

  std::mutex m_lock;
  pid_t m_pid;  // 0 for a stand-in
  int m_fd;     // pidfd, or the stand-in's completion eventfd
  DWORD m_id;
  std::string m_line;
  std::optional<DWORD> m_code;
  std::optional<DWORD> m_terminatedWith;
};

// The program file at `hostPath` is the image of `process` while it runs: it cannot be
// deleted or written then (IsRunningImage, winplat/files.h).
void RecordRunningImage(const std::string& hostPath, std::shared_ptr<ProcessObject> process);
// Whether the file of `st` is this process's own image or that of a program it started
// that still runs (IsRunningImage without the other processes of the machine).
bool RunsHere(const struct stat& st);

// The thread a process starts with: waits as its process does.
class ThreadObject : public KernelObject {
 public:
  explicit ThreadObject(std::shared_ptr<ProcessObject> process) : m_process(std::move(process)) {}
  int WaitDescriptor() const override { return m_process->WaitDescriptor(); }
  bool TryTake() override { return m_process->TryTake(); }
  DWORD Id() const { return m_process->Id() + 1; }

 private:
  std::shared_ptr<ProcessObject> m_process;
};

}  // namespace winplat
