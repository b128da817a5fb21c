// libFuzzer target over hive files, with testing/fuzz/fuzz_main.cpp.
#include "platform/core/fuzz/hive_file_probe.h"
#include "testing/fuzz/fuzz_probe.h"

extern const char kFuzzTargetName[] = "hive file";

void FuzzSetUp() {}

std::string FuzzProbe(const uint8_t* data, size_t size) { return hiveprobe::Probe(data, size); }
