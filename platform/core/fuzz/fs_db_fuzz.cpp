// libFuzzer target over the file-security store, with testing/fuzz/fuzz_main.cpp.
#include "platform/core/fuzz/fs_db_probe.h"
#include "testing/fuzz/fuzz_probe.h"

extern const char kFuzzTargetName[] = "file-security store";

void FuzzSetUp() {}

std::string FuzzProbe(const uint8_t* data, size_t size) { return fsdbprobe::Probe(data, size); }
