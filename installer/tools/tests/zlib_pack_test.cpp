// zlib-pack run as the build runs it; what it packs judged by Python's zlib.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "testing/judges.h"
#include "testing/sample_data.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"

namespace zlib_pack_test {

namespace {

using qtest::Quote;

qtest::Outcome Pack(const std::string& input, const std::string& output) {
  const std::string command = Quote(qtest::BuildFile("installer/tools/zlib_pack/zlib-pack")) + " " + Quote(input) +
                              " " + Quote(output) + " 2>&1";
  qtest::Outcome outcome = qtest::Run(command);
  // A run ended by a signal becomes -1, which fails the status checks.
  outcome.status = WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : -1;
  return outcome;
}

TEST(ZlibPack, PythonInflatesWhatItPacks) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"text", qtest::SampleText(200 * 1000)},
      {"random", qtest::RandomBytes(300 * 1000, 110)},
  };
  qtest::TempDir dir("zlib");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = dir.Write("input", c.bytes), packed = dir.File("packed"), back = dir.File("back");
    ASSERT_EQ(Pack(input, packed).status, 0);
    const std::string zlib = qtest::ReadFile(packed);
    // Two header bytes plus the trailing four-byte Adler-32 make 6 bytes the least a zlib stream
    // can have.
    ASSERT_GE(zlib.size(), 6u);
    // RFC 1950: CMF 0x78 (deflate, 32 KiB window), FCHECK making CMF-FLG a multiple of 31.
    EXPECT_EQ(static_cast<unsigned char>(zlib[0]), 0x78);
    // 0x78 * 256 + FLG must divide by 31; for an FLG of 0x9C that gives 30876, which is 31 * 996.
    EXPECT_EQ((0x78 * 256 + static_cast<unsigned char>(zlib[1])) % 31, 0);
    // zlib stores the Adler-32 of the input in its last four bytes, most significant byte first,
    // so the hex must match Python's value.
    EXPECT_EQ(qtest::Hex(zlib.substr(zlib.size() - 4)),
              qtest::Chomp(qtest::Shell(qtest::PythonCommand("zlib_tool.py") + " adler32 " + Quote(input))));
    ASSERT_EQ(qtest::Run(qtest::PythonCommand("zlib_tool.py") + " inflate " + Quote(packed) + " " + Quote(back)).status,
              0);
    EXPECT_TRUE(qtest::ReadFile(back) == c.bytes);
  }
}

TEST(ZlibPack, AFailedRunLeavesTheEarlierOutput) {
  qtest::TempDir dir("zlib");
  const std::string output = dir.Write("packed", "earlier");
  // A missing input fails before any rename, so the output must still read "earlier".
  const qtest::Outcome outcome = Pack(dir.File("missing"), output);
  EXPECT_EQ(outcome.status, 1);
  // Checks that the message starts with the tool's "zlib-pack: " prefix, wherever the error came
  // from.
  EXPECT_EQ(outcome.out.rfind("zlib-pack: ", 0), 0u) << outcome.out;
  EXPECT_EQ(qtest::ReadFile(output), "earlier");
}

}  // namespace

}  // namespace zlib_pack_test
