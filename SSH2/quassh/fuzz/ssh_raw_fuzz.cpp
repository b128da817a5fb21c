// libFuzzer target over raw bytes to the SSH engine's server and client, with
// testing/fuzz/fuzz_main.cpp.
#include "SSH2/quassh/fuzz/ssh_raw_probe.h"
#include "testing/fuzz/fuzz_probe.h"

extern const char kFuzzTargetName[] = "ssh raw";

// The host keys are made before the first input.
void FuzzSetUp() { sshprobe::HostKey("ssh-rsa"); }

std::string FuzzProbe(const uint8_t* data, size_t size) { return sshprobe::ProbeRaw(data, size); }
