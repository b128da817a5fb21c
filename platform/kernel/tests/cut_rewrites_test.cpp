// What an INI write killed in the file's place leaves belongs to that file's text
// alone: every road of the layer that reads the file after the kill gets the old or the
// new text, whichever system call the kill came at; every road that ends the text (a
// save through CreateFileA, a write through a handle, a deletion, a replacement) ends
// the journal with it, so that it never reaches a later text, not even one on the
// inode of a file deleted behind the layer's back, and none piles up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child_case.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/testing.h"

namespace cut_rewrites_test {

namespace {

namespace fs = std::filesystem;
using qtest::ReadFile;
using qtest::WriteFile;
using winplat::testing::FreshMachine;

const char kFile[] = "C:\\r.ini";
// The file before the write that is killed, and its section as the profile calls give
// it (a line feed after each line). The write deletes b=, making the new text a start
// of the old one: the file a kill leaves before the old tail is cut holds the old bytes.
const std::string kOld = "[S]\r\nz=end\r\nb=3\r\n";
const char kOldSection[] = "z=end\nb=3\n";

std::string Host(const FreshMachine& machine, const std::string& name) { return machine.Root() + "/drive_c/" + name; }

std::string Section(const char* file = kFile) {
  char block[4096];
  const DWORD used = GetPrivateProfileSectionA("S", block, sizeof block, file);
  std::string lines;
  for (const char* p = block; p < block + used && *p; p += std::strlen(p) + 1) lines += std::string(p) + "\n";
  return lines;
}

// The journals the machine holds.
size_t Journals(const FreshMachine& machine) {
  const fs::path folder = machine.Root() + "/meta/rewrites";
  return fs::exists(folder) ? static_cast<size_t>(std::distance(fs::directory_iterator(folder), {})) : 0;
}

// A handle of this process that holds C:\r.ini open for reading and writing, sharing
// both, so that the profile calls write the file in its place.
HANDLE Hold() {
  return CreateFileA(kFile, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

// Writes `text` through a handle of C:\r.ini opened with `disposition`; the last error.
DWORD Save(DWORD disposition, const std::string& text) {
  HANDLE file = CreateFileA(kFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD written = 0;
  const BOOL done = ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  const DWORD code = done ? 0 : GetLastError();
  CloseHandle(file);
  return code;
}

// What a handle reads of the file from its start; "error N" when the read fails.
std::string ReadThrough(HANDLE file) {
  std::string text(1 << 16, '\0');
  DWORD got = 0;
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0 ||
      !::ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr))
    return "error " + std::to_string(GetLastError());
  text.resize(got);
  return text;
}

// Deletes [S] b= of C:\r.ini, killed before the rewrite cuts the old tail off.
CHILD_TEST(CutRewritesChild, KilledWriter) {
  winplat::Faults().OnCall("RewriteOpenFile", "truncate", [] {
    raise(SIGKILL);
    return true;
  });
  WritePrivateProfileStringA("S", "b", nullptr, kFile);
}

// A road that ends the text the killed write left, writing kOld again; `held` is the
// handle that held the file open during the write.
struct Road {
  const char* name;
  std::function<DWORD(const FreshMachine&, HANDLE& held)> end;
};

const Road kRoads[] = {
    {"saved again through CreateFileA and WriteFile",
     [](const FreshMachine&, HANDLE&) { return Save(CREATE_ALWAYS, kOld); }},
    {"written again through the handle that held it",
     [](const FreshMachine&, HANDLE& held) {
       DWORD written = 0;
       if (SetFilePointer(held, 0, nullptr, FILE_BEGIN) != 0 ||
           !::WriteFile(held, kOld.data(), static_cast<DWORD>(kOld.size()), &written, nullptr))
         return GetLastError();
       return DWORD{0};
     }},
    {"deleted, then made again by CreateFileA",
     [](const FreshMachine&, HANDLE& held) {
       CloseHandle(held);
       held = INVALID_HANDLE_VALUE;
       return DeleteFileA(kFile) ? Save(CREATE_NEW, kOld) : GetLastError();
     }},
    {"replaced by a file moved over it",
     [](const FreshMachine& machine, HANDLE& held) {
       CloseHandle(held);
       held = INVALID_HANDLE_VALUE;
       WriteFile(Host(machine, "n.ini"), kOld);
       return MoveFileExA("C:\\n.ini", kFile, MOVEFILE_REPLACE_EXISTING) ? DWORD{0} : GetLastError();
     }},
};

TEST(CutRewrites, ALeftJournalEndsWithItsText) {
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.name);
    FreshMachine machine;
    WriteFile(Host(machine, "r.ini"), kOld);
    HANDLE held = Hold();
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
    ASSERT_EQ(qtest::RunChild("CutRewritesChild.KilledWriter"), -1) << "not killed";
    ASSERT_EQ(Journals(machine), 1u);
    ASSERT_EQ(road.end(machine, held), 0u);
    EXPECT_EQ(Section(), kOldSection);
    EXPECT_EQ(ReadFile(Host(machine, "r.ini")), kOld);
    EXPECT_EQ(Journals(machine), 0u);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  }
}

// The file deleted behind the layer's back, its journal left: a new file that the file
// system gives its inode is not the journal's.
TEST(CutRewrites, ANewFileOnTheInodeIsNotTheJournals) {
  FreshMachine machine;
  const std::string path = Host(machine, "r.ini");
  WriteFile(path, kOld);
  HANDLE held = Hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
  ASSERT_EQ(qtest::RunChild("CutRewritesChild.KilledWriter"), -1) << "not killed";
  CloseHandle(held);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  ASSERT_EQ(unlink(path.c_str()), 0);
  // New files until one has the inode back (ext4 gives it again within a few).
  std::string reused;
  for (int n = 0; n < 2000 && reused.empty(); ++n) {
    const std::string name = "n" + std::to_string(n) + ".ini";
    WriteFile(Host(machine, name), kOld);
    struct stat made;
    if (stat(Host(machine, name).c_str(), &made) == 0 && made.st_ino == st.st_ino && made.st_dev == st.st_dev)
      reused = name;
  }
  if (reused.empty()) GTEST_SKIP() << "the file system gave the inode to none of 2,000 new files";
  ASSERT_EQ(Journals(machine), 1u);
  EXPECT_EQ(Section(("C:\\" + reused).c_str()), kOldSection);
  EXPECT_EQ(ReadFile(Host(machine, reused)), kOld);
  EXPECT_EQ(Journals(machine), 0u);
}

// A hundred in-place writes cut short (failed at the truncate and at putting the old
// text back, as a kill there leaves them), each followed by the file's deletion.
TEST(CutRewrites, KilledWritesFollowedByDeletionsLeaveNoJournals) {
  FreshMachine machine;
  for (int n = 0; n < 100; ++n) {
    WriteFile(Host(machine, "r.ini"), kOld);
    HANDLE held = Hold();
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
    winplat::Faults().Add("RewriteOpenFile", ERROR_GEN_FAILURE, 0, "truncate");
    winplat::Faults().Add("RewriteOpenFile", ERROR_GEN_FAILURE, 0, "put back");
    EXPECT_FALSE(WritePrivateProfileStringA("S", "b", nullptr, kFile));
    winplat::Faults().Clear();
    CloseHandle(held);
    ASSERT_EQ(Journals(machine), 1u) << "write " << n;
    ASSERT_TRUE(DeleteFileA(kFile)) << GetLastError();
  }
  EXPECT_EQ(Journals(machine), 0u);
}

// The value of k= a write of the strace cases writes: "<old size> <new size>".
std::string Value(size_t size, char letter) { return std::string(size, letter); }
std::string Text(const std::string& value) { return "[S]\r\nk=" + value + "\r\n[Z]\r\ny=2\r\n"; }

// Writes C:\r.ini's k= from the role's old size to its new size.
CHILD_TEST(CutRewritesChild, Writer) {
  size_t from = 0, to = 0;
  std::istringstream(qtest::ChildRole()) >> from >> to;
  EXPECT_TRUE(WritePrivateProfileStringA("S", "k", Value(to, 'n').c_str(), kFile)) << GetLastError();
}

// This test program's file.
std::string Self() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : "";
}

// The calls of a rewrite that change what the disk holds, and those of its files.
const char kCalls[] = "trace=openat,mkdir,close,pwrite64,write,fsync,fallocate,ftruncate,unlink,unlinkat";

// Runs the writer with `role` under strace, its calls in `trace`, and `inject` ("" for
// none) as strace's tampering; strace's status (the writer's).
int Traced(const std::string& role, const std::string& trace, const std::string& inject) {
  std::vector<std::string> argv = {"strace", "-f", "-qq", "-s", "64", "-o", trace, "-e", kCalls};
  if (!inject.empty()) argv.insert(argv.end(), {"-e", "inject=" + inject});
  argv.insert(argv.end(), {Self(), "--gtest_filter=CutRewritesChild.Writer"});
  qtest::Process writer(argv, "", "/dev/null", "/dev/null",
                        {"QUARVEL_TEST_CHILD=CutRewritesChild.Writer", "QUARVEL_TEST_CHILD_ROLE=" + role,
                         "ASAN_OPTIONS=detect_leaks=0"});  // the leak check cannot run under a tracer
  return writer.Wait(120);
}

// A call as strace shows it: the process and the call without its result.
struct Call {
  std::string pid;
  std::string name;
  std::string shown;
};

std::vector<Call> Calls(const std::string& trace) {
  std::vector<Call> calls;
  std::istringstream lines(ReadFile(trace));
  for (std::string line; std::getline(lines, line);) {
    const size_t space = line.find(' '), open = line.find('(');
    if (space == std::string::npos || open == std::string::npos || open < space) continue;  // +++ and --- lines
    const size_t start = line.find_first_not_of(' ', space);
    size_t end = line.rfind(" = ");
    if (const size_t unfinished = line.find(" <unfinished"); unfinished != std::string::npos) end = unfinished;
    // The arguments without the closing parenthesis, which a call cut off lacks.
    std::string shown = line.substr(start, end - start);
    while (!shown.empty() && (shown.back() == ' ' || shown.back() == ')')) shown.pop_back();
    calls.push_back({line.substr(0, space), line.substr(start, open - start), shown});
  }
  return calls;
}

// The killed points of a rewrite: each call from the journal's making to its removal,
// as "<name>:signal=KILL:when=<its count among that process's calls of the name>".
std::vector<std::pair<std::string, Call>> KillPoints(const std::vector<Call>& calls) {
  std::vector<std::pair<std::string, Call>> points;
  std::map<std::string, int> counts;
  bool inside = false;
  for (const Call& call : calls) {
    const int count = ++counts[call.pid + " " + call.name];
    const bool journal = call.shown.find("/meta/rewrites/") != std::string::npos;
    if (journal && call.name == "openat" && call.shown.find("O_CREAT") != std::string::npos) inside = true;
    if (inside) points.push_back({call.name + ":signal=KILL:when=" + std::to_string(count), call});
    if (inside && journal && call.name.starts_with("unlink")) break;
  }
  return points;
}

// A rewrite killed at each of its calls (strace's tampering kills it as it enters the
// call) leaves a file that every later read through the layer gives as the old or the
// new text, first through the handle that held it throughout, or first through a new
// handle, each settling it; and no journal once read.
TEST(CutRewrites, EveryReadAfterAKillAtAnyCallIsTheOldOrTheNewText) {
  if (system("strace -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "no strace";
  for (const auto& [from, to] : {std::pair<size_t, size_t>{100, 20000}, {20000, 100}}) {
    const std::string role = std::to_string(from) + " " + std::to_string(to);
    SCOPED_TRACE("k= of " + role + " characters");
    FreshMachine machine;
    const std::string path = Host(machine, "r.ini"), oldText = Text(Value(from, 'o')), newText = Text(Value(to, 'n'));
    WriteFile(path, oldText);
    HANDLE held = Hold();
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
    const std::string trace = machine.Root() + "/trace";
    ASSERT_EQ(Traced(role, trace, ""), 0);
    ASSERT_EQ(ReadFile(path), newText);
    const std::vector<std::pair<std::string, Call>> points = KillPoints(Calls(trace));
    ASSERT_GE(points.size(), 8u) << ReadFile(trace);
    for (size_t n = 0; n < points.size(); ++n) {
      const auto& [inject, call] = points[n];
      SCOPED_TRACE("killed at " + call.shown);
      WriteFile(path, oldText);  // in its place: the held handle's file
      ASSERT_EQ(Traced(role, trace, inject), 128 + SIGKILL);
      const std::vector<Call> done = Calls(trace);
      ASSERT_FALSE(done.empty());
      EXPECT_EQ(done.back().shown, call.shown) << "killed elsewhere";
      std::vector<std::string> reads;
      HANDLE opened =
          CreateFileA(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
      if (n % 2 == 0) reads.push_back(ReadThrough(held));
      if (opened == INVALID_HANDLE_VALUE) {
        reads.push_back("open error " + std::to_string(GetLastError()));
      } else {
        reads.push_back(ReadThrough(opened));
        CloseHandle(opened);
      }
      if (n % 2 == 1) reads.push_back(ReadThrough(held));
      for (const std::string& read : reads)
        EXPECT_TRUE(read == oldText || read == newText) << read.size() << " bytes: " << read.substr(0, 60);
      EXPECT_EQ(reads[0], reads[1]);
      EXPECT_EQ(Journals(machine), 0u);
    }
    CloseHandle(held);
  }
}

}  // namespace

}  // namespace cut_rewrites_test
