// The uninstaller's turn among the machine's setups: the installers and it hold the
// setup mutex for their whole run, one at a time.
#pragma once

#include "win/types.h"

namespace winplat {

class SetupTurn {
 public:
  // Waits for the mutex, saying once on standard output (and in the transcript,
  // "SetupWaits") that it waits for another setup. Code() is the Windows code when the
  // mutex cannot be had.
  SetupTurn();
  ~SetupTurn();
  SetupTurn(const SetupTurn&) = delete;
  SetupTurn& operator=(const SetupTurn&) = delete;

  DWORD Code() const { return m_code; }

 private:
  HANDLE m_mutex = nullptr;
  DWORD m_code = 0;
};

}  // namespace winplat
