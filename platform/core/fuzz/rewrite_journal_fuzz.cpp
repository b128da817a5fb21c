// libFuzzer target over a file and the journal of its in-place rewrite, with
// testing/fuzz/fuzz_main.cpp.
#include "platform/core/fuzz/rewrite_journal_probe.h"
#include "testing/fuzz/fuzz_probe.h"

extern const char kFuzzTargetName[] = "rewrite journal";

void FuzzSetUp() {}

std::string FuzzProbe(const uint8_t* data, size_t size) { return rewritejournalprobe::Probe(data, size); }
