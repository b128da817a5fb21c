// Where the file system refuses the one-step rename that never replaces (and links),
// the first write of an INI file and MoveFileExA to a free name work as anywhere and
// never replace a file; a rename killed halfway leaves each entry one name, and the
// name it was taking is free again at the next rename.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child_case.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/testing.h"

namespace placeholder_renames_test {

namespace {

namespace fs = std::filesystem;
using qtest::WriteFile;
using winplat::testing::FreshMachine;

// The file system of the case: no one-step rename that refuses to replace.
void RefuseOneStepRenames() { winplat::Faults().Add("RenameNoReplace", ERROR_NOT_SUPPORTED, 0, "renameat2"); }

// What C:\D holds, "name" for a file (with its text and, past one, its count of names),
// "name/" for a folder. A placeholder has no permission bits: its owner reads it with
// the read bit lent, and does not enter a placeholder folder (root may: it is empty).
std::vector<std::string> Listing(const std::string& root) {
  std::vector<std::string> entries;
  for (const fs::directory_entry& entry :
       fs::recursive_directory_iterator(root + "/drive_c/D", fs::directory_options::skip_permission_denied)) {
    std::string name = fs::relative(entry.path(), root + "/drive_c/D").string();
    if (entry.is_directory()) {
      name += "/";
    } else {
      name += " " + qtest::ReadFileLendingReadBit(entry.path().string());
      struct stat st;
      if (lstat(entry.path().c_str(), &st) == 0 && st.st_nlink > 1) name += " (" + std::to_string(st.st_nlink) + ")";
    }
    entries.push_back(name);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// A rename of the cases: C:\D holds a.txt ("a"), b.txt ("b") and F\f.txt ("f") before.
struct Rename {
  const char* name;
  std::function<BOOL()> call;
  DWORD error;
  std::vector<std::string> after;
};

const std::vector<std::string> kBefore = {"F/", "F/f.txt f", "a.txt a", "b.txt b"};

const Rename kRenames[] = {
    {"a first INI write",
     [] { return WritePrivateProfileStringA("s", "k", "v", "C:\\D\\n.ini"); },
     0,
     {"F/", "F/f.txt f", "a.txt a", "b.txt b", "n.ini [s]\r\nk=v\r\n"}},
    {"a file moved to a free name",
     [] { return MoveFileExA("C:\\D\\a.txt", "C:\\D\\c.txt", 0); },
     0,
     {"F/", "F/f.txt f", "b.txt b", "c.txt a"}},
    {"a file moved to a free name, replacing allowed",
     [] { return MoveFileExA("C:\\D\\a.txt", "C:\\D\\c.txt", MOVEFILE_REPLACE_EXISTING); },
     0,
     {"F/", "F/f.txt f", "b.txt b", "c.txt a"}},
    {"a folder moved to a free name",
     [] { return MoveFileExA("C:\\D\\F", "C:\\D\\G", 0); },
     0,
     {"G/", "G/f.txt f", "a.txt a", "b.txt b"}},
    {"a file moved to a name taken", [] { return MoveFileExA("C:\\D\\a.txt", "C:\\D\\b.txt", 0); },
     ERROR_ALREADY_EXISTS, kBefore},
};

void MakeCaseFolder(const std::string& root) {
  fs::create_directories(root + "/drive_c/D/F");
  WriteFile(root + "/drive_c/D/a.txt", "a");
  WriteFile(root + "/drive_c/D/b.txt", "b");
  WriteFile(root + "/drive_c/D/F/f.txt", "f");
}

TEST(PlaceholderRenames, WorkAsTheOneStepRename) {
  for (const Rename& r : kRenames) {
    SCOPED_TRACE(r.name);
    FreshMachine machine;
    MakeCaseFolder(machine.Root());
    RefuseOneStepRenames();
    int placeholders = 0;
    winplat::Faults().OnCall("RenameNoReplace", "over placeholder", [&] {
      ++placeholders;
      return false;
    });
    const BOOL done = r.call();
    EXPECT_EQ(done ? 0 : GetLastError(), r.error);
    EXPECT_EQ(Listing(machine.Root()), r.after);
    EXPECT_EQ(placeholders, r.error ? 0 : 1);
    EXPECT_FALSE(fs::exists(machine.Root() + "/meta/rename.pending"));
  }
}

// Runs the rename of the role's case, killed just before it replaces its placeholder.
CHILD_TEST(PlaceholderRenamesChild, Killed) {
  RefuseOneStepRenames();
  winplat::Faults().OnCall("RenameNoReplace", "over placeholder", [] {
    raise(SIGKILL);
    return true;
  });
  kRenames[std::stoul(qtest::ChildRole())].call();
}

// Runs the rename of the role's case again, as a user whom modes bind (the placeholder
// the killed one left has no permission bits).
CHILD_TEST(PlaceholderRenamesChild, Next) {
  ASSERT_TRUE(qtest::DropFileAccessOverride());
  RefuseOneStepRenames();
  const BOOL done = kRenames[std::stoul(qtest::ChildRole())].call();
  EXPECT_EQ(done ? 0 : GetLastError(), 0u);
}

TEST(PlaceholderRenames, AKilledRenameLeavesOneNameAndFreesTheOther) {
  for (size_t i = 0; i < std::size(kRenames); ++i) {
    const Rename& r = kRenames[i];
    if (r.error) continue;
    SCOPED_TRACE(r.name);
    FreshMachine machine;
    MakeCaseFolder(machine.Root());
    EXPECT_EQ(qtest::RunChild("PlaceholderRenamesChild.Killed", std::to_string(i)), -1) << "not killed";
    // Each entry has its one name (the new one, if any, is an empty placeholder).
    for (const std::string& entry : Listing(machine.Root())) EXPECT_EQ(entry.find(" ("), std::string::npos) << entry;
    // The next rename takes the name as the first would have.
    EXPECT_EQ(qtest::RunChild("PlaceholderRenamesChild.Next", std::to_string(i)), 0);
    EXPECT_EQ(Listing(machine.Root()), r.after);
    EXPECT_FALSE(fs::exists(machine.Root() + "/meta/rename.pending"));
  }
}

// The name each file case takes.
const char* const kTargets[] = {"C:\\D\\n.ini", "C:\\D\\c.txt", "C:\\D\\c.txt"};

// Opens the name the role's case takes, as a user whom modes bind with its role's
// second word "bound": OPEN_EXISTING finds nothing, CREATE_NEW makes the file.
CHILD_TEST(PlaceholderRenamesChild, Opener) {
  std::istringstream role(qtest::ChildRole());
  size_t i = 0;
  std::string bound;
  role >> i >> bound;
  if (bound == "bound") {
    ASSERT_TRUE(qtest::DropFileAccessOverride());
  }
  HANDLE file = CreateFileA(kTargets[i], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  file = CreateFileA(kTargets[i], GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

// A placeholder a killed rename left is never opened as a file: an open of the name
// finds it free, for root (whom its lack of permission bits does not stop) as for others.
TEST(PlaceholderRenames, AnOpenFindsTheNameOfAKilledRenameFree) {
  for (size_t i = 0; i < std::size(kTargets); ++i) {
    for (const char* who : {"root", "bound"}) {
      SCOPED_TRACE(std::string(kRenames[i].name) + ", opened by " + who);
      FreshMachine machine;
      MakeCaseFolder(machine.Root());
      EXPECT_EQ(qtest::RunChild("PlaceholderRenamesChild.Killed", std::to_string(i)), -1) << "not killed";
      EXPECT_EQ(qtest::RunChild("PlaceholderRenamesChild.Opener", std::to_string(i) + " " + who), 0);
      // The name holds the file the open made (what the killed write left of its
      // temporary goes at the next write of the name).
      std::vector<std::string> after = kBefore, listed;
      after.push_back(std::string(kTargets[i]).substr(5) + " ");
      std::sort(after.begin(), after.end());
      for (const std::string& entry : Listing(machine.Root()))
        if (entry.find(".tmp.") == std::string::npos) listed.push_back(entry);
      EXPECT_EQ(listed, after);
      struct stat st;
      ASSERT_EQ(stat((machine.Root() + "/drive_c/D/" + std::string(kTargets[i]).substr(5)).c_str(), &st), 0);
      EXPECT_NE(st.st_mode & 0777, 0u) << "a placeholder";
      EXPECT_FALSE(fs::exists(machine.Root() + "/meta/rename.pending"));
    }
  }
}

}  // namespace

}  // namespace placeholder_renames_test
