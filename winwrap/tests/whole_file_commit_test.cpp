// A batch's Commit changes its names together: a failure part way puts back what it
// replaced, and says which names it could not; what it waits for is waited for while a
// signal still ends the program with the earlier files; signals that come once it
// renames wait for its end; a kill at any step loses none of the earlier files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "VoRarEzu/text/text_convert.h"
#include "testing/child_case.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "winplat/file_system.h"
#include "winplat/paths.h"
#include "winplat/testing.h"
#include "winplat/whole_files.h"
#include "winwrap/whole_file.h"

namespace whole_file_commit_test {

namespace {

namespace fs = std::filesystem;

CodePageText A(const std::string& text) { return CodePageText(text.data(), text.size(), GetACP()); }

// The batch of every case: "key" and "secret" private, "pub" public, "fresh" new;
// "secret" is renamed last.
const std::vector<std::string> kNames = {"key", "pub", "fresh", "secret"};
bool IsPrivate(const std::string& name) { return name == "key" || name == "secret"; }

// The folder's names, sorted.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Writes the earlier files ("old <name>", all but "fresh") with Windows folder `folder`.
void WriteEarlierSet(const std::string& folder) {
  for (const std::string& name : kNames) {
    if (name == "fresh") continue;
    const std::string bytes = "old " + name;
    WriteWholeFile(A(folder + "\\" + name), reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), true,
                   IsPrivate(name));
  }
}

// Adds the new files ("new <name>") of Windows folder `folder` to the batch.
void AddNewSet(WholeFileBatch& batch, const std::string& folder) {
  for (const std::string& name : kNames) {
    const std::string bytes = "new " + name;
    WholeFileOptions options;
    if (IsPrivate(name)) options.trustees = kSystemAndAdministrators;
    batch.Add(A(folder + "\\" + name), reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), options);
  }
}

// The bytes of a host file; nullopt when there is none.
std::optional<std::string> Bytes(const std::string& path) {
  if (!fs::is_regular_file(path)) return std::nullopt;
  return qtest::ReadFile(path);
}

// What a name of the host folder holds: "old", "new", "none" or "other".
std::string Holds(const std::string& hostFolder, const std::string& name) {
  const std::optional<std::string> bytes = Bytes(hostFolder + "/" + name);
  if (!bytes) return "none";
  return *bytes == "old " + name ? "old" : *bytes == "new " + name ? "new" : "other";
}

// Each name's state, "key=old pub=old ...".
std::string SetState(const std::string& hostFolder) {
  std::string state;
  for (const std::string& name : kNames) state += (state.empty() ? "" : " ") + name + "=" + Holds(hostFolder, name);
  return state;
}

const char kEarlierState[] = "key=old pub=old fresh=none secret=old";
const char kNewState[] = "key=new pub=new fresh=new secret=new";

// The permission bits of a host file, in octal ("600").
std::string Mode(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "none";
  char text[8];
  std::snprintf(text, sizeof text, "%o", static_cast<unsigned>(st.st_mode & 0777));
  return text;
}

// "<call>: <code>" of the FileException the action throws; "" when none.
std::string Failure(const std::function<void()>& action) {
  try {
    action();
  } catch (const RUDuv::FileException& e) {
    CodePageText call(1252);
    Utf16ToCodePage(e.CallName(), call);
    return call.Str() + ": " + std::to_string(e.GetCode());
  }
  return "";
}

// The stored security of every file of the host folder, as another process reads it.
std::vector<std::string> StoredEntries(const std::string& root) {
  std::vector<winplat::FileSecurityEntry> entries;
  std::string problem;
  const std::string store = root + "/meta/fs.db";
  if (fs::exists(store)) {
    EXPECT_TRUE(winplat::ParseFileSecurityStore(qtest::ReadFile(store), entries, problem)) << problem;
  }
  std::vector<std::string> lines;
  for (const auto& entry : entries)
    lines.push_back(winplat::WideToHost(entry.path) + " " + winplat::FormatKeySecurity(entry.security));
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Where a batch runs: a profile and a folder of its machine.
struct Place {
  const char* what;
  const char* profile;
  const char* folder;  // Windows path
  const char* host;    // below the machine's root
};
const Place kPlaces[] = {
    {"stored security", "xp-admin", "C:\\w", "drive_c/w"},
    {"Windows NT 4.0", "nt4-sp6-admin", "C:\\w", "drive_c/w"},
    {"a FAT volume", "xp-admin+with-fat-d", "D:\\w", "drive_d/w"},
};

TEST(BatchCommit, AFailurePartWayPutsBackWhatItReplaced) {
  struct Case {
    const char* what;
    std::string failing;  // the name whose rename, reading or aside fails
    std::function<void()> fault;
    std::string failure;
  };
  std::vector<Case> cases;
  for (const std::string& name : kNames)
    cases.push_back({"the rename of ", name,
                     [name] { winplat::Faults().Add("MoveFileExA", ERROR_ACCESS_DENIED, 1, "\\" + name + "~"); },
                     "MoveFileExA(): 5"});
  cases.push_back({"a file that cannot be read, ", "key",
                   [] { winplat::Faults().Add("ReadFile", ERROR_LOCK_VIOLATION, 1); }, "ReadFile(): 33"});
  cases.push_back({"an aside that cannot be written, ", "key",
                   [] { winplat::Faults().Add("WriteFile", ERROR_DISK_FULL, 1); }, "WriteFile(): 112"});
  cases.push_back({"files that cannot be taken, ", "key",
                   [] { winplat::Faults().Add("BeginFileCommit", ERROR_ACCESS_DENIED, 1); }, "BeginFileCommit(): 5"});
  for (const Place& place : kPlaces) {
    winplat::testing::FreshMachine machine(place.profile);
    const std::string host = machine.Root() + "/" + place.host;
    fs::create_directory(host);
    WriteEarlierSet(place.folder);
    const std::vector<std::string> listing = Listing(host);
    const std::vector<std::string> modes = {Mode(host + "/key"), Mode(host + "/pub")};
    const std::vector<std::string> stored = StoredEntries(machine.Root());
    for (const Case& c : cases) {
      const std::string what = std::string(place.what) + ": " + c.what + c.failing;
      {
        WholeFileBatch batch;
        AddNewSet(batch, place.folder);
        c.fault();
        EXPECT_EQ(Failure([&] { batch.Commit(); }), c.failure) << what;
        winplat::Faults().Clear();
      }
      EXPECT_EQ(SetState(host), kEarlierState) << what;
      EXPECT_EQ(Listing(host), listing) << what;
      EXPECT_EQ(Mode(host + "/key"), modes[0]) << what;
      EXPECT_EQ(Mode(host + "/pub"), modes[1]) << what;
      EXPECT_EQ(StoredEntries(machine.Root()), stored) << what;
    }
    // Without a fault the same batch replaces them all, and keeps nothing.
    WholeFileBatch batch;
    AddNewSet(batch, place.folder);
    batch.Commit();
    EXPECT_EQ(SetState(host), kNewState) << place.what;
    EXPECT_EQ(Listing(host), (std::vector<std::string>{"fresh", "key", "pub", "secret"})) << place.what;
  }
}

// The names of the folder's asides of `name` ("<name>~<pid>-<n>.old").
std::vector<std::string> AsidesOf(const std::string& hostFolder, const std::string& name) {
  std::vector<std::string> asides;
  const std::regex aside(name + "~[0-9]+-[0-9]+\\.old");
  for (const std::string& found : Listing(hostFolder))
    if (std::regex_match(found, aside)) asides.push_back(found);
  return asides;
}

// A rename that fails on a file system gone read-only, whose put back fails too: the
// names renamed keep their new files, and the text names each of them and the aside
// that holds its earlier file, as private as the name's.
TEST(BatchCommit, AFailedPutBackNamesTheNewFilesAndKeepsTheEarlierOnes) {
  winplat::testing::FreshMachine machine;
  const std::string host = machine.Root() + "/drive_c/w";
  for (size_t k = 1; k < kNames.size(); ++k) {
    const std::string& failing = kNames[k];
    SCOPED_TRACE("the rename of " + failing);
    fs::remove_all(host);
    fs::create_directory(host);
    WriteEarlierSet("C:\\w");
    std::string failure;
    {
      WholeFileBatch batch;
      AddNewSet(batch, "C:\\w");
      winplat::Faults().Add("MoveFileExA", ERROR_WRITE_PROTECT, 1, "\\" + failing + "~");
      winplat::Faults().Add("MoveFileExA", ERROR_WRITE_PROTECT, 0, ".old");
      winplat::Faults().Add("DeleteFileA", ERROR_WRITE_PROTECT, 0, "\\fresh");
      try {
        batch.Commit();
      } catch (const RUDuv::FileException& e) {
        failure = e.what();
      }
      winplat::Faults().Clear();
    }
    // Last first: each name renamed before the failure, its state and its aside.
    std::string expected = "MoveFileExA() failed: Windows error: 19: The file system is read-only. Not put back: ";
    std::string state;
    for (size_t i = k; i-- > 0;) {
      const std::string& name = kNames[i];
      const std::vector<std::string> asides = AsidesOf(host, name);
      expected += std::string(i + 1 < k ? "; " : "") + "C:\\w\\" + name + " holds its new file";
      if (name == "fresh") {
        EXPECT_TRUE(asides.empty());
        expected += " and held none before";
        continue;
      }
      ASSERT_EQ(asides.size(), 1u) << name;
      expected += ", and C:\\w\\" + asides[0] + " the earlier one";
      EXPECT_EQ(Bytes(host + "/" + asides[0]), "old " + name);
      EXPECT_EQ(Mode(host + "/" + asides[0]), Mode(host + "/" + name)) << name;
    }
    EXPECT_EQ(failure, expected + ".");
    for (size_t i = 0; i < kNames.size(); ++i)
      state += (i ? " " : "") + kNames[i] + "=" + (i < k ? "new" : kNames[i] == "fresh" ? "none" : "old");
    EXPECT_EQ(SetState(host), state);
    for (size_t i = k; i < kNames.size(); ++i) EXPECT_TRUE(AsidesOf(host, kNames[i]).empty()) << kNames[i];
  }
}

// A step of a commit: the call at which the child is signalled or killed (the first
// after the batch's files are added whose argument holds `match`), and the set the
// names then hold once the run has ended.
struct Step {
  const char* function;
  const char* match;
  const char* ended;
};
const Step kSteps[] = {
    {"FlushFileBuffers", "key~", kEarlierState},  // the first temporary to the disk
    {"BeginFileCommit", "", kEarlierState},       // the files' gates and the machine's lock
    {"CreateFileA", "key~", kEarlierState},       // the first aside
    {"CreateFileA", "secret~", kEarlierState},    // the last aside
    {"MoveFileExA", "\\key~", kNewState},         // the first rename
    {"MoveFileExA", "\\pub~", kNewState},         // the second
    {"MoveFileExA", "\\fresh~", kNewState},       // the third
    {"MoveFileExA", "\\secret~", kNewState},      // the last
    {"DeleteFileA", "\\pub~", kNewState},         // the asides made without trustees removed
    {"MoveFileExA", ".old", kNewState},           // the others retired
    {"DeleteFileA", "\\key~", kNewState},         // and removed, after the commit
};

// A batch committed in a child of the test, over the earlier set of C:\w. The role is
// "<function> <match> <signal> [<second signal> <ms>]": at that step the child gets the
// signal (and the second that many milliseconds later, from another thread); or
// "failing <name> <signal>": the rename of that name fails, and the signal comes once
// Commit threw. A match "-" is none.
CHILD_TEST(BatchCommitChild, Signalled) {
  std::istringstream role(qtest::ChildRole());
  std::string function, match;
  int signal = 0, second = 0, delay = 0;
  role >> function >> match >> signal >> second >> delay;
  if (match == "-") match.clear();
  // Ends a child that would wait for ever (exit 142).
  alarm(60);
  WholeFileBatch batch;
  AddNewSet(batch, "C:\\w");
  if (function == "failing") {
    winplat::Faults().Add("MoveFileExA", ERROR_ACCESS_DENIED, 1, "\\" + match + "~");
    EXPECT_EQ(Failure([&] { batch.Commit(); }), "MoveFileExA(): 5");
    raise(signal);
  } else {
    winplat::Faults().OnCall(function, match, [signal, second, delay] {
      raise(signal);
      if (second != 0) {
        std::thread([second, delay] {
          std::this_thread::sleep_for(std::chrono::milliseconds(delay));
          kill(getpid(), second);
        }).detach();
      }
      return true;
    });
    batch.Commit();
  }
  // Until the end under way ends the process.
  for (;;) pause();
}

// One signal, or two 0 to 20 ms apart, at each step: a step before the renames ends the
// run with the earlier set whole, one after them with the new set whole (a second signal
// after the commit may end the run at once). After a commit that failed, a signal ends
// the run at once, the earlier set whole.
TEST(BatchCommit, SignalsAtEachStepLeaveOneWholeSet) {
  winplat::testing::FreshMachine machine;
  const std::string host = machine.Root() + "/drive_c/w";
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  const int delays[] = {0, 7, 20};
  std::vector<std::pair<std::string, const char*>> runs;
  for (size_t k = 0; k < std::size(kSteps); ++k) {
    const Step& step = kSteps[k];
    const std::string at = std::string(step.function) + " " + (*step.match ? step.match : "-") + " ";
    runs.push_back({at + std::to_string(signals[k % 3]), step.ended});
    runs.push_back({at + std::to_string(signals[k % 3]) + " " + std::to_string(signals[(k + k / 3) % 3]) + " " +
                        std::to_string(delays[k % 3]),
                    step.ended});
  }
  runs.push_back({"failing pub " + std::to_string(SIGTERM), kEarlierState});
  for (const auto& [role, ended] : runs) {
    fs::remove_all(host);
    fs::create_directory(host);
    WriteEarlierSet("C:\\w");
    const int status = qtest::RunChild("BatchCommitChild.Signalled", role);
    // Two signals: the second may take its default action outside the commit's hold.
    const bool two = std::count(role.begin(), role.end(), ' ') == 4;
    EXPECT_TRUE(status == 0x3A || (two && status == -1)) << role << ": " << status;
    EXPECT_EQ(SetState(host), ended) << role;
    // What the run left goes with the next writer.
    WholeFileBatch batch;
    AddNewSet(batch, "C:\\w");
    batch.Commit();
    EXPECT_EQ(Listing(host), (std::vector<std::string>{"fresh", "key", "pub", "secret"})) << role;
  }
}

// A kill at each step: until the names hold the new set whole, every byte of the earlier
// files stays on the disk, in its name or in an aside beside it as private as the name;
// the next writer removes what the killed run left but the asides of the names it
// renamed, which hold the earlier files.
TEST(BatchCommit, AKilledCommitLosesNoEarlierByte) {
  winplat::testing::FreshMachine machine;
  const std::string host = machine.Root() + "/drive_c/w";
  // The asides each step leaves to the next writer.
  const std::vector<std::vector<std::string>> kept = {
      {}, {}, {}, {}, {}, {"key"}, {"key", "pub"}, {"key", "pub"}, {"key", "pub", "secret"}, {"key", "secret"}, {},
  };
  ASSERT_EQ(kept.size(), std::size(kSteps));
  for (size_t k = 0; k < std::size(kSteps); ++k) {
    const std::string role = std::string(kSteps[k].function) + " " + (*kSteps[k].match ? kSteps[k].match : "-") + " " +
                             std::to_string(SIGKILL);
    fs::remove_all(host);
    fs::create_directory(host);
    WriteEarlierSet("C:\\w");
    EXPECT_EQ(qtest::RunChild("BatchCommitChild.Signalled", role), -1) << role;
    for (const std::string& name : kNames) {
      if (name == "fresh" || SetState(host) == kNewState) continue;
      std::vector<std::string> holders;
      if (Holds(host, name) == "old") holders.push_back(name);
      for (const std::string& aside : AsidesOf(host, name))
        if (Bytes(host + "/" + aside) == "old " + name) holders.push_back(aside);
      ASSERT_FALSE(holders.empty()) << role << ": the earlier " << name << " is lost";
      for (const std::string& holder : holders)
        EXPECT_EQ(Mode(host + "/" + holder), IsPrivate(name) ? "600" : "644") << role << ": " << holder;
    }
    WholeFileBatch batch;
    AddNewSet(batch, "C:\\w");
    batch.Commit();
    EXPECT_EQ(SetState(host), kNewState) << role;
    std::vector<std::string> expected = {"fresh", "key", "pub", "secret"};
    for (const std::string& name : kept[k]) {
      const std::vector<std::string> asides = AsidesOf(host, name);
      ASSERT_EQ(asides.size(), 1u) << role << ": " << name;
      EXPECT_EQ(Bytes(host + "/" + asides[0]), "old " + name) << role;
      expected.push_back(asides[0]);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(host), expected) << role;
  }
}

// A batch over the earlier set of C:\w, committed once ROOT/go is there.
CHILD_TEST(BatchCommitChild, Waiting) {
  const std::string root = std::getenv("WINPLAT_ROOT");
  WholeFileBatch batch;
  AddNewSet(batch, "C:\\w");
  qtest::WriteFile(root + "/added", "added");
  EXPECT_EQ(qtest::WaitForContent(root + "/go", 120), "go");
  batch.Commit();
  qtest::WriteFile(root + "/committed", "committed");
}

// A commit that waits for a name's gate or for the machine's lock, which another program
// holds: the first signal ends the run, and the names keep the earlier set.
TEST(BatchCommit, ACommitWaitingForAnotherProgramEndsOnTheFirstSignal) {
  winplat::testing::FreshMachine machine;
  const std::string host = machine.Root() + "/drive_c/w";
  struct Gate {
    explicit Gate(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
      EXPECT_EQ(flock(fd, LOCK_EX), 0) << path;
    }
    ~Gate() { close(fd); }
    int fd;
  };
  const struct {
    const char* what;
    std::function<std::shared_ptr<void>()> hold;
  } holders[] = {
      {"the gate of pub", [&] { return std::make_shared<Gate>(host + "/pub"); }},
      {"the gate of secret", [&] { return std::make_shared<Gate>(host + "/secret"); }},
      {"the machine's lock", [] { return std::make_shared<winplat::MachineLock>(); }},
  };
  for (const auto& holder : holders) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      const std::string what = std::string(holder.what) + ", signal " + std::to_string(signal);
      fs::remove_all(host);
      fs::create_directory(host);
      WriteEarlierSet("C:\\w");
      for (const char* file : {"/added", "/go", "/committed"}) std::remove((machine.Root() + file).c_str());
      const pid_t child = qtest::StartChild("BatchCommitChild.Waiting");
      EXPECT_EQ(qtest::WaitForContent(machine.Root() + "/added", 120), "added") << what;
      {
        const std::shared_ptr<void> held = holder.hold();
        qtest::WriteFile(machine.Root() + "/go", "go");
        EXPECT_TRUE(qtest::WaitInCall(child, SYS_flock, -1, 120)) << what;
        kill(child, signal);
        EXPECT_EQ(qtest::WaitChild(child, 120), 0x3A) << what;
      }
      EXPECT_FALSE(fs::exists(machine.Root() + "/committed")) << what;
      EXPECT_EQ(SetState(host), kEarlierState) << what;
    }
  }
}

}  // namespace

}  // namespace whole_file_commit_test
