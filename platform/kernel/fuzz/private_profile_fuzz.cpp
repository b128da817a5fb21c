// libFuzzer target over INI files under the private-profile calls, with
// testing/fuzz/fuzz_main.cpp.
#include "platform/kernel/fuzz/private_profile_probe.h"
#include "testing/fuzz/fuzz_probe.h"

extern const char kFuzzTargetName[] = "private profile";

void FuzzSetUp() {}

std::string FuzzProbe(const uint8_t* data, size_t size) { return privateprofileprobe::Probe(data, size); }
