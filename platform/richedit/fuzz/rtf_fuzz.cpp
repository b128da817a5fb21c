// libFuzzer target over the rich edit's RTF reader and writer, with
// testing/fuzz/fuzz_main.cpp.
#include "platform/richedit/fuzz/rtf_probe.h"
#include "testing/fuzz/fuzz_probe.h"

extern const char kFuzzTargetName[] = "rtf";

void FuzzSetUp() {}

std::string FuzzProbe(const uint8_t* data, size_t size) { return rtfprobe::Probe(data, size); }
