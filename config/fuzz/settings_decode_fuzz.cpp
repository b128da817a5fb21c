// libFuzzer target over HalvernCfg::Decode (CMake option QUARVEL_FUZZ, clang only). Any
// broken property aborts, so libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/crypto/nocrt_random.h"
#include "config/fuzz/settings_decode_probe.h"
#include "winplat/testing.h"

namespace {
std::optional<winplat::testing::FreshMachine> machine;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  machine.emplace();
  CodecLog log;
  NoCrtRandom::Init(log);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = settingsprobe::Probe(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "settings decode property broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
