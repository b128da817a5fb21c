// ThreadObject and StartThreadImpl.
#include "zizer/thread_object.h"

#include "VoRarEzu/exceptions.h"
#include "VoRarEzu/structured_exception.h"
#include "win/crt.h"
#include "win/kernel.h"

ThreadObject::ThreadObject() {
  m_doneEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // SystemError's text supplies the "Windows error N: <text>" part.
  if (m_doneEvent == nullptr)
    throw ThreadErr(std::string("ThreadObject: CreateEvent() failed - ") + SystemError(GetLastError()).what());
}

ThreadObject::~ThreadObject() {
  if (m_doneEvent) CloseHandle(m_doneEvent);
}

void ThreadObject::AddRef() { InterlockedIncrement(&m_refCount); }

void ThreadObject::Release() {
  // The object may delete itself here, so callers must not touch it after their last Release.
  if (InterlockedDecrement(&m_refCount) == 0) delete this;
}

void ThreadObject::CheckNotRunning(const char* who) const {
  if (m_running) throw ThreadErr(std::string(who ? who : "") + ": thread is running");
}

DWORD StartThreadImpl(ThreadObject& job) {
  // Checked before OnStart, so a re-entered start has no effects.
  if (job.m_running) throw ThreadErr("StartThreadImpl(): the thread is already running");
  job.OnStart();
  // This reference keeps the job alive while Run and OnEnd run, even if they release others.
  job.AddRef();
  job.m_running = true;
  // Structured exceptions become C++ ones, so the catch (...) blocks also absorb them.
  _set_se_translator(TranslateStructuredException);
  try {
    job.Run();
  } catch (...) {
  }
  try {
    job.OnEnd();
  } catch (...) {
  }
  // The flag is cleared before the event is set, so a waiter woken by it sees IsRunning false.
  job.m_running = false;
  SetEvent(job.m_doneEvent);
  try {
    // After this call the job may be gone. Nothing below touches it.
    job.Release();
  } catch (...) {
  }
  return 0;
}
