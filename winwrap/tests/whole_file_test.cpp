// Whole files replaced through a temporary: every failure leaves the old file byte for
// byte (judged by cmp(1)) and no temporary behind; batches put their files in place
// together.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "VoRarEzu/text/text_convert.h"
#include "testing/child_case.h"
#include "testing/judges.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "winplat/file_system.h"
#include "winplat/files.h"
#include "winplat/paths.h"
#include "winplat/testing.h"
#include "winwrap/whole_file.h"

namespace whole_file_test {

namespace {

namespace fs = std::filesystem;
using RUDuv::FileException;

std::string Narrow(const Utf16Text& text) {
  CodePageText out(1252);
  Utf16ToCodePage(text, out);
  return out.Str();
}

CodePageText A(const std::string& text) { return CodePageText(text.data(), text.size(), GetACP()); }

const BYTE* Bytes(const std::string& text) { return reinterpret_cast<const BYTE*>(text.data()); }

class WholeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_oldUmask = umask(022);
    fs::create_directory(Host(""));
  }
  void TearDown() override { umask(m_oldUmask); }

  // The host path of C:\w\<name>.
  std::string Host(const std::string& name) const { return m_machine.Root() + "/drive_c/w/" + name; }
  static CodePageText Name(const std::string& name) { return A("C:\\w\\" + name); }

  // The names in C:\w, sorted.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Host(""))) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // True when the host file has the bytes, as cmp(1) judges.
  bool Holds(const std::string& name, const std::string& bytes) {
    const std::string expected = m_scratch.Write("expected", bytes);
    return qtest::Run("cmp -s " + qtest::Quote(Host(name)) + " " + qtest::Quote(expected)).status == 0;
  }
  std::string Mode(const std::string& name) {
    return qtest::Chomp(qtest::Shell("stat -c %a " + qtest::Quote(Host(name))));
  }

  winplat::testing::FreshMachine m_machine;
  qtest::TempDir m_scratch{"expected"};
  mode_t m_oldUmask = 022;
};

// "<call>: <code>" of the FileException the action throws; "" when none.
std::string Failure(const std::function<void()>& action) {
  try {
    action();
  } catch (const FileException& e) {
    return Narrow(e.CallName()) + ": " + std::to_string(e.GetCode());
  }
  return "";
}

TEST_F(WholeFile, AFailedWriteLeavesTheOldFile) {
  const std::string old(1257, 'o');
  const std::string fresh(5000, 'n');
  struct Case {
    const char* what;
    std::function<void()> fault;
    std::string failure;
    std::string ownerOnlyFailure = "";  // when it differs
  } cases[] = {
      // A temporary with security of its own is not even made on a full disk.
      {"disk full at once", [] { winplat::Faults().LimitDiskRoom(0); }, "WriteFile(): 112", "CreateFileA(): 112"},
      {"disk full after 4,096 bytes", [] { winplat::Faults().LimitDiskRoom(4096); }, "WriteFile(): 112"},
      {"a short write", [] { winplat::Faults().Add("WriteFile", winplat::kShortWriteFault, 1); }, "WriteFile(): 112"},
      {"the flush fails", [] { winplat::Faults().Add("FlushFileBuffers", ERROR_GEN_FAILURE, 1); },
       "FlushFileBuffers(): 31"},
      {"the rename fails", [] { winplat::Faults().Add("MoveFileExA", ERROR_ACCESS_DENIED, 1); }, "MoveFileExA(): 5"},
      {"no temporary can be made", [] { winplat::Faults().Add("CreateFileA", ERROR_DISK_FULL, 1, ".tmp"); },
       "CreateFileA(): 112"},
      {"every temporary name taken", [] { winplat::Faults().Add("CreateFileA", ERROR_FILE_EXISTS, 0, ".tmp"); },
       "CreateFileA(): 80"},
  };
  for (const Case& c : cases) {
    for (const bool ownerOnly : {false, true}) {
      qtest::WriteFile(Host("settings"), old);
      ASSERT_EQ(chmod(Host("settings").c_str(), ownerOnly ? 0600 : 0640), 0);
      c.fault();
      EXPECT_EQ(Failure([&] { WriteWholeFile(Name("settings"), Bytes(fresh), fresh.size(), true, ownerOnly); }),
                ownerOnly && !c.ownerOnlyFailure.empty() ? c.ownerOnlyFailure : c.failure)
          << c.what;
      winplat::Faults().Clear();
      EXPECT_TRUE(Holds("settings", old)) << c.what;
      EXPECT_EQ(Mode("settings"), ownerOnly ? "600" : "640") << c.what;
      EXPECT_EQ(Listing(), std::vector<std::string>{"settings"}) << c.what;
    }
  }
  // Without a fault the same write replaces the file.
  WriteWholeFile(Name("settings"), Bytes(fresh), fresh.size(), true, true);
  EXPECT_TRUE(Holds("settings", fresh));
  EXPECT_EQ(Mode("settings"), "600");
  EXPECT_EQ(Listing(), std::vector<std::string>{"settings"});
}

TEST_F(WholeFile, WhatIsAtTheName) {
  qtest::WriteFile(Host("target"), "keep\n");
  struct Case {
    const char* what;
    std::function<void()> setUp;  // makes "name"
    bool overwrite;
    std::string failure;  // "": replaced
  } cases[] = {
      {"nothing", [] {}, false, ""},
      {"a file", [this] { qtest::WriteFile(Host("name"), "old"); }, true, ""},
      {"a file, no overwrite", [this] { qtest::WriteFile(Host("name"), "old"); }, false, "CreateFileA(): 80"},
      {"a link", [this] { ASSERT_EQ(symlink(Host("target").c_str(), Host("name").c_str()), 0); }, true,
       "CreateFileA(): 5"},
      {"a dangling link", [this] { ASSERT_EQ(symlink(Host("none").c_str(), Host("name").c_str()), 0); }, true,
       "CreateFileA(): 5"},
      {"a folder", [this] { fs::create_directory(Host("name")); }, true, "CreateFileA(): 5"},
      {"a read-only file",
       [this] {
         qtest::WriteFile(Host("name"), "old");
         ASSERT_EQ(chmod(Host("name").c_str(), 0444), 0);
       },
       true, "CreateFileA(): 5"},
  };
  for (const Case& c : cases) {
    fs::remove_all(Host("name"));
    c.setUp();
    EXPECT_EQ(Failure([&] { WriteWholeFile(Name("name"), Bytes(std::string("new")), 3, c.overwrite); }), c.failure)
        << c.what;
    if (c.failure.empty()) {
      EXPECT_TRUE(Holds("name", "new")) << c.what;
      EXPECT_EQ(Mode("name"), "644") << c.what;
    }
    EXPECT_TRUE(Holds("target", "keep\n")) << c.what;
    std::vector<std::string> names = Listing();
    EXPECT_EQ(names, (std::vector<std::string>{"name", "target"})) << c.what;
    chmod(Host("name").c_str(), 0644);
  }
}

TEST_F(WholeFile, AHardLinkedNameLeavesTheOtherFile) {
  qtest::WriteFile(Host("key"), "old key");
  ASSERT_EQ(link(Host("key").c_str(), Host("elsewhere").c_str()), 0);
  WriteWholeFile(Name("key"), Bytes(std::string("new key")), 7, true, true);
  EXPECT_TRUE(Holds("key", "new key"));
  EXPECT_TRUE(Holds("elsewhere", "old key"));
  EXPECT_EQ(Mode("key"), "600");
}

TEST_F(WholeFile, ABatchPutsItsFilesInPlaceTogether) {
  const std::vector<std::string> names = {"a", "b", "c"};
  for (const std::string& name : names) qtest::WriteFile(Host(name), "old " + name);
  {
    WholeFileBatch batch;
    for (const std::string& name : names) {
      const std::string bytes = "new " + name;
      batch.Add(Name(name), Bytes(bytes), bytes.size(), WholeFileOptions());
    }
    // Written, not yet in place: the names hold the old files beside three temporaries.
    EXPECT_EQ(Listing().size(), 6u);
    for (const std::string& name : names) EXPECT_TRUE(Holds(name, "old " + name)) << name;
    batch.Commit();
  }
  EXPECT_EQ(Listing(), names);
  for (const std::string& name : names) EXPECT_TRUE(Holds(name, "new " + name)) << name;

  // A batch that fails part way, or ends uncommitted, changes nothing.
  for (const bool fail : {true, false}) {
    WholeFileBatch batch;
    batch.Add(Name("a"), Bytes(std::string("newer a")), 7, WholeFileOptions());
    if (fail) {
      winplat::Faults().LimitDiskRoom(3);
      EXPECT_EQ(Failure([&] { batch.Add(Name("b"), Bytes(std::string("newer b")), 7, WholeFileOptions()); }),
                "WriteFile(): 112");
      winplat::Faults().Clear();
    }
  }
  EXPECT_EQ(Listing(), names);
  for (const std::string& name : names) EXPECT_TRUE(Holds(name, "new " + name)) << name;

  // A rename that fails puts back what the renames before it replaced and removes the
  // rest.
  {
    WholeFileBatch batch;
    for (const std::string& name : names) batch.Add(Name(name), Bytes("last " + name), 6, WholeFileOptions());
    winplat::Faults().Add("MoveFileExA", ERROR_ACCESS_DENIED, 1, "\\b~");
    EXPECT_EQ(Failure([&] { batch.Commit(); }), "MoveFileExA(): 5");
  }
  EXPECT_EQ(Listing(), names);
  EXPECT_TRUE(Holds("a", "new a"));
  EXPECT_TRUE(Holds("b", "new b"));
  EXPECT_TRUE(Holds("c", "new c"));
}

// The machine's store of file security as another process reads it: its paths.
std::vector<std::string> StoredPaths(const std::string& root) {
  std::vector<winplat::FileSecurityEntry> entries;
  std::string problem;
  const std::string store = root + "/meta/fs.db";
  if (fs::exists(store)) {
    EXPECT_TRUE(winplat::ParseFileSecurityStore(qtest::ReadFile(store), entries, problem)) << problem;
  }
  std::vector<std::string> paths;
  for (const auto& entry : entries) paths.push_back(winplat::WideToHost(entry.path));
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Private files of a batch: their security holds in this process from the start and
// reaches the machine's store with Commit, under the files' own names.
TEST_F(WholeFile, ABatchStoresItsFilesSecurityWithCommit) {
  const std::vector<std::string> names = {"k1", "k2", "k3"};
  WholeFileOptions options;
  options.trustees = kSystemAndAdministrators;
  const std::vector<std::string> before = StoredPaths(m_machine.Root());
  WholeFileBatch batch;
  for (const std::string& name : names) batch.Add(Name(name), Bytes(name), name.size(), options);
  for (const std::string& entry : Listing())
    EXPECT_TRUE(winplat::StoredFileSecurity(winplat::AnsiToWide(("C:\\w\\" + entry).c_str()))) << entry;
  EXPECT_EQ(StoredPaths(m_machine.Root()), before);
  batch.Commit();
  std::vector<std::string> after = before;
  for (const std::string& name : names) after.push_back("C:\\w\\" + name);
  std::sort(after.begin(), after.end());
  EXPECT_EQ(StoredPaths(m_machine.Root()), after);
}

// A writer killed between writing its temporary and renaming it.
CHILD_TEST(WholeFileChild, KilledWriter) {
  WholeFileBatch batch;
  const std::string bytes = "a sealed key";
  batch.Add(A(qtest::ChildRole()), Bytes(bytes), bytes.size(), WholeFileOptions());
  raise(SIGKILL);
}

// The next writer of the name removes what killed writers left, but an aside of a
// writer that left no temporary of the name (it renamed its file over the name: the
// aside is the only copy of the earlier one); what running writers left and what
// other names have stays.
TEST_F(WholeFile, KilledWritersTemporariesAreRemoved) {
  // Each killed writer leaves its temporary; the next one removes it.
  std::vector<std::string> killed;
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(qtest::RunChild("WholeFileChild.KilledWriter", "C:\\w\\key"), 0);
    const std::vector<std::string> left = Listing();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind("key~", 0), 0u) << left[0];
    killed.push_back(left[0].substr(4, left[0].find('-') - 4));
  }
  ASSERT_NE(killed[0], killed[1]);
  // The second killed writer left its temporary: its aside only copies the name. The
  // first left none any more: its aside holds what the name held before its file.
  const std::string copy = "key~" + killed[1] + "-9.old", earlier = "key~" + killed[0] + "-8.old";
  std::ofstream(Host(copy)) << "a copy";
  std::ofstream(Host(earlier)) << "the earlier key";
  qtest::Process running({"sleep", "60"}, "", "", "");
  const std::string live = "key~" + std::to_string(running.Pid()) + "-0.tmp";
  const std::string liveAside = "key~" + std::to_string(running.Pid()) + "-1.old";
  std::ofstream(Host(live)) << "in progress";
  std::ofstream(Host(liveAside)) << "in progress";
  std::ofstream(Host("other~1-0.tmp")) << "another name";

  WriteWholeFile(Name("key"), Bytes(std::string("whole")), 5, true);
  std::vector<std::string> expected = {"key", earlier, live, liveAside, "other~1-0.tmp"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(), expected);
  EXPECT_TRUE(Holds("key", "whole"));
  EXPECT_TRUE(Holds(earlier, "the earlier key"));
}

}  // namespace

}  // namespace whole_file_test
