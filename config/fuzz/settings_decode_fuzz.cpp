// libFuzzer target over HalvernCfg::Decode, with fuzz_main.cpp.
#include "config/fuzz/fuzz_probe.h"
#include "config/fuzz/settings_decode_probe.h"

extern const char kFuzzTargetName[] = "settings decode";

std::string FuzzProbe(const uint8_t* data, size_t size) { return settingsprobe::Probe(data, size); }
