// libFuzzer target over the instruction and query language, with testing/fuzz/fuzz_main.cpp.
#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/crypto/nocrt_random.h"
#include "config/fuzz/language_probe.h"
#include "testing/fuzz/fuzz_probe.h"

extern const char kFuzzTargetName[] = "language";

void FuzzSetUp() {
  CodecLog log;
  NoCrtRandom::Init(log);
}

std::string FuzzProbe(const uint8_t* data, size_t size) { return languageprobe::Probe(data, size); }
