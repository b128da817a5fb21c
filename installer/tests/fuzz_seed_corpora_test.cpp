// The seed corpus of the archive fuzz target, run through its probe under the
// sanitizers: message streams of files, markers and flags, streams that end inside a
// message or name a file twice, and archives of them (archive-builder's, the LZMA SDK's
// with a small dictionary, one whose header names a 4 GiB dictionary); each with its
// truncations and single-byte changes. With QUARVEL_FUZZ_CORPUS set, every seed is also
// written to <that folder>/archive/ for a fuzz run to start from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/fuzz/archive_probe.h"
#include "testing/captured_output.h"
#include "testing/fuzz_corpus.h"
#include "testing/judges.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "winplat/machine.h"
#include "winplat/testing.h"

namespace fuzz_seed_corpora_test {
namespace {

std::string Message(unsigned char type, const std::string& payload) {
  const uint32_t n = static_cast<uint32_t>(payload.size());
  const char head[5] = {static_cast<char>(type), static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                        static_cast<char>(n >> 8), static_cast<char>(n)};
  return std::string(head, 5) + payload;
}

// archive-builder's archive of a message stream.
std::string Packed(const std::string& stream) {
  qtest::TempDir dir("packed");
  const qtest::Outcome outcome =
      qtest::Run(qtest::Quote(qtest::BuildFile("installer/tools/archive-builder")) + " --raw " +
                 qtest::Quote(dir.File("archive")) + " " + qtest::Quote(dir.Write("stream", stream)) + " 2>&1");
  EXPECT_EQ(outcome.status, 0) << outcome.out;
  return qtest::ReadFile(dir.File("archive"));
}

TEST(FuzzSeedCorpora, Archive) {
  winplat::testing::FreshMachine machine;
  const std::string files = Message(1, "Halvern.exe") + Message(0x65, "MZ program") + Message(0x65, " more") +
                            Message(1, "empty.txt") + Message(0x65, "") + Message(3, "\x01") + Message(1, "nt.dll") +
                            Message(0x65, "for NT") + Message(3, "\x02") + Message(1, "9x.dll") +
                            Message(0x65, "for 9x") + Message(2, "") + Message(0x65, "uninstaller");
  const std::string twice = Message(1, "a") + Message(0x65, "1") + Message(1, "a") + Message(0x65, "2");
  const std::string cut = Message(1, "cut") + Message(0x65, "whole").substr(0, 7);
  const std::string unsafe = Message(1, "..\\outside") + Message(0x65, "x") + Message(1, "C:\\x") + Message(0x65, "y");
  // An archive whose header names a 4 GiB dictionary for its few bytes.
  std::string huge = archiveprobe::Pack(twice);
  huge.replace(1, 4, "\xff\xff\xff\xff");
  const std::vector<qtest::FuzzSeed> seeds = {
      {0 | 2 << 3, files},
      {4 | 0 << 3, twice},
      {0 | 1 << 3, twice},
      {0, cut},
      {0 | 6 << 3, unsafe},
      {1, files},
      {5, twice},
      {2, Packed(files)},
      {6, archiveprobe::Pack(twice)},
      {3, archiveprobe::Pack(cut)},
      {2, huge},
  };
  qtest::CapturedOutput output;  // the lines the step prints
  qtest::RunFuzzCorpus("archive", seeds, archiveprobe::Probe, 7, 24);

  // The watch sees a file changed outside the install folder.
  archiveprobe::OutsideWatch watch;
  ASSERT_TRUE(watch.Start());
  EXPECT_EQ(watch.Changed(), "");
  qtest::WriteFile(winplat::RootFile("drive_c/WINDOWS/changed.txt"), "x");
  EXPECT_NE(watch.Changed(), "");
}

}  // namespace
}  // namespace fuzz_seed_corpora_test
