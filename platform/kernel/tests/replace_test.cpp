// Replacing files: MoveFileExA's rename form, FlushFileBuffers and a disk that fills
// up part way through a write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "win/win.h"
#include "winplat/file_system.h"
#include "winplat/security.h"
#include "winplat/testing.h"

namespace replace_test {

namespace {

namespace fs = std::filesystem;

class Replace : public ::testing::Test {
 protected:
  std::string Host(const std::string& relative) { return m_machine.Root() + "/drive_c/" + relative; }
  void Put(const std::string& relative, const std::string& bytes) {
    // The temporary stream truncates any earlier contents and is closed at the end of the
    // statement, so the bytes are on disk before the next call reads them.
    std::ofstream(Host(relative), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& relative) {
    // Reads the whole file as bytes, with no text translation, so embedded zeros are kept.
    std::ifstream in(Host(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  winplat::testing::FreshMachine m_machine;
};

// Sharing both reading and writing lets other handles open the same file while this one is held;
// the callers pass CREATE_NEW, so the name must not exist yet.
HANDLE OpenForWriting(const char* name, DWORD disposition) {
  return CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Each case starts from "new" holding "fresh" and no "old", applies its own setUp, then moves
// C:\new onto its target. Most targets are spelled C:\OLD while the host file is "old", so a
// passing case also shows the target is matched without regard to case.
TEST_F(Replace, RenameFormOfMoveFileEx) {
  const DWORD replace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  struct Case {
    const char* what;
    std::function<void()> setUp;  // "new" holds "fresh"
    const char* target;
    DWORD flags;
    DWORD error;  // 0: "old" holds "fresh" and "new" is gone
  } cases[] = {
      {"a file replaced", [this] { Put("old", "stale"); }, "C:\\OLD", replace, 0},
      {"no file there", [] {}, "C:\\old", MOVEFILE_WRITE_THROUGH, 0},
      {"a file kept without the flag", [this] { Put("old", "stale"); }, "C:\\OLD", MOVEFILE_WRITE_THROUGH,
       ERROR_ALREADY_EXISTS},
      {"a folder", [this] { fs::create_directory(Host("old")); }, "C:\\OLD", replace, ERROR_ACCESS_DENIED},
      {"a read-only file",
       [this] {
         Put("old", "stale");
         chmod(Host("old").c_str(), 0444);
       },
       "C:\\OLD", replace, ERROR_ACCESS_DENIED},
      {"the source missing", [this] { fs::remove(Host("new")); }, "C:\\OLD", replace, ERROR_FILE_NOT_FOUND},
      {"the folder of the target missing", [] {}, "C:\\none\\old", replace, ERROR_PATH_NOT_FOUND},
      {"a copy asked for", [] {}, "C:\\OLD", MOVEFILE_REPLACE_EXISTING | 2, ERROR_INVALID_PARAMETER},
      {"the target locked",
       [this] {
         Put("old", "stale");
         // The lock is taken under the lower-case name and still has to block the upper-case
         // target.
         winplat::Faults().LockFile("C:\\old");
       },
       "C:\\OLD", replace, ERROR_SHARING_VIOLATION},
      {"an injected fault", [] { winplat::Faults().Add("MoveFileExA", ERROR_DISK_FULL, 1, "new"); }, "C:\\OLD", replace,
       ERROR_DISK_FULL},
  };
  for (const Case& c : cases) {
    // remove_all clears a file, or the folder that an earlier case's setUp left as "old".
    fs::remove_all(Host("old"));
    // Rewritten every round because each successful case moves "new" away.
    Put("new", "fresh");
    c.setUp();
    // Kept so a failing case can prove the target was not touched; a folder or an absent target
    // gives "".
    const std::string before = fs::is_regular_file(Host("old")) ? Get("old") : "";
    // Cleared first so a successful call is shown to leave the last error at 0, as an error field
    // of 0 demands.
    SetLastError(0);
    // The BOOL is compared with a bool, so success must return exactly TRUE and failure FALSE.
    EXPECT_EQ(MoveFileExA("C:\\new", c.target, c.flags), c.error == 0) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    if (c.error == 0) {
      EXPECT_EQ(Get("old"), "fresh") << c.what;
      EXPECT_FALSE(fs::exists(Host("new"))) << c.what;
    } else if (fs::is_regular_file(Host("old"))) {
      EXPECT_EQ(Get("old"), before) << c.what;
    }
    // Drops the injected fault and the lock so neither reaches the next case.
    winplat::Faults().Clear();
    // Gives back the write bit that the read-only case took away, before the next round.
    if (fs::exists(Host("old"))) chmod(Host("old").c_str(), 0644);
  }
}

// The handle shares reading and writing but not deletion. Whichever of the two names is open, the
// replacing rename is refused with ERROR_SHARING_VIOLATION.
TEST_F(Replace, OpenFilesAreNotRenamed) {
  Put("old", "stale");
  Put("new", "fresh");
  for (const char* open : {"C:\\old", "C:\\new"}) {
    HANDLE handle = CreateFileA(open, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(MoveFileExA("C:\\new", "C:\\old", MOVEFILE_REPLACE_EXISTING)) << open;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << open;
    // Closed before the second pass, so only that pass's own handle is open.
    CloseHandle(handle);
  }
  // Neither refused attempt changed the target.
  EXPECT_EQ(Get("old"), "stale");
}

// A folder keeps its name while a file below it is open, whatever the handle shares; an
// open for a file's size or attributes alone takes no part.
TEST_F(Replace, FoldersWithOpenFilesBelowKeepTheirNames) {
  const DWORD both = FILE_SHARE_READ | FILE_SHARE_WRITE;
  struct Case {
    const char* what;
    DWORD access;
    DWORD share;
    DWORD error;
  } cases[] = {
      {"read, sharing nothing", GENERIC_READ, 0, ERROR_ACCESS_DENIED},
      {"read and write, sharing all", GENERIC_READ | GENERIC_WRITE, both, ERROR_ACCESS_DENIED},
      {"its attributes alone", FILE_READ_ATTRIBUTES, 0, 0},
  };
  for (const Case& c : cases) {
    // Every round ends with F renamed to G, by the first or the second attempt, so G is removed
    // and F is rebuilt with its file before each case.
    fs::remove_all(Host("G"));
    fs::create_directories(Host("F/sub"));
    Put("F/sub/a.txt", "text");
    HANDLE handle = CreateFileA("C:\\F\\sub\\a.txt", c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << c.what;
    SetLastError(0);
    // Flags 0 ask for no replacing, and G does not exist, so only the open file below F can refuse
    // the rename.
    EXPECT_EQ(MoveFileExA("C:\\F", "C:\\G", 0), c.error == 0) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    CloseHandle(handle);
    // Once the handle is closed, the same rename must go through; this shows the refusal came from
    // the open file alone.
    if (c.error) {
      EXPECT_TRUE(MoveFileExA("C:\\F", "C:\\G", 0)) << c.what << ": " << GetLastError();
    }
    EXPECT_EQ(Get("G/sub/a.txt"), "text") << c.what;
  }
}

// Another host file system: nothing is copied, the file stays where it was.
TEST_F(Replace, AnotherFileSystemIsNotTheSameDevice) {
  struct stat here, there;
  // The test needs /dev/shm to exist on a device other than the drive's own folder, as told by
  // st_dev; otherwise it is skipped.
  if (stat(Host("").c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no other file system at /dev/shm";
  // The process id keeps the name apart from other runs that share /dev/shm.
  const std::string name = "moved-" + std::to_string(getpid());
  Put("new", "fresh");
  for (const DWORD flags : {DWORD{0}, DWORD{MOVEFILE_REPLACE_EXISTING}}) {
    // The Z: path reaches the host's /dev/shm, which the last check looks at; the call must fail
    // both with and without MOVEFILE_REPLACE_EXISTING.
    EXPECT_FALSE(MoveFileExA("C:\\new", ("Z:\\dev\\shm\\" + name).c_str(), flags)) << flags;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE)) << flags;
  }
  // The source is left whole, and nothing appears at the target.
  EXPECT_EQ(Get("new"), "fresh");
  EXPECT_FALSE(fs::exists("/dev/shm/" + name));
}

TEST_F(Replace, LinksAtTheTarget) {
  // A hard-linked name gets the new file; the other name keeps the old one.
  Put("old", "stale");
  // "other" becomes a second name for the same host file as "old".
  ASSERT_EQ(link(Host("old").c_str(), Host("other").c_str()), 0);
  Put("new", "fresh");
  // The rename replaces the entry "old" instead of writing into the file, so the bytes under
  // "other" stay "stale".
  ASSERT_TRUE(MoveFileExA("C:\\new", "C:\\old", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Get("old"), "fresh");
  EXPECT_EQ(Get("other"), "stale");
  // A symbolic link is replaced itself, never written through.
  ASSERT_EQ(symlink(Host("other").c_str(), Host("link").c_str()), 0);
  Put("new", "fresh");
  ASSERT_TRUE(MoveFileExA("C:\\new", "C:\\link", MOVEFILE_REPLACE_EXISTING));
  // The link's own entry now holds a regular file, while its former target keeps "stale".
  EXPECT_FALSE(fs::is_symlink(Host("link")));
  EXPECT_EQ(Get("link"), "fresh");
  EXPECT_EQ(Get("other"), "stale");
}

TEST_F(Replace, StoredSecurityGoesWithTheFile) {
  winplat::KeySecurity mine;
  mine.control = SE_DACL_PRESENT;
  mine.dacl = {{ACCESS_ALLOWED_ACE_TYPE, 0, 0x001F01FF, winplat::SidFromText("S-1-5-18")}};
  winplat::KeySecurity theirs = mine;
  // Only the SID differs from mine, so the two descriptors can be told apart after the move.
  theirs.dacl[0].sid = winplat::SidFromText("S-1-1-0");
  Put("old", "stale");
  Put("new", "fresh");
  winplat::StoreFileSecurity(u"C:\\old", theirs);
  winplat::StoreFileSecurity(u"C:\\new", mine);
  ASSERT_TRUE(MoveFileExA("C:\\new", "C:\\old", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  // The target carries the source's stored security, not what was stored for it before.
  EXPECT_EQ(winplat::StoredFileSecurity(u"C:\\old"), mine);
  EXPECT_EQ(winplat::StoredFileSecurity(u"C:\\new"), std::nullopt);
  // A file without stored security leaves none behind at the target.
  Put("new", "fresh");
  // "old" still holds mine from the first move, so this shows the replaced file's security is
  // dropped, not kept.
  ASSERT_TRUE(MoveFileExA("C:\\new", "C:\\old", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(winplat::StoredFileSecurity(u"C:\\old"), std::nullopt);
}

// The read-only attribute keeps a file from being written, replaced or emptied even
// where the host would let the user write it (root).
TEST_F(Replace, ReadOnlyFilesAreNotOpenedForWriting) {
  Put("ro", "kept");
  ASSERT_EQ(chmod(Host("ro").c_str(), 0444), 0);
  // Every disposition is tried with write-only and read-write access. Each open must fail with
  // ERROR_ACCESS_DENIED, including CREATE_ALWAYS and TRUNCATE_EXISTING, which would empty the
  // file.
  for (DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
    for (DWORD access : {GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE}) {
      SetLastError(0);
      HANDLE file = CreateFileA("C:\\ro", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, 0, nullptr);
      EXPECT_EQ(file, INVALID_HANDLE_VALUE) << disposition << " " << access;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << disposition << " " << access;
      // Closes any handle an open did return, so it cannot block the checks that follow.
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
  }
  EXPECT_EQ(Get("ro"), "kept");
  // Reading the read-only file still opens.
  HANDLE reader = CreateFileA("C:\\ro", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
  EXPECT_FALSE(DeleteFileA("C:\\ro"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  chmod(Host("ro").c_str(), 0644);
}

TEST_F(Replace, FlushFileBuffers) {
  // CREATE_NEW needs f.bin to be absent, which the fresh machine gives.
  HANDLE file = OpenForWriting("C:\\f.bin", CREATE_NEW);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(file, "abc", 3, &done, nullptr));
  EXPECT_TRUE(FlushFileBuffers(file));
  // From here FlushFileBuffers on f.bin is set to fail with ERROR_DISK_FULL; the flush before this
  // shows the handle itself works.
  winplat::Faults().Add("FlushFileBuffers", ERROR_DISK_FULL, 1, "f.bin");
  EXPECT_FALSE(FlushFileBuffers(file));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  CloseHandle(file);
  HANDLE reader = CreateFileA("C:\\f.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // A handle opened for reading only cannot be flushed.
  EXPECT_FALSE(FlushFileBuffers(reader));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(reader);
  // The handle was closed on the line before, so it no longer names anything.
  EXPECT_FALSE(FlushFileBuffers(reader));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Replace, ADiskThatFillsUp) {
  HANDLE file = OpenForWriting("C:\\full.bin", CREATE_NEW);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // From here only 5 bytes of room remain for writing.
  winplat::Faults().LimitDiskRoom(5);
  // Starts at 99 so the check shows the call itself set the count.
  DWORD done = 99;
  EXPECT_TRUE(WriteFile(file, "abc", 3, &done, nullptr));
  EXPECT_EQ(done, 3u);
  // Of "defg" only "de" fits in the 2 bytes left after "abc". The call fails with ERROR_DISK_FULL
  // yet reports 2 bytes written.
  EXPECT_FALSE(WriteFile(file, "defg", 4, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(done, 2u);
  // With no room left, nothing is written and the count is set to 0.
  EXPECT_FALSE(WriteFile(file, "h", 1, &done, nullptr));
  EXPECT_EQ(done, 0u);
  // A write of zero bytes succeeds even on the full disk.
  EXPECT_TRUE(WriteFile(file, "", 0, &done, nullptr));
  winplat::Faults().Clear();
  // After Clear the limit is gone, so "i" lands right after "de", giving "abcdei".
  EXPECT_TRUE(WriteFile(file, "i", 1, &done, nullptr));
  CloseHandle(file);
  EXPECT_EQ(Get("full.bin"), "abcdei");
}

}  // namespace

}  // namespace replace_test
