// Wiping buffers that held keys or passwords: the one zeroing primitive, and the
// release hooks of datavect buffers.
#pragma once

#include <cstddef>
#include <cstdint>

// Overwrites `length` bytes with zeros through stores the compiler may not drop, even
// when the buffer is freed next. Every wipe to zero goes through here.
void SecureZero(void* buffer, size_t length) noexcept;

// Overwrites the buffer with random bytes from NoCrtRandom, or with zeros when the random
// source fails (or is not initialised). Never fails, never throws.
void WipeWithRandom(void* buffer, uint32_t length);
// SecureZero in the form of a datavect release hook.
void WipeWithZeros(void* buffer, uint32_t length);
