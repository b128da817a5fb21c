// libFuzzer target over the store's keypair file and its record, with fuzz_main.cpp.
#include "config/fuzz/fuzz_probe.h"
#include "config/fuzz/keypair_file_probe.h"

extern const char kFuzzTargetName[] = "keypair file";

std::string FuzzProbe(const uint8_t* data, size_t size) { return keypairprobe::Probe(data, size); }
