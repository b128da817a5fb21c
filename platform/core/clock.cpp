// The layer's clock: the host's clock, or a frozen virtual time set by tests.
#include "winplat/clock.h"

#include <time.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "winplat/machine.h"

namespace winplat {

namespace {

// virtualTime is in 100-nanosecond FILETIME units and is used only while isVirtual is set. Both
// fields are read and written under the lock.
struct ClockState {
  std::mutex lock;
  bool isVirtual = false;
  uint64_t virtualTime = 0;
};

// Never destroyed: product statics may read the time after main returns.
ClockState& State() {
  static ClockState* const state = [] {
    auto* s = new ClockState;
    // Registered once on first use: a reset returns the clock to host time.
    RegisterReset("clock", [s] {
      std::lock_guard<std::mutex> guard(s->lock);
      s->isVirtual = false;
      s->virtualTime = 0;
    });
    return s;
  }();
  return *state;
}

// tv_nsec divided by 100 turns nanoseconds into FILETIME units, so 1,500 ns adds 15.
uint64_t HostFileTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return kUnixEpochFileTime + static_cast<uint64_t>(now.tv_sec) * kFileTimePerSecond +
         static_cast<uint64_t>(now.tv_nsec) / 100;
}

}  // namespace

void LayerClock::Set(const FILETIME& time) {
  SetFileTime((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

void LayerClock::SetFileTime(uint64_t fileTime) {
  ClockState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  st.isVirtual = true;
  st.virtualTime = fileTime;
}

void LayerClock::SetUnix(int64_t seconds) {
  SetFileTime(kUnixEpochFileTime + static_cast<uint64_t>(seconds * static_cast<int64_t>(kFileTimePerSecond)));
}

void LayerClock::Advance(int64_t ms) {
  ClockState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  // The first Advance on a real clock freezes it at the current host time and then moves it; ms ×
  // 10000 converts to FILETIME units.
  if (!st.isVirtual) {
    st.virtualTime = HostFileTime();
    st.isVirtual = true;
  }
  st.virtualTime += static_cast<uint64_t>(ms * 10000);
}

void LayerClock::UseReal() {
  ClockState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  // The stored virtual time is kept but ignored; a later Advance starts again from host time.
  st.isVirtual = false;
}

bool LayerClock::IsVirtual() const {
  ClockState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  return st.isVirtual;
}

uint64_t LayerClock::NowFileTime() const {
  ClockState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  return st.isVirtual ? st.virtualTime : HostFileTime();
}

LayerClock& Clock() {
  static LayerClock* const clock = new LayerClock;
  State();  // registers the reset before the first switch of machine
  return *clock;
}

LONG TimeZoneBias() {
  // Read from the profile as a base-10 number; text that does not parse gives 0.
  std::string text = ProfileValue("time", "bias", "0");
  return static_cast<LONG>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace winplat
