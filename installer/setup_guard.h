// One setup at a time on a machine: every installer and uninstaller of the maker holds
// the machine's setup mutex while it changes the machine, so that two started at once
// end as if run one after the other. The uninstaller an installer runs works under its
// guard; an installer's completion box comes after it, so that a setup started meanwhile
// need not wait for the user.
#pragma once

#include "win/win.h"

class SetupGuard {
 public:
  // Takes the mutex; while another setup holds it, says once on the console that it
  // waits, and waits (a wait that lasts, the platform names the holder). A holder that
  // ended or was killed frees it. Throws InstallError ("CreateMutex() failed: ...",
  // "WaitForSingleObject() failed: ...").
  SetupGuard();
  ~SetupGuard();
  SetupGuard(const SetupGuard&) = delete;
  SetupGuard& operator=(const SetupGuard&) = delete;

 private:
  HANDLE m_mutex;
};

// The line a setup prints while it waits for another.
inline constexpr char kSetupWaitLine[] = "Another setup is running on this computer; waiting for it to finish...";
