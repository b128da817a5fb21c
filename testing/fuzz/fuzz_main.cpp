// The entry of every libFuzzer target (CMake option QUARVEL_FUZZ, clang only): one
// machine for the whole run, the target's set-up, then each input to the target's
// probe; a broken property aborts, so that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "testing/fuzz/fuzz_probe.h"
#include "winplat/testing.h"

namespace {
std::optional<winplat::testing::FreshMachine> machine;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  machine.emplace();
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = FuzzProbe(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "%s property broken: %s\n", kFuzzTargetName, broken.c_str());
    std::abort();
  }
  return 0;
}
