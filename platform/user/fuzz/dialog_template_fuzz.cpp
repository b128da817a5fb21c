// libFuzzer target over dialog templates, with testing/fuzz/fuzz_main.cpp.
#include "platform/user/fuzz/dialog_template_probe.h"
#include "testing/fuzz/fuzz_probe.h"

extern const char kFuzzTargetName[] = "dialog template";

void FuzzSetUp() {}

std::string FuzzProbe(const uint8_t* data, size_t size) { return dialogprobe::Probe(data, size); }
