// libFuzzer target over the openers of the key-blob seal and the password envelope,
// with testing/fuzz/fuzz_main.cpp.
#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/crypto/nocrt_random.h"
#include "config/fuzz/seal_open_probe.h"
#include "testing/fuzz/fuzz_probe.h"

extern const char kFuzzTargetName[] = "seal open";

void FuzzSetUp() {
  CodecLog log;
  NoCrtRandom::Init(log);
}

std::string FuzzProbe(const uint8_t* data, size_t size) { return sealprobe::Probe(data, size); }
