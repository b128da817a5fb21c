// The new-handler every main installs right after the structured-exception translator.
#pragma once

#include <new>

// The allocation failure that reaches the program's handlers; what() is "bad allocation".
class NoCrtBadAlloc : public std::bad_alloc {
 public:
  const char* what() const noexcept override;
};

// The new-handler: throws NoCrtBadAlloc. Install with std::set_new_handler(ThrowBadAlloc).
[[noreturn]] void ThrowBadAlloc();
