// libFuzzer target over HalvernCfg::Decode, with testing/fuzz/fuzz_main.cpp.
#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/crypto/nocrt_random.h"
#include "config/fuzz/settings_decode_probe.h"
#include "testing/fuzz/fuzz_probe.h"

extern const char kFuzzTargetName[] = "settings decode";

void FuzzSetUp() {
  CodecLog log;
  NoCrtRandom::Init(log);
}

std::string FuzzProbe(const uint8_t* data, size_t size) { return settingsprobe::Probe(data, size); }
