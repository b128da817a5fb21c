// The seed corpora of the fuzz targets, run through each target's probe under the
// sanitizers in the tests. With QUARVEL_FUZZ_CORPUS set, every seed is also written to
// <that folder>/<target>/seed-<index>, for a fuzz run to start from (scripts/fuzz.sh).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qtest {

// A probe: "" when the input keeps the target's property, else what broke.
using FuzzProbe = std::function<std::string(const uint8_t*, size_t)>;

struct FuzzSeed {
  uint8_t mode;      // the first byte, which no change touches
  std::string body;  // the rest
};

// Writes the input as a seed of the target when QUARVEL_FUZZ_CORPUS is set.
void KeepFuzzSeed(const std::string& target, const std::string& input, int index);

// Each seed, its truncations (every length within `ends` bytes of either end, then a
// stride) and single-byte changes (a high bit flipped, then the byte set to 0xFF, within
// a third of `ends` of either end, then at the stride) through the probe, each a
// GoogleTest failure when it breaks the property. Long seeds get a longer stride, so
// that each gives about as many inputs; the fuzz runs go further.
void RunFuzzCorpus(const std::string& target, const std::vector<FuzzSeed>& seeds, const FuzzProbe& probe, size_t stride,
                   size_t ends);

// The probe's answer for a whole input (mode byte included).
std::string Probed(const FuzzProbe& probe, const std::string& input);

}  // namespace qtest
