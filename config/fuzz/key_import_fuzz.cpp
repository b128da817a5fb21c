// libFuzzer target over the public-key import (SSH2 file, one line, hex, raw blob),
// with testing/fuzz/fuzz_main.cpp.
#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/crypto/nocrt_random.h"
#include "config/fuzz/key_import_probe.h"
#include "testing/fuzz/fuzz_probe.h"

extern const char kFuzzTargetName[] = "key import";

void FuzzSetUp() {
  CodecLog log;
  NoCrtRandom::Init(log);
}

std::string FuzzProbe(const uint8_t* data, size_t size) { return keyimportprobe::Probe(data, size); }
