// Process-wide token privileges, enabled while at least one holder uses them.
#pragma once

#include "VoRarEzu/critical_section.h"
#include "win/advapi.h"
#include "win/kernel.h"
#include "win/types.h"

// Restores the thread's last error, as it was at construction, when it dies.
class LastErrorKeeper {
 public:
  LastErrorKeeper() : m_error(GetLastError()) {}
  ~LastErrorKeeper() { SetLastError(m_error); }
  LastErrorKeeper(const LastErrorKeeper&) = delete;
  LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;

 private:
  DWORD m_error;
};

// Owns an open token handle; closing it leaves the thread's last error alone.
class TokenHandle {
 public:
  explicit TokenHandle(HANDLE handle) : m_owns(handle != nullptr), m_handle(handle) {}
  ~TokenHandle();
  TokenHandle(const TokenHandle&) = delete;
  TokenHandle& operator=(const TokenHandle&) = delete;
  HANDLE Get() const { return m_handle; }

 private:
  bool m_owns;
  HANDLE m_handle;
};

// One privilege of the process token. Every operation on every Privilege runs
// under one lock. Windows failures never throw: they give false or state 1, and the
// Windows code of state 1 is kept (1314 when the token does not hold the privilege).
class Privilege {
 public:
  enum State { kNotExamined = 0, kNotAvailable = 1, kDisabled = 2, kEnabled = 3 };

  explicit Privilege(const char* name) : m_name(name) {}
  Privilege(const Privilege&) = delete;
  Privilege& operator=(const Privilege&) = delete;
  virtual ~Privilege() = default;

  // The state, examining the process token the first time.
  int QueryState();
  // Enables the privilege (or counts one more user of the enabled one); true on success.
  // On failure the last error says why; an unavailable privilege sets its kept code
  // again on every try.
  bool Acquire();
  // One user fewer; the last one disables the privilege, even one enabled before.
  // Releasing with no user is an assertion failure.
  void Release();

  const char* Name() const { return m_name; }
  DWORD UseCount() const { return m_count; }
  // The Windows code that made the privilege unavailable; 0 in the other states.
  DWORD Error() const { return m_error; }

  static Privilege Security;       // SeSecurityPrivilege
  static Privilege Backup;         // SeBackupPrivilege
  static Privilege Restore;        // SeRestorePrivilege
  static Privilege TakeOwnership;  // SeTakeOwnershipPrivilege
  static Privilege Tcb;            // SeTcbPrivilege

 protected:
  // The lock of every privilege.
  static CriticalSection& Lock();
  // The state the token gives the privilege (fills the LUID; sets m_error for state 1).
  int ReadState(HANDLE token);
  // State 1 with `error`.
  int Unavailable(DWORD error);
  // AdjustTokenPrivileges with one entry of the given attributes; true on success.
  bool Adjust(HANDLE token, DWORD attributes);

  const char* m_name;
  int m_state = kNotExamined;
  DWORD m_error = 0;
  LUID m_luid = {0, 0};
  DWORD m_count = 0;
};

// A scoped user of one privilege: the first Enable acquires it, and the holder
// releases it when it dies. Later calls repeat the first answer, setting the first
// failure's last error again.
class PrivilegeEnabler {
 public:
  explicit PrivilegeEnabler(Privilege& privilege) : m_privilege(&privilege) {}
  ~PrivilegeEnabler();
  PrivilegeEnabler(const PrivilegeEnabler&) = delete;
  PrivilegeEnabler& operator=(const PrivilegeEnabler&) = delete;

  bool Enable();

 private:
  Privilege* m_privilege;
  bool m_tried = false;
  bool m_enabled = false;
  DWORD m_error = 0;
};
