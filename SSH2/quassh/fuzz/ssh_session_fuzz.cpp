// libFuzzer target over messages to the SSH engine's server after a real key exchange,
// with testing/fuzz/fuzz_main.cpp.
#include "SSH2/quassh/fuzz/ssh_session_probe.h"
#include "testing/fuzz/fuzz_probe.h"

extern const char kFuzzTargetName[] = "ssh session";

// The host keys are made before the first input.
void FuzzSetUp() { sshprobe::HostKey("ssh-rsa"); }

std::string FuzzProbe(const uint8_t* data, size_t size) { return sshprobe::ProbeSession(data, size); }
