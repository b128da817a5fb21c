// The machine's own files: a lock that cannot be taken fails every call that would
// change a shared file; a machine file that is no regular file (a folder, a link, a pipe)
// or cannot be read fails the call that needs it, naming the file, and is left as it is;
// a file written whole keeps its owner.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/child_case.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/file_system.h"
#include "winplat/paths.h"
#include "winplat/programs.h"
#include "winplat/testing.h"
#include "winplat/whole_files.h"

namespace machine_files_test {

namespace {

using winplat::testing::FreshMachine;

// The exit code of a program run to its end, or the code CreateProcessA failed with.
DWORD RunProgram(const std::string& line) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  std::string command = line;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return GetLastError();
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  return code;
}

const char kServer[] = "\"C:\\Program Files\\Quarvel Halvern\\Halvern.exe\" -service";

// Whether the transcript has a "Machine" entry that names `path`.
bool Named(const std::string& path) {
  for (const auto& entry : winplat::testing::MachineTranscript())
    if (entry.kind == "Machine" && entry.text.find(path) != std::string::npos) return true;
  return false;
}

// RegSetValueExA of a value of HKLM\SOFTWARE; its code.
DWORD SetSoftwareValue(const char* name) {
  HKEY key = nullptr;
  LONG code = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_SET_VALUE, &key);
  if (code != ERROR_SUCCESS) return static_cast<DWORD>(code);
  const DWORD one = 1;
  code = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegCloseKey(key);
  return static_cast<DWORD>(code);
}

winplat::KeySecurity SomeSecurity() {
  winplat::KeySecurity security;
  security.control = SE_DACL_PRESENT;
  return security;
}

// A call of each user of the machine's lock, with the code it answered (0: success).
struct LockUser {
  const char* name;
  std::function<DWORD()> call;
};

std::vector<LockUser> LockUsers() {
  return {
      {"registry", [] { return SetSoftwareValue("v"); }},
      {"INI file", [] { return WritePrivateProfileStringA("s", "k", "v", "C:\\t.ini") ? 0 : GetLastError(); }},
      {"file security", [] { return winplat::StoreFileSecurity(u"C:\\WINDOWS", SomeSecurity()); }},
      {"reserve",
       [] {
         return winplat::ClaimReservedRoom(winplat::RootFile("meta/fs.db"), 100) ? 0
                                                                                 : winplat::FileErrorFromErrno(errno);
       }},
      {"restart list",
       [] { return MoveFileExA("C:\\WINDOWS\\win.ini", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? 0 : GetLastError(); }},
      {"services", [] { return RunProgram(kServer); }},
      // The entries of fs.db go with the file.
      {"file deleted", [] { return DeleteFileA("C:\\gone.txt") ? 0 : GetLastError(); }},
      {"file renamed", [] { return MoveFileExA("C:\\moving.txt", "C:\\moved.txt", 0) ? 0 : GetLastError(); }},
      {"programs.ini",
       [] {
         try {
           winplat::Programs().Set("server", "install", "3");
           return 0u;
         } catch (const std::runtime_error&) {
           return 5u;
         }
       }},
  };
}

// Every user fails with access denied; the transcript names the lock. Files are opened
// and closed without it.
void ExpectEveryUserFails(const std::string& what) {
  HANDLE file = CreateFileA("C:\\held.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE) << what << ", " << GetLastError();
  EXPECT_TRUE(CloseHandle(file)) << what;
  const std::string lock = winplat::RootFile("meta/machine.lock");
  for (const LockUser& user : LockUsers()) {
    winplat::Transcript().Clear();
    EXPECT_EQ(user.call(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << what << ", " << user.name;
    bool named = false;
    for (const std::string& text : winplat::Transcript().Texts("Machine"))
      named = named || text.find("cannot take the machine's lock " + lock + ": ") != std::string::npos;
    EXPECT_TRUE(named) << what << ", " << user.name;
  }
}

// What the calls would have changed is as it was.
void ExpectNothingChanged(const FreshMachine& machine, const std::string& what) {
  EXPECT_FALSE(winplat::Registry().GetValue("HKLM\\SOFTWARE", "v")) << what;
  struct stat st;
  EXPECT_NE(stat((machine.Root() + "/drive_c/t.ini").c_str(), &st), 0) << what;
  EXPECT_NE(stat((machine.Root() + "/services.txt").c_str(), &st), 0) << what;
  EXPECT_NE(stat((machine.Root() + "/programs.ini").c_str(), &st), 0) << what;
  EXPECT_EQ(stat((machine.Root() + "/drive_c/gone.txt").c_str(), &st), 0) << what;
  EXPECT_NE(stat((machine.Root() + "/drive_c/moved.txt").c_str(), &st), 0) << what;
}

CHILD_TEST(MachineLockChild, Unopenable) {
  ASSERT_TRUE(qtest::DropFileAccessOverride());
  winplat::Programs().UseDefaults();
  ExpectEveryUserFails("a lock the user may not open");
}

TEST(MachineLock, EveryUserFailsWhenTheLockCannotBeTaken) {
  FreshMachine machine;
  // The registry's hive and fs.db exist before the lock is spoilt.
  ASSERT_EQ(SetSoftwareValue("w"), 0u);
  ASSERT_EQ(winplat::StoreFileSecurity(u"C:\\Program Files", SomeSecurity()), 0u);
  for (const char* name : {"held.txt", "gone.txt", "moving.txt"})
    qtest::WriteFile(machine.Root() + "/drive_c/" + name, "x");
  winplat::Programs().UseDefaults();
  const std::string lock = machine.Root() + "/meta/machine.lock";
  const std::string target = machine.Root() + "/meta/elsewhere";
  struct Case {
    const char* name;
    std::function<void()> spoil;
  } cases[] = {
      {"a folder", [&] { ASSERT_EQ(mkdir(lock.c_str(), 0755), 0); }},
      {"a link",
       [&] {
         qtest::WriteFile(target, "");
         ASSERT_EQ(symlink(target.c_str(), lock.c_str()), 0);
       }},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    std::remove(lock.c_str());
    c.spoil();
    ExpectEveryUserFails(c.name);
    ExpectNothingChanged(machine, c.name);
  }
  // A lock file the user may not open (root may: the child gives that power up).
  std::remove(lock.c_str());
  qtest::WriteFile(lock, "");
  ASSERT_EQ(chmod(lock.c_str(), 0), 0);
  EXPECT_EQ(qtest::RunChild("MachineLockChild.Unopenable"), 0);
  ExpectNothingChanged(machine, "unopenable");
  // A lock that can be taken again: every user goes on.
  ASSERT_EQ(unlink(lock.c_str()), 0);
  for (const LockUser& user : LockUsers()) EXPECT_EQ(user.call(), 0u) << user.name;
}

// A machine file and the call that reads it: its code, `fine` when the file is fine.
struct MachineFile {
  const char* path;  // below the root
  std::function<DWORD()> call;
  DWORD fine = 0;
};

std::vector<MachineFile> MachineFiles() {
  return {
      {"services.txt", [] { return RunProgram(kServer); }},
      {"programs.ini", [] { return RunProgram("C:\\Nowhere\\missing.exe"); }, ERROR_PATH_NOT_FOUND},
      {"registry/HKLM.hive",
       [] {
         HKEY key = nullptr;
         const LONG code = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key);
         if (code == ERROR_SUCCESS) RegCloseKey(key);
         return static_cast<DWORD>(code);
       }},
      {"meta/fs.db", [] { return winplat::CheckFileSecurityStore(); }},
  };
}

// A folder or a pipe in a machine file's place is neither opened nor waited on: the call
// fails, naming the file, which stays as it is.
TEST(MachineFiles, OnlyRegularFilesAreRead) {
  FreshMachine machine;
  winplat::Programs().UseDefaults();
  // The hive and fs.db exist.
  ASSERT_EQ(SetSoftwareValue("w"), 0u);
  ASSERT_EQ(winplat::StoreFileSecurity(u"C:\\Program Files", SomeSecurity()), 0u);
  struct Kind {
    const char* name;
    int (*make)(const char*);
    bool (*is)(mode_t);
  } kinds[] = {
      {"a folder", [](const char* p) { return mkdir(p, 0755); }, [](mode_t m) { return S_ISDIR(m); }},
      {"a pipe", [](const char* p) { return mkfifo(p, 0644); }, [](mode_t m) { return S_ISFIFO(m); }},
  };
  for (const MachineFile& file : MachineFiles()) {
    const std::string path = machine.Root() + "/" + file.path, aside = path + ".aside";
    std::rename(path.c_str(), aside.c_str());
    for (const Kind& kind : kinds) {
      ASSERT_EQ(kind.make(path.c_str()), 0) << file.path;
      winplat::Transcript().Clear();
      EXPECT_EQ(file.call(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << file.path << ", " << kind.name;
      EXPECT_TRUE(Named(path)) << file.path << ", " << kind.name;
      struct stat st;
      EXPECT_TRUE(lstat(path.c_str(), &st) == 0 && kind.is(st.st_mode)) << file.path << ", " << kind.name;
      ASSERT_EQ(remove(path.c_str()), 0);
    }
    std::rename(aside.c_str(), path.c_str());
    EXPECT_EQ(file.call(), file.fine) << file.path;
  }
  // A damaged programs.ini: the program is not looked for as if it had none.
  qtest::WriteFile(machine.Root() + "/programs.ini", "[programs]\nx.exe=server\nX.EXE=recorder\n");
  EXPECT_EQ(RunProgram("C:\\Nowhere\\x.exe"), static_cast<DWORD>(ERROR_REGISTRY_CORRUPT));
  EXPECT_TRUE(Named(machine.Root() + "/programs.ini"));
}

// A registration with a table the user may not read: it fails, the other services kept.
CHILD_TEST(MachineFilesChild, UnreadableTable) {
  ASSERT_TRUE(qtest::DropFileAccessOverride());
  winplat::Programs().UseDefaults();
  EXPECT_EQ(RunProgram(kServer), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(Named(winplat::RootFile("services.txt")));
}

TEST(MachineFiles, AnUnreadableServiceTableIsLeft) {
  FreshMachine machine;
  const std::string table = machine.Root() + "/services.txt";
  const std::string services = "C:\\A\\a.exe\nC:\\B\\b.exe\n";
  qtest::WriteFile(table, services);
  ASSERT_EQ(chmod(table.c_str(), 0), 0);
  EXPECT_EQ(qtest::RunChild("MachineFilesChild.UnreadableTable"), 0);
  ASSERT_EQ(chmod(table.c_str(), 0644), 0);
  EXPECT_EQ(qtest::ReadFile(table), services);
}

// A reserve that is no file fails the write, naming the reserve.
TEST(MachineFiles, AReserveThatIsNoFileIsNamed) {
  FreshMachine machine;
  winplat::Programs().UseDefaults();
  const std::vector<MachineFile> writers = {
      {"registry/HKLM.hive.reserve", [] { return SetSoftwareValue("v"); }},
      {"meta/fs.db.reserve", [] { return winplat::StoreFileSecurity(u"C:\\WINDOWS", SomeSecurity()); }},
      {"services.txt.reserve", [] { return RunProgram(kServer); }},
  };
  const std::string target = machine.Root() + "/elsewhere";
  qtest::WriteFile(target, "");
  ASSERT_EQ(SetSoftwareValue("w"), 0u);  // the registry's folder exists
  struct Kind {
    const char* name;
    std::function<int(const char*)> make;
  } kinds[] = {
      {"a folder", [](const char* p) { return mkdir(p, 0755); }},
      {"a link", [&](const char* p) { return symlink(target.c_str(), p); }},
      {"a pipe", [](const char* p) { return mkfifo(p, 0644); }},
  };
  for (const MachineFile& writer : writers) {
    const std::string reserve = machine.Root() + "/" + writer.path;
    for (const Kind& kind : kinds) {
      std::remove(reserve.c_str());
      ASSERT_EQ(kind.make(reserve.c_str()), 0) << writer.path;
      winplat::Transcript().Clear();
      EXPECT_EQ(writer.call(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << writer.path << ", " << kind.name;
      EXPECT_TRUE(Named(reserve)) << writer.path << ", " << kind.name;
    }
    std::remove(reserve.c_str());
    EXPECT_EQ(writer.call(), 0u) << writer.path;
  }
}

// A file written whole by another host user (root on a user's machine) stays its owner's.
TEST(MachineFiles, AWholeFileWriteKeepsTheOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  FreshMachine machine;
  winplat::Programs().UseDefaults();
  const std::string ini = machine.Root() + "/drive_c/t.ini", programs = machine.Root() + "/programs.ini",
                    services = machine.Root() + "/services.txt";
  qtest::WriteFile(ini, "[s]\r\nk=1\r\n");
  qtest::WriteFile(programs, "[server]\ninstall=0\n");
  qtest::WriteFile(services, "C:\\A\\a.exe\n");
  for (const std::string& file : {ini, programs, services}) ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
  ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "2", "C:\\t.ini"));
  winplat::Programs().Set("server", "install", "0");
  ASSERT_EQ(RunProgram(kServer), 0u);
  for (const std::string& file : {ini, programs, services}) {
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u) << file;
    EXPECT_EQ(st.st_gid, 65534u) << file;
  }
  EXPECT_NE(qtest::ReadFile(services).find("Halvern.exe"), std::string::npos);
}

}  // namespace

}  // namespace machine_files_test
