// A batch's Commit changes its names together: a failure part way puts back what it
// replaced, the console's end waits for it, and a kill inside it leaves nothing of the
// earlier files beside the names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "VoRarEzu/text/text_convert.h"
#include "testing/child_case.h"
#include "testing/temp_dir.h"
#include "winplat/file_system.h"
#include "winplat/paths.h"
#include "winplat/testing.h"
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
    std::string failing;  // the name whose rename, or reading, fails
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

// A batch committed in a child of the test, over the earlier set of C:\w; the role is
// "<name> <signal>": at the rename of that name the child gets the signal, or with
// " after a failure", the rename fails and the child gets the signal once Commit threw.
CHILD_TEST(BatchCommitChild, Signalled) {
  std::istringstream role(qtest::ChildRole());
  std::string name, failure;
  int signal = 0;
  role >> name >> signal >> failure;
  // Ends a child that would wait for ever (exit 142).
  alarm(60);
  WholeFileBatch batch;
  AddNewSet(batch, "C:\\w");
  if (failure.empty()) {
    winplat::Faults().OnCall("MoveFileExA", "\\" + name + "~", [signal] {
      raise(signal);
      return true;
    });
    batch.Commit();
  } else {
    winplat::Faults().Add("MoveFileExA", ERROR_ACCESS_DENIED, 1, "\\" + name + "~");
    EXPECT_EQ(Failure([&] { batch.Commit(); }), "MoveFileExA(): 5");
    raise(signal);
  }
  // Until the end under way ends the process.
  for (;;) pause();
}

// A console signal at any rename: the commit ends first, then the process, with the
// console's code; the new set is whole. After a commit that failed, a signal ends the
// process at once, the earlier set whole.
TEST(BatchCommit, ConsoleEndsWaitForTheCommit) {
  winplat::testing::FreshMachine machine;
  const std::string host = machine.Root() + "/drive_c/w";
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  for (size_t k = 0; k <= kNames.size(); ++k) {
    const bool failing = k == kNames.size();
    const std::string role =
        (failing ? "pub" : kNames[k]) + " " + std::to_string(signals[k % 3]) + (failing ? " after a failure" : "");
    fs::remove_all(host);
    fs::create_directory(host);
    WriteEarlierSet("C:\\w");
    EXPECT_EQ(qtest::RunChild("BatchCommitChild.Signalled", role), 0x3A) << role;
    EXPECT_EQ(SetState(host), failing ? kEarlierState : kNewState) << role;
    EXPECT_EQ(Listing(host), failing ? (std::vector<std::string>{"key", "pub", "secret"})
                                     : (std::vector<std::string>{"fresh", "key", "pub", "secret"}))
        << role;
  }
}

// A kill inside the commit: the names renamed before it hold the new files, the others
// the old ones; the temporaries not renamed stay, as private as their files, until the
// next writer of each name; no copy of an earlier file lies beside them.
TEST(BatchCommit, AKilledCommitsLeftoversGoWithTheNextWriter) {
  winplat::testing::FreshMachine machine;
  const std::string host = machine.Root() + "/drive_c/w";
  const char* const left[] = {
      "key=old pub=old fresh=none secret=old",
      "key=new pub=old fresh=none secret=old",
      "key=new pub=new fresh=none secret=old",
      "key=new pub=new fresh=new secret=old",
  };
  for (size_t k = 0; k < kNames.size(); ++k) {
    const std::string role = kNames[k] + " " + std::to_string(SIGKILL);
    fs::remove_all(host);
    fs::create_directory(host);
    WriteEarlierSet("C:\\w");
    EXPECT_NE(qtest::RunChild("BatchCommitChild.Signalled", role), 0) << role;
    EXPECT_EQ(SetState(host), left[k]) << role;
    // Beside the four names: a temporary of each name not renamed.
    std::vector<std::string> leftovers;
    for (const std::string& name : Listing(host)) {
      if (name.find('~') == std::string::npos) continue;
      const std::string bytes = qtest::ReadFile(host + "/" + name);
      leftovers.push_back(bytes + " " + Mode(host + "/" + name));
    }
    std::sort(leftovers.begin(), leftovers.end());
    std::vector<std::string> expected;
    for (size_t j = 0; j < kNames.size(); ++j) {
      const std::string mode = IsPrivate(kNames[j]) ? "600" : "644";
      if (j >= k) expected.push_back("new " + kNames[j] + " " + mode);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(leftovers, expected) << role;

    WholeFileBatch batch;
    AddNewSet(batch, "C:\\w");
    batch.Commit();
    EXPECT_EQ(SetState(host), kNewState) << role;
    EXPECT_EQ(Listing(host), (std::vector<std::string>{"fresh", "key", "pub", "secret"})) << role;
  }
}

}  // namespace

}  // namespace whole_file_commit_test
