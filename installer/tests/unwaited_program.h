// A program the installer starts without waiting: its stand-in holds on until the test
// lets it go, and tells whether the installer had returned by then.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "win/win.h"
#include "winplat/programs.h"

class UnwaitedProgram {
 public:
  explicit UnwaitedProgram(const std::string& name) {
    // The stand-in's thread may run on after the test: it owns what it shares.
    winplat::Programs().Register(name, [state = m_state](winplat::ProgramContext&) -> DWORD {
      std::unique_lock<std::mutex> guard(state->lock);
      const bool released = state->changed.wait_for(guard, kLimit, [&] { return state->released; });
      state->sawReturn = released ? 1 : 0;
      state->changed.notify_all();
      return 0;
    });
  }
  ~UnwaitedProgram() { Release(false); }
  UnwaitedProgram(const UnwaitedProgram&) = delete;
  UnwaitedProgram& operator=(const UnwaitedProgram&) = delete;

  // After the run: lets the stand-in go and, when it was started, waits for it; 1 when
  // the installer had returned before, 0 when not, -1 when it never ran.
  int Release(bool started) {
    std::unique_lock<std::mutex> guard(m_state->lock);
    m_state->released = true;
    m_state->changed.notify_all();
    if (started) m_state->changed.wait_for(guard, kLimit, [&] { return m_state->sawReturn >= 0; });
    return m_state->sawReturn;
  }

 private:
  // Long enough for a loaded machine; an installer that waits for the program is let
  // go after it.
  static constexpr std::chrono::seconds kLimit{120};

  struct State {
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    int sawReturn = -1;
  };
  std::shared_ptr<State> m_state = std::make_shared<State>();
};
