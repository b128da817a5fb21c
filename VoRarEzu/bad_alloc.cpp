/*
 * Gives the allocation failure a fixed message and provides the new-handler that throws it.
 */
#include "VoRarEzu/bad_alloc.h"

const char* NoCrtBadAlloc::what() const noexcept { return "bad allocation"; }

void ThrowBadAlloc() { throw NoCrtBadAlloc(); }
