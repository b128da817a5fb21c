// The assertion handler: the last stop of every broken invariant of the base library.
#pragma once

#include <cstdint>

// Shows "Assertion failed in module ..." (program, process id, source, line and the failed
// condition) in a message box titled "Assertion failed" and ends the calling thread with
// exit code 0x8805. Never returns and does not unwind.
[[noreturn]] void AssertionFailed(const char* expression, const char* sourceFile, int line);

// The exit code of a thread ended by AssertionFailed.
inline constexpr uint32_t kAssertionExitCode = 0x8805;
