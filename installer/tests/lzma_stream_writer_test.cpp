// The archive writer: archives made by archive-builder unpacked into a machine, the
// message parser fed directly, and every way a damaged archive or a failing file ends,
// each rolled back to the machine as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VoRarEzu/win_error_message.h"
#include "installer/lzma_stream_writer.h"
#include "installer/reboot_delete.h"
#include "installer/tests/step_support.h"
#include "testing/child_case.h"
#include "testing/judges.h"
#include "testing/sample_data.h"
#include "testing/source_tree.h"
#include "winplat/files.h"

namespace lzma_stream_writer_test {

namespace {

using qtest::Quote;
using steptest::Caught;
using steptest::Exists;
using steptest::HostPath;
using steptest::MachineBefore;
using steptest::Outcome;
using steptest::SetOptions;
using steptest::UninstallParam;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using winplat::testing::FreshMachine;

// One message: type, big-endian length, payload.
std::string Message(unsigned char type, const std::string& payload) {
  const uint32_t n = static_cast<uint32_t>(payload.size());
  const char head[5] = {static_cast<char>(type), static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                        static_cast<char>(n >> 8), static_cast<char>(n)};
  return std::string(head, 5) + payload;
}
std::string Name(const std::string& name) { return Message(1, name); }
std::string Data(const std::string& bytes) { return Message(0x65, bytes); }
std::string Flags(unsigned char flags) { return Message(3, std::string(1, static_cast<char>(flags))); }
const std::string kMarker = Message(2, "");

// The archive archive-builder makes with these arguments after the archive's path.
std::string Build(const std::vector<std::string>& args) {
  qtest::TempDir out("packed");
  const std::string archive = out.File("archive.lzma");
  std::string command = Quote(qtest::BuildFile("installer/tools/archive-builder"));
  if (!args.empty() && args[0] == "--raw") command += " --raw";
  command += " " + Quote(archive);
  for (size_t i = args.empty() || args[0] != "--raw" ? 0 : 1; i < args.size(); ++i) command += " " + Quote(args[i]);
  const qtest::Outcome outcome = qtest::Run(command + " 2>&1");
  EXPECT_EQ(outcome.status, 0) << outcome.out;
  return qtest::ReadFile(archive);
}

// The archive of a message stream, packed as it is.
std::string PackStream(const std::string& stream) {
  qtest::TempDir dir("stream");
  return Build({"--raw", dir.Write("stream", stream)});
}

// Unpacks the archive into C:\T with a new step; what it printed and threw.
Outcome Unpack(const std::string& archive, std::unique_ptr<WriteFilesFromLzmaStream>& step) {
  step = std::make_unique<WriteFilesFromLzmaStream>();
  return Caught(
      [&] { step->WriteArchive(reinterpret_cast<const unsigned char*>(archive.data()), archive.size(), "C:\\T"); });
}

// Feeds a decoded message stream to a new step in pieces of `piece` bytes.
Outcome Feed(const std::string& stream, size_t piece, std::unique_ptr<WriteFilesFromLzmaStream>& step) {
  step = std::make_unique<WriteFilesFromLzmaStream>();
  return Caught([&] {
    step->Begin("C:\\T");
    for (size_t at = 0; at < stream.size(); at += piece) {
      const std::string part = stream.substr(at, piece);
      step->ProcessOutBytes(reinterpret_cast<const unsigned char*>(part.data()), part.size());
    }
    step->End();
  });
}

std::string Content(const std::string& windowsPath) { return qtest::ReadFile(HostPath(windowsPath)); }

void MakeInstallFolder() { ASSERT_TRUE(CreateDirectoryA("C:\\T", nullptr)); }

// The three files of an installation, empty, random and text, and their archive.
class ArchiveWriterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = std::make_unique<qtest::TempDir>("files");
    s_dir->Write("A", "");
    s_dir->Write("B", qtest::RandomBytes(300 * 1000, 24));
    s_dir->Write("C", qtest::SampleText(2 * 1000 * 1000));
    s_archive = Build({"A", File("A"), "B", File("B"), "C", File("C")});
  }
  static void TearDownTestSuite() { s_dir.reset(); }

  static std::string File(const std::string& name) { return s_dir->File(name); }
  // `cmp` of a source file and the installed one.
  static void ExpectSame(const std::string& name) {
    EXPECT_EQ(qtest::Run("cmp " + Quote(File(name)) + " " + Quote(HostPath("C:\\T\\" + name))).status, 0) << name;
  }

  static std::unique_ptr<qtest::TempDir> s_dir;
  static std::string s_archive;
};
std::unique_ptr<qtest::TempDir> ArchiveWriterTest::s_dir;
std::string ArchiveWriterTest::s_archive;

TEST_F(ArchiveWriterTest, FilesWrittenRecordedAndRolledBackLastToFirst) {
  FreshMachine machine;
  SetOptions("C:\\T");
  MakeInstallFolder();
  const MachineBefore before;
  std::unique_ptr<WriteFilesFromLzmaStream> step;
  const Outcome outcome = Unpack(s_archive, step);
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.printed, "Installing C:\\T\\A\nInstalling C:\\T\\B\nInstalling C:\\T\\C\n");
  EXPECT_EQ(UninstallParam(), " \"-delFile=C:\\T\\A\" \"-delFile=C:\\T\\B\" \"-delFile=C:\\T\\C\"");
  for (const char* name : {"A", "B", "C"}) ExpectSame(name);
  EXPECT_THAT(step->WrittenFiles(), ElementsAre("C:\\T\\A", "C:\\T\\B", "C:\\T\\C"));
  EXPECT_EQ(Caught([&] { step.reset(); }).printed,
            "Rollback: removing previously created C:\\T\\C\nRollback: removing previously created "
            "C:\\T\\B\nRollback: removing previously created C:\\T\\A\n");
  EXPECT_THAT(before.Diff(), IsEmpty());
}

TEST_F(ArchiveWriterTest, AnExistingFileIsConfirmedAndKept) {
  {
    FreshMachine machine;
    SetOptions("C:\\T", false, true);
    steptest::MakeFile("C:\\T\\B", "older");
    std::unique_ptr<WriteFilesFromLzmaStream> step;
    EXPECT_EQ(Unpack(s_archive, step).printed,
              "Installing C:\\T\\A\nWarning: 'C:\\T\\B' already exists, will be overwritten\nInstalling "
              "C:\\T\\B\nInstalling C:\\T\\C\n");
    ExpectSame("B");
    EXPECT_THAT(step->WrittenFiles(), ElementsAre("C:\\T\\A", "C:\\T\\C"));
    step.reset();
    EXPECT_TRUE(Exists("C:\\T\\B"));
    EXPECT_FALSE(Exists("C:\\T\\A"));

    // Committed, or with -noRollback, the files stay.
    Unpack(s_archive, step);
    step->Commit();
    step.reset();
    EXPECT_TRUE(Exists("C:\\T\\C"));
    DeleteFileA("C:\\T\\A");
    SetOptions("C:\\T", false, true, true);
    Unpack(s_archive, step);
    step.reset();
    EXPECT_TRUE(Exists("C:\\T\\A"));
  }
  // Refused: the run ends with 104 and the rollback removes what was new.
  FreshMachine machine;
  SetOptions("C:\\T");
  steptest::MakeFile("C:\\T\\B", "older");
  const MachineBefore before;
  std::unique_ptr<WriteFilesFromLzmaStream> step;
  const Outcome refused = Unpack(s_archive, step);
  EXPECT_EQ(refused.exit, 104);
  step.reset();
  EXPECT_THAT(before.Diff(), IsEmpty());
}

TEST(ArchiveWriter, MessagesInAnySplit) {
  const std::string b = qtest::RandomBytes(5000, 7);
  const std::string stream = Name("A") + Data("") + Name("B") + Data(b.substr(0, 1000)) + Data(b.substr(1000)) +
                             Name("sub\\halvern.exe") + Data("main") + Name("E") + Data("");
  for (size_t piece : {size_t{1}, size_t{3}, size_t{4096}, stream.size()}) {
    SCOPED_TRACE(piece);
    FreshMachine machine;
    SetOptions("C:\\T\\sub");
    MakeInstallFolder();
    ASSERT_TRUE(CreateDirectoryA("C:\\T\\sub", nullptr));
    std::unique_ptr<WriteFilesFromLzmaStream> step;
    const Outcome outcome = Feed(stream, piece, step);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(Content("C:\\T\\A"), "");
    EXPECT_EQ(Content("C:\\T\\B"), b);
    EXPECT_EQ(Content("C:\\T\\sub\\halvern.exe"), "main");
    EXPECT_TRUE(Exists("C:\\T\\E"));
    // The main program's path, compared without regard to case.
    EXPECT_EQ(UninstallParam(),
              " \"-delFile=C:\\T\\A\" \"-delFile=C:\\T\\B\" \"-delMainFile=C:\\T\\sub\\halvern.exe\" "
              "\"-delFile=C:\\T\\E\"");
    step->Commit();
  }
}

// Flags 1 (NT only) and 2 (others), the marker, and a name kept across header runs.
const std::string kPlatformStream = Flags(1) + Name("nt.txt") + Data("n") + Flags(2) + Name("9x.txt") + Data("9") +
                                    Name("both.txt") + Data("b") + kMarker + Data("u") + Message(3, "") + Data("again");

void ExpectPlatformFiles(bool nt) {
  FreshMachine machine(nt ? "xp-admin" : "win98");
  SetOptions("C:\\T", false, true);
  MakeInstallFolder();
  std::unique_ptr<WriteFilesFromLzmaStream> step;
  const Outcome outcome = Feed(kPlatformStream, 7, step);
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(Exists("C:\\T\\nt.txt"), nt);
  EXPECT_EQ(Exists("C:\\T\\9x.txt"), !nt);
  EXPECT_EQ(Content("C:\\T\\uninst.exe"), "u");
  // The last run has no name of its own: the previous one, confirmed and written anew.
  EXPECT_EQ(Content("C:\\T\\both.txt"), "again");
  const std::string skipped = nt ? "9x.txt" : "nt.txt";
  EXPECT_EQ(outcome.printed.find(skipped), std::string::npos);
  EXPECT_EQ(UninstallParam(), " \"-delFile=C:\\T\\" + std::string(nt ? "nt.txt" : "9x.txt") +
                                  "\" \"-delFile=C:\\T\\both.txt\" \"-delFile=C:\\T\\uninst.exe\" "
                                  "\"-delFile=C:\\T\\both.txt\"");
  step.reset();
  EXPECT_FALSE(Exists("C:\\T\\uninst.exe"));
}

TEST(ArchiveWriter, PlatformFlagsAndMarkerOnNt) { ExpectPlatformFiles(true); }

// The OS version is read once per process: Windows 98 runs in a process of its own.
CHILD_TEST(ArchiveWriter98, PlatformFlagsAndMarker) { ExpectPlatformFiles(false); }
TEST(ArchiveWriter, PlatformFlagsAndMarkerOn98) {
  EXPECT_EQ(qtest::RunChild("ArchiveWriter98.PlatformFlagsAndMarker", "win98"), 0);
}

TEST(ArchiveWriter, APendingDeletionOfAFileIsCleared) {
  FreshMachine machine;
  SetOptions("C:\\T");
  steptest::MakeFile("C:\\T\\A");
  ASSERT_TRUE(ScheduleDeleteOnReboot("C:\\T\\A"));
  ASSERT_TRUE(DeleteFileA("C:\\T\\A"));
  std::unique_ptr<WriteFilesFromLzmaStream> step;
  EXPECT_EQ(Unpack(PackStream(Name("A") + Data("new")), step).error, "");
  step->Commit();
  machine.Reboot();
  EXPECT_EQ(Content("C:\\T\\A"), "new");
}

// The archive with one byte changed.
std::string Patched(std::string archive, size_t at, unsigned char byte) {
  archive[at] = static_cast<char>(byte);
  return archive;
}

TEST_F(ArchiveWriterTest, EveryFailureRollsBackToTheMachineBefore) {
  const std::string small = PackStream(Name("A") + Data("abc") + Name("B") + Data("defg"));
  qtest::TempDir dir("xz");
  const std::string streamed = dir.File("streamed.lzma");
  qtest::Shell("printf abc | xz --format=lzma > " + Quote(streamed));
  std::string allOnes = Patched(small, 5, 0xFF);
  for (size_t i = 6; i < 13; ++i) allOnes[i] = '\xff';
  std::string flipped = s_archive;
  flipped[flipped.size() / 2] ^= 0x55;
  const std::string prefix = "WriteFilesFromLzmaStream";
  struct Case {
    const char* what;
    std::function<std::string()> archive;
    std::string error;
    std::function<void()> fault;
  } cases[] = {
      {"12 bytes", [&] { return small.substr(0, 12); }, prefix + ": insufficient stream length", nullptr},
      {"properties 225", [&] { return Patched(small, 0, 225); },
       "LzmaDecodeProperties() failed: incorrect stream properties", nullptr},
      {"size all ones, as xz writes it", [&] { return qtest::ReadFile(streamed); },
       prefix + ": end-of-stream marker not supported", nullptr},
      {"size all ones, patched", [&] { return allOnes; }, prefix + ": end-of-stream marker not supported", nullptr},
      {"a header of 4,097 bytes", [&] { return PackStream(Name("A") + Data("a") + Message(3, std::string(4097, 1))); },
       prefix + "::ProcessOutBytes(): unsupported header message size 4097, maximum: 4096", nullptr},
      {"type 0", [&] { return PackStream(Name("A") + Data("a") + Message(0, "x")); },
       prefix + "::ProcessHeader() - unsupported header message type 0", nullptr},
      {"type 4", [&] { return PackStream(Name("A") + Data("a") + Message(4, "")); },
       prefix + "::ProcessHeader() - unsupported header message type 4", nullptr},
      {"data before any name", [&] { return PackStream(Data("a")); },
       prefix + "::ProcessData() - file to write has no name", nullptr},
      {"a header run without a name first", [&] { return PackStream(Flags(3) + Data("a")); },
       prefix + "::ProcessData() - file to write has no name", nullptr},
      {"a name ..\\x", [&] { return PackStream(Name("A") + Data("a") + Name("..\\x") + Data("b")); },
       prefix + ": invalid file name", nullptr},
      {"a name a\\..\\..\\x", [&] { return PackStream(Name("a\\..\\..\\x") + Data("b")); },
       prefix + ": invalid file name", nullptr},
      {"a name \\x", [&] { return PackStream(Name("\\x") + Data("b")); }, prefix + ": invalid file name", nullptr},
      {"a name C:x", [&] { return PackStream(Name("C:x") + Data("b")); }, prefix + ": invalid file name", nullptr},
      {"an empty name", [&] { return PackStream(Name("") + Data("b")); }, prefix + ": invalid file name", nullptr},
      {"a truncated stream", [&] { return small.substr(0, small.size() / 2 + 7); }, "LzmaDecode() failed: error 1",
       nullptr},
      {"a cut data message",
       [&] { return PackStream(Name("A") + Data("abc") + Name("B") + Data("defg").substr(0, 7)); },
       prefix + ": truncated message stream", nullptr},
      {"a cut message head", [&] { return PackStream(Name("A") + Data("abc") + Name("B").substr(0, 3)); },
       prefix + ": truncated message stream", nullptr},
      {"a flipped byte", [&] { return flipped; }, "LzmaDecode() failed: error 1", nullptr},
      {"CreateFileA fails", [&] { return small; },
       "Error creating target installation file 'C:\\T\\B' - CreateFile() failed with the following error: " +
           FormatWindowsError(ERROR_ACCESS_DENIED).Str(),
       [] { winplat::Faults().Add("CreateFileA", ERROR_ACCESS_DENIED, 0, "C:\\T\\B"); }},
      {"WriteFile fails", [&] { return small; },
       "Error writing to target installation file 'C:\\T\\A' - WriteFile() failed with the following error: " +
           FormatWindowsError(ERROR_DISK_FULL).Str(),
       [] { winplat::Faults().LimitDiskRoom(0); }},
      {"a short write", [&] { return small; },
       "Error writing to target installation file 'C:\\T\\A' - WriteFile() wrote 1 bytes instead of 3",
       [] { winplat::Faults().Add("WriteFile", winplat::kShortWriteFault, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshMachine machine;
    SetOptions("C:\\T");
    MakeInstallFolder();
    const std::string archive = c.archive();
    const MachineBefore before;
    if (c.fault) c.fault();
    std::unique_ptr<WriteFilesFromLzmaStream> step;
    EXPECT_EQ(Unpack(archive, step).error, c.error);
    step.reset();
    winplat::Faults().Clear();
    EXPECT_THAT(before.Diff(), IsEmpty());
  }
}

TEST(ArchiveWriter, AHeaderOf4096BytesIsTaken) {
  FreshMachine machine;
  SetOptions("C:\\T");
  MakeInstallFolder();
  const std::string name = "N" + std::string(4095, 'n');
  std::unique_ptr<WriteFilesFromLzmaStream> step;
  Outcome outcome = Feed(Name(name) + Message(3, std::string(4096, 3)) + Data(""), 5000, step);
  // The layer refuses the name as too long for a path; the header was read whole.
  EXPECT_THAT(outcome.error, ::testing::StartsWith("Error creating target installation file 'C:\\T\\N"));
}

}  // namespace

}  // namespace lzma_stream_writer_test
