// archive-builder run as the build runs it; its archives judged by file(1), xz and
// Python's lzma with a reader of the message stream written from the layout alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/judges.h"
#include "testing/sample_data.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"

namespace archive_builder_test {

namespace {

using qtest::Quote;

std::string Builder() { return qtest::BuildFile("installer/tools/archive-builder"); }

// The builder's status (0, 1 or 2) and what it printed on either stream.
qtest::Outcome Build(const std::vector<std::string>& args) {
  std::string command = Quote(Builder());
  for (const std::string& arg : args) command += " " + Quote(arg);
  // stderr is folded into the output, so each test can compare the builder's message as one
  // string.
  qtest::Outcome outcome = qtest::Run(command + " 2>&1");
  // A run ended by a signal gets -1, which matches none of the expected statuses.
  outcome.status = WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : -1;
  return outcome;
}

std::string MessageStream(const std::string& args) { return qtest::PythonCommand("message_stream.py") + " " + args; }

uint64_t LittleEndian(const std::string& bytes, size_t at, size_t count) {
  uint64_t value = 0;
  // Builds the value from the last byte down; for bytes 01 02 with count 2, it gives 0x02, then
  // 0x0201.
  for (size_t i = count; i > 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i - 1]);
  return value;
}

// What every archive must show: the header, file(1)'s reading, and the same decoded
// bytes from xz and from Python; the decoded bytes' path.
std::string JudgeArchive(const qtest::TempDir& dir, const std::string& archive, uint64_t decodedSize) {
  const std::string bytes = qtest::ReadFile(archive);
  // 0x5D, then the 32 MiB dictionary size 0x02000000 in little-endian order, which is 00 00 00 02.
  EXPECT_EQ(qtest::Hex(bytes.substr(0, 5)), "5d00000002");
  EXPECT_EQ(LittleEndian(bytes, 5, 8), decodedSize);
  // file(1) also reads the size from the header, so a wrong size field fails here as well as in
  // the check above.
  EXPECT_EQ(qtest::Chomp(qtest::Shell("file -b " + Quote(archive))),
            "LZMA compressed data, non-streamed, size " + std::to_string(decodedSize));
  const std::string byXz = dir.File("decoded-by-xz"), byPython = dir.File("decoded-by-python");
  // xz's lzma format mode is one decoder and Python's lzma through the helper is the other; their
  // outputs are compared byte for byte below.
  qtest::Shell("xz --format=lzma -dc < " + Quote(archive) + " > " + Quote(byXz));
  EXPECT_EQ(qtest::Run(MessageStream("decode " + Quote(archive) + " " + Quote(byPython))).status, 0);
  const std::string decoded = qtest::ReadFile(byXz);
  EXPECT_EQ(decoded.size(), decodedSize);
  EXPECT_TRUE(decoded == qtest::ReadFile(byPython)) << "xz and Python decode differently";
  return byXz;
}

// The three files of an installation: empty, random, text.
class ArchiveBuilderTest : public ::testing::Test {
 protected:
  // Created once per suite and only read by the tests; A is empty, B holds 300000 random bytes and
  // C holds 2000000 bytes of text.
  static void SetUpTestSuite() {
    s_dir = std::make_unique<qtest::TempDir>("archive");
    s_dir->Write("A", "");
    s_dir->Write("B", qtest::RandomBytes(300 * 1000, 24));
    s_dir->Write("C", qtest::SampleText(2 * 1000 * 1000));
  }
  static void TearDownTestSuite() { s_dir.reset(); }

  static std::string File(const std::string& name) { return s_dir->File(name); }
  // Name and path pairs, in the order the builder's command line takes them.
  static std::vector<std::string> Files() { return {"A", File("A"), "B", File("B"), "C", File("C")}; }

  static std::unique_ptr<qtest::TempDir> s_dir;
};
std::unique_ptr<qtest::TempDir> ArchiveBuilderTest::s_dir;

TEST_F(ArchiveBuilderTest, FilesPackedAndReadBackByOutsideDecoders) {
  qtest::TempDir out("out");
  // An earlier archive is put in place first, so the run has to replace an existing file rather
  // than create one.
  const std::string archive = out.Write("files.lzma", "an earlier archive");
  std::vector<std::string> args = {archive};
  for (const std::string& arg : Files()) args.push_back(arg);
  const qtest::Outcome run = Build(args);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "");

  // Each file: a 5-byte name message and a 5-byte data message head.
  const uint64_t size = 3 * (5 + 1 + 5) + 0 + 300 * 1000 + 2 * 1000 * 1000;
  // 3 * 11 + 0 + 300000 + 2000000 gives 2300033 decoded bytes.
  const std::string decoded = JudgeArchive(out, archive, size);
  const std::string check = MessageStream("check " + Quote(decoded));
  std::string pairs;
  for (const std::string& arg : Files()) pairs += " " + Quote(arg);
  // The checker prints how many name and file pairs it matched, which is 3 here.
  EXPECT_EQ(qtest::Shell(check + pairs), "ok 3\n");

  // Replaced whole: the usual mode of a new file, no temporary left beside it.
  struct stat info;
  ASSERT_EQ(stat(archive.c_str(), &info), 0);
  // umask can only be read by setting it, so it is set to 0 and restored at once.
  const mode_t mask = umask(0);
  umask(mask);
  // With a mask of 022, the archive must have mode 0644.
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.Path()), {}), 3);  // archive, two decodings
}

TEST_F(ArchiveBuilderTest, NamesTheInstallerTakes) {
  qtest::TempDir out("out");
  const std::string archive = out.File("names.lzma");
  // Names the checks accept: backslash folders, a blank, a byte above 0x7F, several dots, and
  // exactly kMaxNameLength bytes.
  const std::vector<std::string> names = {"x",     "sub\\dir\\file.txt",  "with blank.dll", "caf\xe9.txt",
                                          "a.b.c", std::string(4096, 'n')};
  std::vector<std::string> args = {archive};
  std::string pairs;
  uint64_t size = 0;
  for (const std::string& name : names) {
    args.insert(args.end(), {name, File("B")});
    pairs += " " + Quote(name) + " " + Quote(File("B"));
    // Each entry adds 10 bytes of heads, its name, and B's 300000 bytes.
    size += 10 + name.size() + 300 * 1000;
  }
  const qtest::Outcome run = Build(args);
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string decoded = JudgeArchive(out, archive, size);
  // "ok 6" means each of the six entries decoded under its own name with B's bytes.
  EXPECT_EQ(qtest::Shell(MessageStream("check " + Quote(decoded)) + pairs), "ok 6\n");
}

TEST_F(ArchiveBuilderTest, RawStreamsPackedAsTheyStand) {
  const std::string name4096(4096, 'n');
  struct Case {
    const char* what;
    std::string stream;
  } cases[] = {
      {"empty", ""},
      {"marker and flags", qtest::Unhex("02 00000000 03 00000001 01 65 00000003") + "abc" +
                               qtest::Unhex("01 00001000") + name4096 + qtest::Unhex("65 00000000")},
      {"not a message stream", qtest::RandomBytes(100 * 1000, 7)},
      {"cut message", qtest::Unhex("01 00000001") + "A" + qtest::Unhex("65 00000010") + "short"},
  };
  // --raw packs the bytes without reading them as messages, so stray markers, random data and a
  // cut message must all come back unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qtest::TempDir out("raw");
    const std::string stream = out.Write("stream", c.stream);
    const std::string archive = out.File("raw.lzma");
    const qtest::Outcome run = Build({"--raw", archive, stream});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(qtest::ReadFile(JudgeArchive(out, archive, c.stream.size())) == c.stream);
  }
}

// A sparse file one byte over what one data message carries.
std::string OverLargeFile(const qtest::TempDir& dir) {
  const std::string path = dir.File("huge");
  qtest::WriteFile(path, "");
  // truncate extends the empty file to 0x100000000 bytes (4294967296) without writing data, which
  // is one byte over kMaxFileSize.
  if (truncate(path.c_str(), 0x100000000LL) != 0) throw std::runtime_error("cannot size " + path);
  return path;
}

TEST_F(ArchiveBuilderTest, RefusalsLeaveTheArchiveAsItWas) {
  qtest::TempDir scratch("inputs");
  const std::string a = File("A"), huge = OverLargeFile(scratch), missing = scratch.File("missing");
  struct Case {
    const char* what;
    std::vector<std::string> args;  // after the archive
    int status;
    std::string says;
  } cases[] = {
      {"empty name", {"", a}, 1, "archive-builder: file name '' is empty\n"},
      {"parent folder", {"..\\x", a}, 1, "archive-builder: file name '..\\x' holds \"..\"\n"},
      {"parent inside", {"sub\\..\\..\\x", a}, 1, "archive-builder: file name 'sub\\..\\..\\x' holds \"..\"\n"},
      {"drive", {"C:x", a}, 1, "archive-builder: file name 'C:x' holds ':'\n"},
      {"stream name", {"x:y", a}, 1, "archive-builder: file name 'x:y' holds ':'\n"},
      {"rooted", {"\\x", a}, 1, "archive-builder: file name '\\x' starts with '\\'\n"},
      {"4,097 bytes",
       {std::string(4097, 'n'), a},
       1,
       "archive-builder: file name '" + std::string(60, 'n') + "...' is longer than 4096 bytes\n"},
      {"second pair bad", {"A", a, "", a}, 1, "archive-builder: file name '' is empty\n"},
      {"missing file",
       {"A", missing},
       1,
       "archive-builder: cannot read '" + missing + "': No such file or directory\n"},
      {"folder", {"A", scratch.Path()}, 1, "archive-builder: '" + scratch.Path() + "' is not a regular file\n"},
      {"over 4 GiB",
       {"A", huge},
       1,
       "archive-builder: '" + huge + "' is too large: 4294967296 bytes, at most 4294967295 in one archive entry\n"},
      // Its size says 0 but it reads on: found while packing, after the temporary exists.
      {"file changed",
       {"A", a, "V", "/proc/version"},
       1,
       "archive-builder: '/proc/version' grew while it was packed\n"},
      {"raw, missing",
       {"--raw", missing},
       1,
       "archive-builder: cannot read '" + missing + "': No such file or directory\n"},
      {"no pairs", {}, 2, "usage: "},
      {"half a pair", {"A", a, "B"}, 2, "usage: "},
      {"raw, two streams", {"--raw", a, a}, 2, "usage: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qtest::TempDir out("out");
    const std::string archive = out.Write("kept.lzma", "an earlier archive");
    std::vector<std::string> args = c.args;
    // A leading --raw stays first and the archive path goes right after it; otherwise the archive
    // path goes at the front.
    const bool raw = !args.empty() && args[0] == "--raw";
    args.insert(args.begin() + (raw ? 1 : 0), archive);
    const qtest::Outcome run = Build(args);
    EXPECT_EQ(run.status, c.status);
    // Usage errors (status 2) are checked only by their prefix; every other case must match the
    // whole output.
    if (c.status == 2)
      EXPECT_EQ(run.out.rfind(c.says, 0), 0u) << run.out;
    else
      EXPECT_EQ(run.out, c.says);
    // Every refusal, including one found only after the temporary exists, must leave the earlier
    // archive as the folder's only file.
    EXPECT_EQ(qtest::ReadFile(archive), "an earlier archive");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.Path()), {}), 1) << "a temporary was left";
  }
}

TEST_F(ArchiveBuilderTest, NoFolderForTheArchive) {
  qtest::TempDir out("out");
  // The folder "none" is never created, so even the temporary file cannot be made.
  const std::string archive = out.File("none/x.lzma");
  const qtest::Outcome run = Build({archive, "A", File("A")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "archive-builder: cannot create a temporary file beside '" + archive + "': No such file or directory\n");
}

}  // namespace

}  // namespace archive_builder_test
