/*
 * Keeps one process-wide handle to the Windows cryptographic provider, shared by reference count.
 * Init opens it or counts one more user, Release counts one fewer and closes it at zero, and
 * GenRandom draws bytes from it. Init and Release run under one lock. GenRandom takes no lock and
 * relies on the atomic flag, which is set only after the handle is stored. NoCrtRandomScope pairs
 * one Init with one Release for a program's run.
 */
#include "VoRarEzu/crypto/nocrt_random.h"

#include <atomic>

#include "VoRarEzu/critical_section.h"
#include "win/advapi.h"
#include "win/types.h"

namespace {

// Shared state of the provider. count is the number of successful Init calls not yet matched by a
// Release.
struct RandomState {
  // Set while the provider is open; GenRandom reads it without the lock.
  std::atomic<bool> initialised{false};
  LONG count = 0;
  HCRYPTPROV provider = 0;
};

RandomState& State() {
  // Allocated once and never deleted, so it outlives the destructors of other static objects that
  // may still draw random bytes.
  static RandomState* const state = new RandomState;
  return *state;
}

// Guards Init and Release; lives as long as the process, so that a second Init after the
// last Release finds it again.
CriticalSection& Lock() {
  static CriticalSection* const lock = new CriticalSection;
  return *lock;
}

}  // namespace

bool NoCrtRandom::Init(CodecLog& log) {
  RandomState& st = State();
  CriticalSectionLock guard(Lock());
  // Already open: only the user count grows. For example, two Inits leave count 2, so the provider
  // stays open until the second Release.
  if (st.initialised.load(std::memory_order_acquire)) {
    ++st.count;
    return true;
  }
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
    // The source stays closed with no users, so a later Init tries to acquire the provider again.
    st.count = 0;
    log.AddError("NoCrtRandom::Init() - CryptAcquireContext() failed");
    return false;
  }
  st.provider = provider;
  st.count = 1;
  // The release store comes after the handle is written, so a GenRandom that sees true also sees
  // the handle.
  st.initialised.store(true, std::memory_order_release);
  return true;
}

void NoCrtRandom::Release() {
  RandomState& st = State();
  CriticalSectionLock guard(Lock());
  // The count is decremented only while the source is open. With count 2, the first Release leaves
  // 1 and returns; the second reaches 0 and closes the provider.
  if (!st.initialised.load(std::memory_order_acquire) || --st.count > 0) return;
  // The flag is cleared before the handle is released, so draws that start afterwards report "not
  // initialized".
  st.initialised.store(false, std::memory_order_release);
  CryptReleaseContext(st.provider, 0);
  st.provider = 0;
  st.count = 0;
}

bool NoCrtRandom::GenRandom(void* buffer, uint32_t length, CodecLog& log) {
  RandomState& st = State();
  if (!st.initialised.load(std::memory_order_acquire)) {
    log.AddError("NoCrtRandom::GenRandom() - not initialized");
    return false;
  }
  // An empty request never reaches the provider.
  if (length == 0) return true;
  if (!CryptGenRandom(st.provider, length, static_cast<BYTE*>(buffer))) {
    log.AddError("NoCrtRandom::GenRandom() - CryptGenRandom() failed");
    return false;
  }
  return true;
}

NoCrtRandomScope::NoCrtRandomScope() {
  CodecLog log;
  if (NoCrtRandom::Init(log)) return;
  const MessageList& errors = log.Messages(CodecLog::kError);
  // Keeps the first logged error, or a generic text when Init logged none.
  m_error = errors.Count() ? errors.At(0).c_str() : "NoCrtRandom::Init() failed";
}

NoCrtRandomScope::~NoCrtRandomScope() {
  // Releases only when construction's Init succeeded, so each scope undoes exactly the one count
  // it added.
  if (m_error.empty()) NoCrtRandom::Release();
}
