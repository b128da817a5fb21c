// libFuzzer target over the store's keypair file and its record, with testing/fuzz/fuzz_main.cpp.
#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/crypto/nocrt_random.h"
#include "config/fuzz/keypair_file_probe.h"
#include "testing/fuzz/fuzz_probe.h"

extern const char kFuzzTargetName[] = "keypair file";

void FuzzSetUp() {
  CodecLog log;
  NoCrtRandom::Init(log);
}

std::string FuzzProbe(const uint8_t* data, size_t size) { return keypairprobe::Probe(data, size); }
