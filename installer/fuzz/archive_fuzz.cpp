// libFuzzer target over the installers' message stream and LZMA archive, with
// testing/fuzz/fuzz_main.cpp.
#include <fcntl.h>
#include <unistd.h>

#include "installer/fuzz/archive_probe.h"
#include "testing/fuzz/fuzz_probe.h"

extern const char kFuzzTargetName[] = "archive";

// The lines the step prints ("Installing ...") would bury libFuzzer's.
void FuzzSetUp() {
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  close(null);
}

std::string FuzzProbe(const uint8_t* data, size_t size) { return archiveprobe::Probe(data, size); }
