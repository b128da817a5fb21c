/*
 * Process-wide fault injection for tests. Rules make a named function's call fail with a code, for
 * a set number of calls or for every call, optionally only when the argument contains a text in
 * any case. Hooks run a callback on a matching call and are dropped once it returns true. A list
 * of locked files and an optional disk budget are kept alongside. All of this lives behind one
 * mutex in a never-freed singleton that the machine reset and Clear empty. Check is the call
 * point: it runs a matching hook outside the lock, then returns the first matching rule's code.
 */
#include "winplat/faults.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "winplat/ini.h"
#include "winplat/machine.h"

namespace winplat {

namespace {

struct Rule {
  std::string function;
  DWORD code;
  unsigned count;  // 0: every call
  std::string match;
};

struct Hook {
  std::string function;
  std::string match;
  std::shared_ptr<std::function<bool()>> action;
};

struct FaultState {
  std::mutex lock;
  std::vector<Rule> rules;
  std::vector<Hook> hooks;
  std::vector<std::string> lockedFiles;
  std::optional<uint64_t> diskRoom;  // none: no limit
};

FaultState& State() {
  static FaultState* const state = [] {
    auto* s = new FaultState;
    RegisterReset("faults", [s] {
      std::lock_guard<std::mutex> guard(s->lock);
      s->rules.clear();
      s->hooks.clear();
      s->lockedFiles.clear();
      s->diskRoom.reset();
    });
    return s;
  }();
  return *state;
}

bool ContainsNoCase(const std::string& text, const std::string& part) {
  if (part.size() > text.size()) return false;
  for (size_t i = 0; i + part.size() <= text.size(); ++i)
    if (EqualNoCase(text.substr(i, part.size()), part)) return true;
  return false;
}

}  // namespace

void FaultRules::Add(const std::string& function, DWORD code, unsigned count, const std::string& match) {
  FaultState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  st.rules.push_back({function, code, count, match});
}

void FaultRules::OnCall(const std::string& function, const std::string& match, std::function<bool()> action) {
  FaultState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  st.hooks.push_back({function, match, std::make_shared<std::function<bool()>>(std::move(action))});
}

void FaultRules::LockFile(const std::string& path) {
  FaultState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  st.lockedFiles.push_back(path);
}

void FaultRules::LimitDiskRoom(uint64_t bytes) {
  FaultState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  st.diskRoom = bytes;
}

void FaultRules::Clear() {
  FaultState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  st.rules.clear();
  st.hooks.clear();
  st.lockedFiles.clear();
  st.diskRoom.reset();
}

// When several hooks match, the last one registered runs. The shared pointer keeps it alive even
// if Clear runs meanwhile, and it is removed by identity afterwards.
std::optional<DWORD> FaultRules::Check(const std::string& function, const std::string& argument) {
  FaultState& st = State();
  std::shared_ptr<std::function<bool()>> action;
  static thread_local bool inAction = false;  // an action's own calls run no action
  if (!inAction) {
    std::lock_guard<std::mutex> guard(st.lock);
    for (const Hook& hook : st.hooks)
      if (hook.function == function && (hook.match.empty() || ContainsNoCase(argument, hook.match)))
        action = hook.action;
  }
  // Outside the lock: the action may make calls of its own.
  if (action) {
    inAction = true;
    const bool done = (*action)();
    inAction = false;
    std::lock_guard<std::mutex> guard(st.lock);
    if (done) std::erase_if(st.hooks, [&](const Hook& hook) { return hook.action == action; });
  }
  std::lock_guard<std::mutex> guard(st.lock);
  for (auto it = st.rules.begin(); it != st.rules.end(); ++it) {
    if (it->function != function) continue;
    if (!it->match.empty() && !ContainsNoCase(argument, it->match)) continue;
    // The code is copied before a rule whose count reaches 0 is erased; a count of 3 fails three
    // calls.
    DWORD code = it->code;
    if (it->count > 0 && --it->count == 0) st.rules.erase(it);
    return code;
  }
  return std::nullopt;
}

std::vector<std::string> FaultRules::LockedFiles() const {
  FaultState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  return st.lockedFiles;
}

// With 100 bytes of room left and 150 wanted, 100 are granted and the room drops to 0; without a
// limit, everything wanted is granted.
uint64_t FaultRules::TakeDiskRoom(uint64_t wanted) {
  FaultState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  if (!st.diskRoom) return wanted;
  const uint64_t granted = std::min(wanted, *st.diskRoom);
  *st.diskRoom -= granted;
  return granted;
}

void FaultRules::GiveDiskRoom(uint64_t bytes) {
  FaultState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  // Returning room has no effect while there is no limit.
  if (st.diskRoom) *st.diskRoom += bytes;
}

FaultRules& Faults() {
  static FaultRules* const rules = new FaultRules;
  return *rules;
}

}  // namespace winplat
