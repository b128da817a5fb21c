// libFuzzer target over machine.ini as the machine reads it, with testing/fuzz/fuzz_main.cpp.
#include "platform/core/fuzz/machine_ini_probe.h"
#include "testing/fuzz/fuzz_probe.h"

extern const char kFuzzTargetName[] = "machine.ini";

void FuzzSetUp() {}

std::string FuzzProbe(const uint8_t* data, size_t size) { return machineiniprobe::Probe(data, size); }
