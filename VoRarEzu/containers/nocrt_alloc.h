// Storage of the base library's containers.
#pragma once

#include <cstddef>

// A block of at least `bytes` bytes, aligned for any element type; null when none can be
// had (never throws, never calls the new-handler).
void* NoCrtAlloc(size_t bytes);
// Frees a block of NoCrtAlloc; null is ignored.
void NoCrtFree(void* block);

// Test seam: on the calling thread, after `skip` more successful allocations, the next
// `count` allocations return null. NoCrtFailAllocations(0) ends it.
void NoCrtFailAllocations(unsigned count, unsigned skip = 0);
