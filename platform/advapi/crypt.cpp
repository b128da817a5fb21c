// The cryptographic provider as a random source: ephemeral contexts over getrandom(2).
#include <sys/random.h>

#include <cerrno>
#include <mutex>
#include <set>

#include "win/win.h"
#include "winplat/faults.h"

namespace {

// "An internal error occurred" of the provider: what a failing system source reports.
constexpr DWORD kProviderInternalError = 0x80090020u;

// Handles are counted up from 0x1000 in steps of 4 (0x1000, 0x1004, ...) and never reused. `open`
// holds those not yet released.
struct Providers {
  std::mutex lock;
  std::set<HCRYPTPROV> open;
  HCRYPTPROV next = 0x1000;
};

// The table is allocated once and never deleted, so calls made while static objects are being
// destroyed still find it.
Providers& Table() {
  static Providers* const table = new Providers;
  return *table;
}

bool IsOpen(HCRYPTPROV provider) {
  Providers& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.open.count(provider) != 0;
}

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

}  // namespace

BOOL WINAPI CryptAcquireContextA(HCRYPTPROV* provider, LPCSTR container, LPCSTR providerName, DWORD providerType,
                                 DWORD flags) {
  // The fault check runs before any argument check, so an injected code wins over a parameter
  // error.
  if (auto code = winplat::Faults().Check("CryptAcquireContextA", container ? container : "")) return Fail(*code);
  (void)providerName;  // every name gives the same default provider
  // Only the form with no container, PROV_RSA_FULL and CRYPT_VERIFYCONTEXT is accepted. Any other
  // combination is a parameter error.
  if (provider == nullptr || container != nullptr || providerType != PROV_RSA_FULL || flags != CRYPT_VERIFYCONTEXT)
    return Fail(ERROR_INVALID_PARAMETER);
  Providers& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  HCRYPTPROV handle = t.next;
  t.next += 4;
  t.open.insert(handle);
  *provider = handle;
  return TRUE;
}

// A length of 0 succeeds without touching the buffer. getrandom may return fewer bytes than asked,
// so the loop continues from `done`. An interrupted call is retried, and any other failure reports
// the provider's internal error.
BOOL WINAPI CryptGenRandom(HCRYPTPROV provider, DWORD length, BYTE* buffer) {
  if (auto code = winplat::Faults().Check("CryptGenRandom")) return Fail(*code);
  if (!IsOpen(provider)) return Fail(ERROR_INVALID_HANDLE);
  if (length != 0 && buffer == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  size_t done = 0;
  while (done < length) {
    ssize_t got = getrandom(buffer + done, length - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail(kProviderInternalError);
    }
    done += static_cast<size_t>(got);
  }
  return TRUE;
}

BOOL WINAPI CryptReleaseContext(HCRYPTPROV provider, DWORD flags) {
  if (flags != 0) return Fail(ERROR_INVALID_PARAMETER);
  Providers& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  // A handle released twice, or never acquired, fails with ERROR_INVALID_HANDLE.
  if (t.open.erase(provider) == 0) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}
