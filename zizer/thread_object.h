// ThreadObject: the base of the program's background jobs. Starting a job runs
// its body to completion on the calling thread; a manual-reset event marks the end.
#pragma once

#include <exception>
#include <string>

#include "win/types.h"

// The exception of ThreadObject; what() is its message ("" when none).
class ThreadErr : public std::exception {
 public:
  explicit ThreadErr(const std::string& message) : m_message(message) {}
  const char* what() const noexcept override { return m_message.c_str(); }

 private:
  std::string m_message;
};

class ThreadObject {
 public:
  // Makes the done event (manual reset, unsignalled, unnamed); throws ThreadErr
  // "ThreadObject: CreateEvent() failed - Windows error N: <text>" when it cannot.
  ThreadObject();
  ThreadObject(const ThreadObject&) = delete;
  ThreadObject& operator=(const ThreadObject&) = delete;
  // Closes the done event.
  virtual ~ThreadObject();

  virtual void OnStart() {}
  virtual void Run() = 0;
  virtual void OnEnd() {}
  // A job runs itself through StartThreadImpl.
  virtual void Start() = 0;

  // Interlocked; Release deletes the object when the count reaches 0.
  void AddRef();
  void Release();
  // Throws ThreadErr "<who>: thread is running" while the body runs.
  void CheckNotRunning(const char* who) const;

  bool IsRunning() const { return m_running; }
  LONG References() const { return m_refCount; }
  // Signalled once the body has ended; never reset by this class.
  HANDLE DoneEvent() const { return m_doneEvent; }

 private:
  friend DWORD StartThreadImpl(ThreadObject& job);

  LONG volatile m_refCount = 0;
  bool m_running = false;
  HANDLE m_doneEvent = nullptr;
};

// Runs the job on the calling thread: OnStart (its exceptions pass), then with a
// reference and the running flag held, Run and OnEnd (their exceptions dropped),
// then the flag cleared, the done event set and the reference released. Throws
// ThreadErr "StartThreadImpl(): the thread is already running" when re-entered.
// Returns 0.
DWORD StartThreadImpl(ThreadObject& job);
