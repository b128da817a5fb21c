// The release hook of buffers that held keys or passwords.
#pragma once

#include <cstdint>

// Overwrites the buffer with random bytes from NoCrtRandom, or with zeros when the random
// source fails (or is not initialised). Never fails, never throws.
void WipeWithRandom(void* buffer, uint32_t length);
