// Critical sections as recursive pthread mutexes; interlocked counters as atomics.
#include <pthread.h>

#include <new>

#include "win/kernel.h"

namespace {

pthread_mutex_t* MutexOf(LPCRITICAL_SECTION section) {
  return section ? static_cast<pthread_mutex_t*>(section->lock) : nullptr;
}

}  // namespace

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) {
  auto* mutex = new pthread_mutex_t;
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  section->lock = mutex;
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutex_t* mutex = MutexOf(section);
  if (mutex == nullptr) return;
  pthread_mutex_destroy(mutex);
  delete mutex;
  section->lock = nullptr;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) {
  if (pthread_mutex_t* mutex = MutexOf(section)) pthread_mutex_lock(mutex);
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) {
  // A recursive mutex refuses (EPERM) an unlock by a thread that does not hold it.
  if (pthread_mutex_t* mutex = MutexOf(section)) pthread_mutex_unlock(mutex);
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutex_t* mutex = MutexOf(section);
  return mutex != nullptr && pthread_mutex_trylock(mutex) == 0 ? TRUE : FALSE;
}

LONG WINAPI InterlockedIncrement(LONG volatile* addend) { return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST); }

LONG WINAPI InterlockedDecrement(LONG volatile* addend) { return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST); }
