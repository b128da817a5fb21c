// What each libFuzzer target gives the shared entry (fuzz_main.cpp): its name, its set-up
// and its probe, which returns "" when the input keeps the target's property, else what
// broke.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern const char kFuzzTargetName[];
// Once, on the run's machine, before the first input.
void FuzzSetUp();
std::string FuzzProbe(const uint8_t* data, size_t size);
