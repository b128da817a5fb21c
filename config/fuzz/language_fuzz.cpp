// libFuzzer target over the instruction and query language, with fuzz_main.cpp.
#include "config/fuzz/fuzz_probe.h"
#include "config/fuzz/language_probe.h"

extern const char kFuzzTargetName[] = "language";

std::string FuzzProbe(const uint8_t* data, size_t size) { return languageprobe::Probe(data, size); }
