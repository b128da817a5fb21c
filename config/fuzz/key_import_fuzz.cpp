// libFuzzer target over the public-key import (SSH2 file, one line, hex, raw blob),
// with fuzz_main.cpp.
#include "config/fuzz/fuzz_probe.h"
#include "config/fuzz/key_import_probe.h"

extern const char kFuzzTargetName[] = "key import";

std::string FuzzProbe(const uint8_t* data, size_t size) { return keyimportprobe::Probe(data, size); }
