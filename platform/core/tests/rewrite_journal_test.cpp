// The journal of an in-place rewrite belongs to one text of one file: a rewrite cut
// short is given to readers and settled as the old or the new text; a journal that is
// damaged, forged, of another file on the inode or of a text written since by another
// road goes unread and leaves the file as it is, never an abort.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>

#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/hex.h"
#include "winplat/testing.h"
#include "winplat/whole_files.h"

namespace rewrite_journal_test {

namespace {

namespace fs = std::filesystem;
using qtest::ReadFile;
using qtest::WriteFile;
using winplat::testing::FreshMachine;

const std::string kOld = "[S]\r\nz=end\r\nk=a long value that goes\r\n";
const std::string kNew = "[S]\r\nz=END\r\n";

// A file of the machine open for reading and writing, and its journal's path.
class File {
 public:
  File(const FreshMachine& machine, const std::string& text) : m_path(machine.Root() + "/drive_c/f.ini") {
    WriteFile(m_path, text);
    m_fd = open(m_path.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(m_fd, 0);
    struct stat st;
    EXPECT_EQ(fstat(m_fd, &st), 0);
    m_journal = machine.Root() + "/meta/rewrites/" + std::to_string(st.st_dev) + "." + std::to_string(st.st_ino);
  }
  ~File() { close(m_fd); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  int Fd() const { return m_fd; }
  const std::string& Path() const { return m_path; }
  const std::string& Journal() const { return m_journal; }
  // The text readers are given; "error N" when none.
  std::string Given() const {
    std::string text;
    const int error = winplat::ReadRewrittenFile(m_fd, text);
    return error ? "error " + std::to_string(error) : text;
  }

 private:
  std::string m_path;
  std::string m_journal;
  int m_fd = -1;
};

// The file's rewrite from kOld to kNew, failed at `step` and its putting back too, as a
// kill there leaves it.
void CutShort(const File& file, const char* step) {
  winplat::Faults().Add("RewriteOpenFile", ERROR_GEN_FAILURE, 0, step);
  winplat::Faults().Add("RewriteOpenFile", ERROR_GEN_FAILURE, 0, "put back");
  EXPECT_NE(winplat::RewriteOpenFile(file.Fd(), kOld, kNew), 0);
  winplat::Faults().Clear();
  ASSERT_TRUE(fs::exists(file.Journal()));
}

// The journal's header line replaced by `header`.
void Rehead(const File& file, const std::string& header) {
  const std::string journal = ReadFile(file.Journal());
  WriteFile(file.Journal(), header + journal.substr(journal.find('\n') + 1));
}

// Readers are given `text`, and settling leaves it in the file and no journal.
void ExpectSettlesTo(const File& file, const std::string& text) {
  EXPECT_EQ(file.Given(), text);
  EXPECT_EQ(winplat::SettleRewrite(file.Fd(), file.Path()), 0);
  EXPECT_EQ(ReadFile(file.Path()), text);
  EXPECT_FALSE(fs::exists(file.Journal()));
}

std::string Digest(const std::string& text) {
  char digest[9];
  std::snprintf(digest, sizeof digest, "%08" PRIx32, winplat::Crc32(text));
  return digest;
}

TEST(RewriteJournal, ACutRewriteIsTheOldOrTheNewText) {
  const struct {
    const char* step;
    std::string given;
  } cases[] = {{"write", kOld}, {"truncate", kNew}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    FreshMachine machine;
    File file(machine, kOld);
    CutShort(file, c.step);
    ExpectSettlesTo(file, c.given);
  }
}

// A journal that names no text of the file (`journal`, put in place of a cut rewrite's,
// or with `header` in place of its header line) is not applied: readers get the file's
// bytes, and settling leaves them and takes the journal away.
TEST(RewriteJournal, AJournalOfNoTextOfTheFileGoesUnread) {
  const std::string cut = kNew + kOld.substr(kNew.size());  // as the cut rewrite left it
  const std::string sizes = "rewrite " + std::to_string(kOld.size()) + " " + std::to_string(kNew.size());
  const struct {
    const char* name;
    std::string header;   // replaces the header line
    std::string journal;  // replaces the journal whole
  } cases[] = {
      {"sizes that add past 2^64", "", "rewrite 5 18446744073709551613\nab"},
      {"sizes past 2^64", "", "rewrite 18446744073709551616 1\nab"},
      {"the largest sizes", "", "rewrite 18446744073709551615 18446744073709551615\nab"},
      {"a size with a sign", "", "rewrite -1 3\nabc"},
      {"a size with a leading zero", "", "rewrite 05 3\nabcdef"},
      {"no line end", "", "rewrite 5 3"},
      {"a birth without a digest", sizes + " 1.000000000\n", ""},
      {"a digest not of hex digits", sizes + " 1.000000000 zzzzzzzz\n", ""},
      {"a field too many", sizes + " - 00000000 x\n", ""},
      {"no fields", "", ""},
      {"cut short while it was written", "", sizes + "\n[S]\r\n"},
      {"of another file on the inode (another birth)", sizes + " 1.000000000 " + Digest(kOld) + "\n", ""},
      {"of another text (another old text's digest)", sizes + " - " + Digest(kOld + "x") + "\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshMachine machine;
    File file(machine, kOld);
    CutShort(file, "truncate");
    if (c.header.empty())
      WriteFile(file.Journal(), c.journal);
    else
      Rehead(file, c.header);
    ASSERT_EQ(ReadFile(file.Path()), cut);
    ExpectSettlesTo(file, cut);
  }
}

// A text written since by another road that looks like the cut rewrite's, but for its
// tail, is that text.
TEST(RewriteJournal, ATextWrittenSinceIsNotCut) {
  FreshMachine machine;
  File file(machine, kOld);
  CutShort(file, "truncate");
  const std::string since = kNew + std::string(kOld.size() - kNew.size(), 'x');
  WriteFile(file.Path(), since);  // in place: the same inode
  ExpectSettlesTo(file, since);
}

// An older machine's journal (sizes only) still settles the rewrite it was cut from.
TEST(RewriteJournal, AnOlderMachinesJournalStillSettles) {
  FreshMachine machine;
  File file(machine, kOld);
  CutShort(file, "truncate");
  Rehead(file, "rewrite " + std::to_string(kOld.size()) + " " + std::to_string(kNew.size()) + "\n");
  ExpectSettlesTo(file, kNew);
}

// Other users may pass through the journals' folder, not list it, and read the journal
// of a file they may read.
TEST(RewriteJournal, OneWhoMayReadTheFileMayReadItsJournal) {
  FreshMachine machine;
  File file(machine, kOld);
  ASSERT_EQ(chmod(file.Path().c_str(), 0640), 0);
  CutShort(file, "truncate");
  struct stat folder, journal;
  ASSERT_EQ(stat((machine.Root() + "/meta/rewrites").c_str(), &folder), 0);
  ASSERT_EQ(stat(file.Journal().c_str(), &journal), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0711u);
  EXPECT_EQ(journal.st_mode & 0777, 0640u);
}

}  // namespace

}  // namespace rewrite_journal_test
