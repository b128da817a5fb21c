// The seed corpus of the private-profile fuzz target, run through its probe under the
// sanitizers: INI files as the installers leave WININIT.INI and as people write them,
// read into buffers of many sizes; each with its truncations and single-byte changes.
// With QUARVEL_FUZZ_CORPUS set, every seed is also written to <that
// folder>/private_profile/ for a fuzz run to start from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/fuzz/private_profile_probe.h"
#include "testing/fuzz_corpus.h"
#include "testing/temp_dir.h"
#include "winplat/testing.h"

namespace fuzz_seed_corpora_test {
namespace {

TEST(FuzzSeedCorpora, PrivateProfile) {
  winplat::testing::FreshMachine machine;
  const std::string wininit =
      "[Rename]\r\nNUL=C:\\PROGRA~1\\QUARVE~1\\uninst.exe\r\nNUL=C:\\PROGRA~1\\QUARVE~1\r\n"
      "C:\\new.txt=C:\\old.txt\r\n";
  const std::string mixed =
      "; comment\n  [ Second ]  \nk = v \n\n  spaced line  \n[second]\nshadowed=1\n[Third\nx=y\n[Fourth]\n"
      "[Empty]\n[Last]\nlast=1";
  std::vector<qtest::FuzzSeed> seeds;
  // Mode: bit 0 picks the section, the rest the size of the second buffer.
  for (const uint8_t mode : {0, 1, 2, 9, 64, 255}) seeds.push_back({mode, wininit + "[Other]\r\nkey=value\r\n"});
  for (const uint8_t mode : {0, 1, 7, 30, 201}) seeds.push_back({mode, mixed});
  // A line with a zero byte inside (the fuzz target found it ended the block early).
  const std::string zero("[S]\r\na=1\r\nb\0c=2\r\n\0\r\nd=3\r\n", 25);
  seeds.push_back({0, zero});
  qtest::RunFuzzCorpus("private_profile", seeds, privateprofileprobe::Probe, 9, 12);
  // Such a line gives what comes before its zero; the lines after it stay in the block.
  qtest::WriteFile(privateprofileprobe::HostPath(), zero);
  DWORD size = 0;
  const std::string block = privateprofileprobe::Read("S", 100, size);
  EXPECT_EQ(block.substr(0, size + 1), std::string("a=1\0b\0d=3\0\0", 11));
}

}  // namespace
}  // namespace fuzz_seed_corpora_test
