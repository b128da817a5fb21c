// What the host drive reaches that is no file: pipes, sockets and devices of the host
// are never replaced, removed, moved or opened by the file calls (access denied); files
// and links are. Every entry is made in a scratch folder reached through Z:.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/registry.h"
#include "winplat/testing.h"

namespace host_entries_test {

namespace {

namespace fs = std::filesystem;

enum class Kind { kFile, kLink, kPipeLink, kFifo, kSocket, kDevice };

struct KindInfo {
  Kind kind;
  const char* name;
  bool replaceable;  // a file, or a link (the link entry goes)
  bool reachesFile;  // an open or a write through the name reaches a file
};

const KindInfo kKinds[] = {
    {Kind::kFile, "file", true, true},
    {Kind::kLink, "link", true, true},
    {Kind::kPipeLink, "link to a fifo", true, false},
    {Kind::kFifo, "fifo", false, false},
    {Kind::kSocket, "socket", false, false},
    {Kind::kDevice, "device", false, false},
};

// The lstat type bits of a host entry; 0 when it is missing.
unsigned TypeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

bool IsRegularFile(const std::string& path) { return TypeOf(path) == S_IFREG; }

// A regular file's text; a pipe is never opened, so a wrong entry fails the test
// instead of waiting for a writer.
std::string TextOf(const std::string& path) {
  return IsRegularFile(path) ? qtest::ReadFile(path) : "(not a regular file)";
}

class HostEntries : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int fd : m_fds) close(fd);
    // The host's own null device is never touched.
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }

  std::string Host(const std::string& name) const { return m_dir.File(name); }
  // The Windows name through the host drive, as the ANSI calls take it.
  std::string Z(const std::string& name) const { return m_dir.AnsiFile(name); }

  // Makes an entry of the kind; false when the host does not let it be made (a device
  // node without the right to make one).
  bool Make(Kind kind, const std::string& name) {
    const std::string path = Host(name);
    switch (kind) {
      case Kind::kFile:
        m_dir.Write(name, "old");
        return true;
      case Kind::kLink:
        m_dir.Write(name + ".target", "old");
        return symlink((name + ".target").c_str(), path.c_str()) == 0;
      case Kind::kPipeLink:
        return Make(Kind::kFifo, name + ".target") && symlink((name + ".target").c_str(), path.c_str()) == 0;
      case Kind::kFifo: {
        if (mkfifo(path.c_str(), 0666) != 0) return false;
        // Held open at both ends, so that an open that would wait for a peer does not.
        const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) m_fds.push_back(fd);
        return fd >= 0;
      }
      case Kind::kSocket: {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        m_fds.push_back(fd);
        // Bound by a name relative to the folder: its full path may be too long for one.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
        const fs::path here = fs::current_path();
        fs::current_path(m_dir.Path());
        const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        fs::current_path(here);
        return bound;
      }
      case Kind::kDevice:
        // The null device's numbers, in the scratch folder.
        return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    }
    return false;
  }

  // What a link names is left as it was.
  void ExpectTargetKept(const KindInfo& k, const std::string& name) {
    if (k.kind == Kind::kLink) {
      EXPECT_EQ(TextOf(Host(name + ".target")), "old") << name;
    }
    if (k.kind == Kind::kPipeLink) {
      EXPECT_EQ(TypeOf(Host(name + ".target")), static_cast<unsigned>(S_IFIFO)) << name;
    }
  }

  // Runs `check` on a fresh entry "e<n>" of each kind the host lets the test make.
  void ForEachKind(const std::function<void(const KindInfo&, const std::string&)>& check) {
    for (const KindInfo& k : kKinds) {
      const std::string name = "e" + std::to_string(m_entries++);
      if (!Make(k.kind, name)) {
        EXPECT_EQ(k.kind, Kind::kDevice) << k.name;  // only a device node may be beyond the host's rights
        continue;
      }
      check(k, name);
    }
  }

  winplat::testing::FreshMachine m_machine;
  qtest::TempDir m_dir{"entries"};
  std::vector<int> m_fds;
  int m_entries = 0;
};

TEST_F(HostEntries, RenameReplacesOnlyFilesAndLinks) {
  ForEachKind([this](const KindInfo& k, const std::string& name) {
    const unsigned type = TypeOf(Host(name));
    m_dir.Write("source", "new");
    SetLastError(0);
    EXPECT_EQ(MoveFileExA(Z("source").c_str(), Z(name).c_str(), MOVEFILE_REPLACE_EXISTING), k.replaceable) << k.name;
    if (k.replaceable) {
      EXPECT_EQ(TextOf(Host(name)), "new") << k.name;
      EXPECT_TRUE(IsRegularFile(Host(name))) << k.name;
      ExpectTargetKept(k, name);
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << k.name;
      EXPECT_EQ(TypeOf(Host(name)), type) << k.name;
      EXPECT_EQ(TextOf(Host("source")), "new") << k.name;
    }
  });
}

TEST_F(HostEntries, RenameMovesOnlyFilesAndLinks) {
  ForEachKind([this](const KindInfo& k, const std::string& name) {
    const unsigned type = TypeOf(Host(name));
    const std::string moved = name + ".moved";
    SetLastError(0);
    EXPECT_EQ(MoveFileExA(Z(name).c_str(), Z(moved).c_str(), 0), k.replaceable) << k.name;
    EXPECT_EQ(TypeOf(Host(k.replaceable ? moved : name)), type) << k.name;
    EXPECT_EQ(TypeOf(Host(k.replaceable ? name : moved)), 0u) << k.name;
    if (!k.replaceable) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << k.name;
    }
  });
}

TEST_F(HostEntries, DeleteRemovesOnlyFilesAndLinks) {
  ForEachKind([this](const KindInfo& k, const std::string& name) {
    const unsigned type = TypeOf(Host(name));
    SetLastError(0);
    EXPECT_EQ(DeleteFileA(Z(name).c_str()), k.replaceable) << k.name;
    EXPECT_EQ(TypeOf(Host(name)), k.replaceable ? 0u : type) << k.name;
    if (!k.replaceable) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << k.name;
    }
    ExpectTargetKept(k, name);
  });
}

// The pending renames as MoveFileExA keeps them: source, target pairs ("" deletes).
void SetPending(const std::vector<std::string>& strings) {
  ASSERT_TRUE(winplat::Registry().SetValue("HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                                           "PendingFileRenameOperations", REG_MULTI_SZ, winplat::MultiData(strings)));
}

TEST_F(HostEntries, WorkAtRestartTouchesOnlyFilesAndLinks) {
  std::vector<std::pair<KindInfo, std::string>> made;
  std::vector<std::string> pending;
  // Each kind deleted, replaced ("!": replace an existing target), and moved.
  for (const char* use : {"deleted", "replaced", "moved"}) {
    ForEachKind([&](const KindInfo& k, const std::string& name) {
      const std::string entry = std::string(use) + "-" + name;
      ASSERT_EQ(rename(Host(name).c_str(), Host(entry).c_str()), 0);
      made.emplace_back(k, entry);
      const std::string z = "\\??\\" + Z(entry);
      if (use[0] == 'd') {
        ASSERT_TRUE(MoveFileExA(Z(entry).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) << GetLastError();
        return;
      }
      if (use[0] == 'r') {
        m_dir.Write("source-" + entry, "new");
        pending.insert(pending.end(), {"\\??\\" + Z("source-" + entry), "!" + z});
      } else {
        pending.insert(pending.end(), {z, "\\??\\" + Z(entry + ".moved")});
      }
    });
  }
  ASSERT_FALSE(made.empty());
  // The deletions MoveFileExA scheduled, then the renames.
  auto value = winplat::Registry().GetValue("HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                                            "PendingFileRenameOperations");
  ASSERT_TRUE(value);
  std::vector<std::string> strings = winplat::MultiStrings(value->data);
  strings.insert(strings.end(), pending.begin(), pending.end());
  SetPending(strings);

  std::vector<unsigned> types;
  for (const auto& [k, entry] : made) types.push_back(TypeOf(Host(entry)));
  m_machine.Reboot();
  for (size_t i = 0; i < made.size(); ++i) {
    const auto& [k, entry] = made[i];
    const std::string what = entry + " (" + k.name + ")";
    switch (entry[0]) {
      case 'd':
        EXPECT_EQ(TypeOf(Host(entry)), k.replaceable ? 0u : types[i]) << what;
        break;
      case 'r':
        if (k.replaceable) {
          EXPECT_TRUE(IsRegularFile(Host(entry))) << what;
          EXPECT_EQ(TextOf(Host(entry)), "new") << what;
        } else {
          EXPECT_EQ(TypeOf(Host(entry)), types[i]) << what;
          EXPECT_EQ(TextOf(Host("source-" + entry)), "new") << what;
        }
        break;
      default:
        EXPECT_EQ(TypeOf(Host(entry)), k.replaceable ? 0u : types[i]) << what;
        EXPECT_EQ(TypeOf(Host(entry + ".moved")), k.replaceable ? types[i] : 0u) << what;
    }
  }
}

TEST_F(HostEntries, CreateFileOpensOnlyFiles) {
  struct Open {
    const char* what;
    DWORD access;
    DWORD disposition;
  } opens[] = {
      {"read", GENERIC_READ, OPEN_EXISTING},
      {"write", GENERIC_WRITE, OPEN_EXISTING},
      {"replace", GENERIC_WRITE, CREATE_ALWAYS},
      {"truncate", GENERIC_WRITE, TRUNCATE_EXISTING},
      {"open or make", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS},
  };
  ForEachKind([&](const KindInfo& k, const std::string& name) {
    const unsigned type = TypeOf(Host(name));
    for (const Open& o : opens) {
      const std::string what = std::string(k.name) + ", " + o.what;
      SetLastError(0);
      HANDLE file = CreateFileA(Z(name).c_str(), o.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, o.disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      // A link is opened for the file it names (the forms that may make a file keep to
      // the link's own entry).
      const bool creates = o.disposition == CREATE_ALWAYS || o.disposition == OPEN_ALWAYS;
      if (k.kind == Kind::kFile || (k.kind == Kind::kLink && !creates)) {
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << what << ": " << GetLastError();
      } else if (!k.reachesFile) {
        EXPECT_EQ(file, INVALID_HANDLE_VALUE) << what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << what;
      }
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
      EXPECT_EQ(TypeOf(Host(name)), type) << what;
    }
  });
  // The null device of the machine is still the host's.
  HANDLE null = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(null, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(null, "x", 1, &written, nullptr));
  EXPECT_EQ(written, 1u);
  CloseHandle(null);
}

TEST_F(HostEntries, ProfileWritesReachOnlyFiles) {
  ForEachKind([this](const KindInfo& k, const std::string& name) {
    const unsigned type = TypeOf(Host(name));
    SetLastError(0);
    EXPECT_EQ(WritePrivateProfileStringA("s", "k", "v", Z(name).c_str()), k.reachesFile) << k.name;
    EXPECT_EQ(TypeOf(Host(name)), type) << k.name;  // a link stays a link
    if (k.reachesFile) {
      EXPECT_EQ(TextOf(Host(k.kind == Kind::kLink ? name + ".target" : name)), "old\r\n[s]\r\nk=v\r\n");
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << k.name;
      ExpectTargetKept(k, name);
    }
  });
}

// A pipe nobody holds open is refused at once, for reading and for writing alike.
TEST_F(HostEntries, CreateFileDoesNotWaitForAPipesPeer) {
  ASSERT_EQ(mkfifo(Host("lonely").c_str(), 0666), 0);
  alarm(30);  // an open that waits ends the program
  for (DWORD access : {GENERIC_READ, GENERIC_WRITE}) {
    EXPECT_EQ(CreateFileA(Z("lonely").c_str(), access, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  alarm(0);
}

}  // namespace

}  // namespace host_entries_test
