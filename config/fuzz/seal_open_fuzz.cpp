// libFuzzer target over the openers of the key-blob seal and the password envelope,
// with fuzz_main.cpp.
#include "config/fuzz/fuzz_probe.h"
#include "config/fuzz/seal_open_probe.h"

extern const char kFuzzTargetName[] = "seal open";

std::string FuzzProbe(const uint8_t* data, size_t size) { return sealprobe::Probe(data, size); }
