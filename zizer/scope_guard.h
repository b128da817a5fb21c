// ScopeGuard: a cleanup that runs when the scope ends unless dismissed.
// Function form: a platform function of one pointer-sized argument (such as
// FreeLibrary) and that argument. Deleting form: an object destroyed and freed
// through its virtual destructor. Whatever the cleanup throws is dropped.
#pragma once

#include <type_traits>

#include "win/types.h"

template <class Arg, class Result = BOOL>
class ScopeGuard {
 public:
  typedef Result(WINAPI* Function)(Arg);
  static_assert(sizeof(Arg) <= sizeof(void*), "the argument is pointer-sized at most");

  ScopeGuard(Function function, Arg argument) : m_function(function), m_argument(argument) {}
  // Deleting form: `object` (may be null) is deleted at the end of the scope.
  explicit ScopeGuard(Arg object) requires std::is_pointer_v<Arg> : m_argument(object) {}
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

  ~ScopeGuard() {
    if (m_dismissed) return;
    try {
      if (m_function) {
        m_function(m_argument);
      } else if constexpr (std::is_pointer_v<Arg> && !std::is_void_v<std::remove_pointer_t<Arg>>) {
        delete m_argument;
      }
    } catch (...) {
    }
  }

  void Dismiss() { m_dismissed = true; }

 private:
  bool m_dismissed = false;
  Function m_function = nullptr;
  Arg m_argument;
};
