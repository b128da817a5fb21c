// A program the installer starts without waiting: its stand-in holds on until the test
// lets it go, and tells whether the installer had returned by then.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "win/win.h"
#include "winplat/programs.h"

class UnwaitedProgram {
 public:
  explicit UnwaitedProgram(const std::string& name) {
    winplat::Programs().Register(name, [this](winplat::ProgramContext&) -> DWORD {
      for (int i = 0; i < 1000 && !m_installerReturned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      m_sawReturn = m_installerReturned ? 1 : 0;
      return 0;
    });
  }

  // After the run: lets the stand-in go and, when it was started, waits for it; 1 when
  // the installer had returned before, 0 when not, -1 when it never ran.
  int Release(bool started) {
    m_installerReturned = true;
    for (int i = 0; i < 1000 && started && m_sawReturn < 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return m_sawReturn;
  }

 private:
  std::atomic<bool> m_installerReturned{false};
  std::atomic<int> m_sawReturn{-1};
};
