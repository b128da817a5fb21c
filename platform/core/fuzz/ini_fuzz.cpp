// libFuzzer target over the layer's INI texts, with testing/fuzz/fuzz_main.cpp.
#include "platform/core/fuzz/ini_probe.h"
#include "testing/fuzz/fuzz_probe.h"

extern const char kFuzzTargetName[] = "ini";

void FuzzSetUp() {}

std::string FuzzProbe(const uint8_t* data, size_t size) { return iniprobe::Probe(data, size); }
