// The machine root, the profile in force and per-machine resets.
#include "winplat/machine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "win/win.h"
#include "winplat/ini.h"
#include "winplat/paths.h"
#include "winplat/security.h"
#include "winplat/transcript.h"
#include "winplat/whole_files.h"

namespace winplat {

const std::map<std::string, std::string>& BuiltinProfiles();

const char* const kDefaultProfile = "xp-admin";

namespace {

namespace fs = std::filesystem;

struct MachineState {
  std::recursive_timed_mutex lock;  // the profile's checks read the profile
  std::string root;                 // empty until found
  Ini profile;
  bool profileLoaded = false;
  DWORD profileError = 0;  // why machine.ini is not in force; 0 when it is
  std::string profileProblem;
  std::vector<std::pair<std::string, std::function<void()>>> resets;
};

// Counts the changes of the profile in force (a read, a change, a reset); never 0.
std::atomic<unsigned> g_profileGeneration{1};

void ProfileChanged() {
  if (g_profileGeneration.fetch_add(1, std::memory_order_acq_rel) + 1 == 0)
    g_profileGeneration.fetch_add(1, std::memory_order_acq_rel);
}

typedef std::lock_guard<std::recursive_timed_mutex> Guard;

// Never destroyed: product statics call the layer after main returns.
MachineState& State() {
  static MachineState* const state = new MachineState;
  return *state;
}

std::string DefaultRoot() {
  if (const char* env = std::getenv("WINPLAT_ROOT"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg) return std::string(xdg) + "/winplat/default";
  // No password-file lookup when HOME is unset: the generator is linked statically,
  // where that lookup would need the host's shared libraries at run time.
  const char* home = std::getenv("HOME");
  if (home && *home && access(home, W_OK) == 0) return std::string(home) + "/.local/state/winplat/default";
  // Another user could have made this folder first: it must be ours alone.
  const std::string folder = "/tmp/winplat-" + std::to_string(getuid());
  RequirePrivateFolder(folder);
  return folder + "/default";
}

void WriteAtomically(const std::string& path, const std::string& text) {
  if (!WriteFileWhole(path, text))
    throw std::runtime_error("winplat: cannot write " + path + ": " + std::strerror(errno));
}

// Makes a folder and the folders above it that are missing; the first that cannot be
// made stops it, named with the cause.
void MakeFolders(const std::string& path) {
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string folder = path.substr(0, end);
    if (!folder.empty() && mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
      throw std::runtime_error("winplat: cannot create " + folder + ": " + std::strerror(errno));
    if (end == std::string::npos) break;
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw std::runtime_error("winplat: cannot create " + path + ": " + std::strerror(ENOTDIR));
}

std::string ProfileText(const std::string& name, int depth = 0) {
  // "base+option+...": the options' texts follow the base's, so their lines win.
  if (size_t plus = name.find('+'); plus != std::string::npos && depth == 0) {
    std::string text = ProfileText(name.substr(0, plus), depth + 1);
    for (size_t start = plus + 1; !text.empty();) {
      size_t end = name.find('+', start);
      std::string option = ProfileText(name.substr(start, end - start), depth + 1);
      if (option.empty()) return "";
      text += "\n" + option;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return text;
  }
  const auto& table = BuiltinProfiles();
  auto it = table.find(name);
  if (it == table.end() || depth > 8) return "";
  // "include=NAME" in [machine] starts from another profile.
  Ini own;
  own.Parse(it->second);
  std::string base = own.Get("machine", "include");
  if (base.empty()) return it->second;
  return ProfileText(base, depth + 1) + "\n" + it->second;
}

// The values the layer reads as numbers: a section's every key ("*"), or one key.
struct NumberKey {
  const char* section;
  const char* key;
};
const NumberKey kNumberKeys[] = {
    {"codepages", "*"},
    {"metrics", "*"},
    {"os", "platform"},
    {"os", "major"},
    {"os", "minor"},
    {"os", "build"},
    {"os", "servicepack"},
    {"os", "servicepackminor"},
    {"os", "suite"},
    {"os", "producttype"},
    {"os", "versionex"},
    {"modules", "riched20"},
    {"modules", "uxtheme"},
    {"modules", "themes"},
    {"winsock", "networklookups"},
    {"fonts", "default_height"},
    {"fonts", "default_ascent"},
};
// Values of a key of those sections that are not numbers.
const NumberKey kNotNumbers[] = {{"metrics", "workarea"}};

// A whole number of 32 bits as ProfileNumber reads it (decimal, 0x hexadecimal, 0 octal).
bool IsNumber(const std::string& text) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  return errno == 0 && *end == '\0' && value <= 0xFFFFFFFFull;
}

// A whole decimal number, signed, as the time zone's bias is read.
bool IsDecimal(const std::string& text) {
  const std::string digits = !text.empty() && text[0] == '-' ? text.substr(1) : text;
  return !digits.empty() && digits.size() <= 9 && digits.find_first_not_of("0123456789") == std::string::npos;
}

// What makes a profile read strictly unusable, beyond its lines: "" or why.
std::string ProfileValuesProblem(const Ini& profile) {
  for (const char* section : {"machine", "identity"})
    if (!profile.HasSection(section)) return "no [" + std::string(section) + "] section";
  for (const NumberKey& number : kNumberKeys) {
    for (const std::string& key : profile.Keys(number.section)) {
      if (std::strcmp(number.key, "*") != 0 && !EqualNoCase(key, number.key)) continue;
      bool skipped = false;
      for (const NumberKey& other : kNotNumbers)
        skipped = skipped || (EqualNoCase(number.section, other.section) && EqualNoCase(key, other.key));
      const std::string value = profile.Get(number.section, key);
      if (!skipped && !IsNumber(value))
        return "[" + std::string(number.section) + "] " + key + "=" + value + " is not a number";
    }
  }
  if (profile.Has("time", "bias") && !IsDecimal(profile.Get("time", "bias")))
    return "[time] bias=" + profile.Get("time", "bias") + " is not a number";
  if (profile.Has("codepages", "ansi")) {
    const std::string ansi = profile.Get("codepages", "ansi");
    const unsigned long page = std::strtoul(ansi.c_str(), nullptr, 0);
    if (page != 1252 && page != 932 && page != 65001)
      return "[codepages] ansi=" + ansi + " is not a code page known here";
  }
  if (profile.Has("drives", "host")) {
    // A drive letter (its colon may follow), or "none".
    const std::string host = profile.Get("drives", "host");
    const bool letter =
        (host.size() == 1 || (host.size() == 2 && host[1] == ':')) && std::isalpha(static_cast<unsigned char>(host[0]));
    if (!letter && !EqualNoCase(host, "none")) return "[drives] host=" + host + " is neither a drive letter nor none";
  }
  return "";
}

// What a root may hold before its machine is made there: files the user puts there
// first (the answers of the first program's dialogs).
const char* const kFilesBeforeTheMachine[] = {"ui-script.txt"};

// Marks a machine being made, from the start until machine.ini, its last file, is in
// place: a root holding it without machine.ini is a making cut short (a program killed,
// a full disk, a file-size limit), where no program has run yet.
const char* const kUnfinishedMark = "machine.unfinished";

// The most entries a refusal names.
constexpr size_t kNamesShown = 5;

// What `root`, a folder, holds beside the files put there before a machine: "" for
// nothing, else its first names for a message; `error` is the errno when it cannot be
// read.
std::string OtherEntries(const std::string& root, int& error) {
  error = 0;
  DIR* dir = opendir(root.c_str());
  if (dir == nullptr) {
    error = errno;
    return "";
  }
  std::vector<std::string> others;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (std::find(std::begin(kFilesBeforeTheMachine), std::end(kFilesBeforeTheMachine), name) ==
        std::end(kFilesBeforeTheMachine))
      others.push_back(name);
  }
  closedir(dir);
  std::sort(others.begin(), others.end());
  std::string names;
  for (size_t i = 0; i < others.size() && i < kNamesShown; ++i) names += (i ? ", " : "") + others[i];
  if (others.size() > kNamesShown) names += " and " + std::to_string(others.size() - kNamesShown) + " more";
  return names;
}

// Why no machine is to be made in `root`, a folder: "" when it holds no machine.ini and
// nothing but files put there before the machine, or a making cut short; else what it
// holds, for a message.
std::string WhyNoMachineIsMade(const std::string& root) {
  const std::string rule =
      "; a machine is made only in a missing or empty folder, or in one that holds only ui-script.txt";
  struct stat st;
  if (lstat((root + "/machine.ini").c_str(), &st) == 0) return root + " holds a machine already (machine.ini)" + rule;
  if (lstat((root + "/" + kUnfinishedMark).c_str(), &st) == 0) return "";
  int error = 0;
  const std::string names = OtherEntries(root, error);
  if (error) return "cannot read " + root + ": " + std::strerror(error);
  return names.empty() ? "" : root + " is not empty (it holds " + names + ")" + rule;
}

// Runs `make` while this process holds the lock of the folder `root` (an flock on it):
// makers of one root take turns, each seeing what the one before it made.
void UnderFolderLock(const std::string& root, const std::function<void()>& make) {
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("winplat: cannot open " + root + ": " + std::strerror(errno));
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  try {
    make();
  } catch (...) {
    close(fd);
    throw;
  }
  close(fd);
}

// Lays the machine of a profile's text out in `root`, a folder where one is to be made:
// marked unfinished until its machine.ini is written, last.
void LayOutMachine(const std::string& root, const std::string& profile, const std::string& text) {
  const std::string mark = root + "/" + kUnfinishedMark;
  const int fd = open(mark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("winplat: cannot create " + mark + ": " + std::strerror(errno));
  close(fd);
  Ini ini;
  ini.Parse(text);
  for (const auto& folder : ini.Keys("folders")) MakeFolders(root + "/" + folder);
  for (const auto& file : ini.Keys("seedfiles")) {
    std::string content = ini.Get("seedfiles", file);
    for (size_t at; (at = content.find("\\n")) != std::string::npos;) content.replace(at, 2, "\r\n");
    WriteAtomically(root + "/" + file, content);
  }
  ini.Set("machine", "profile", profile);
  WriteAtomically(root + "/machine.ini", ini.Format());
  unlink(mark.c_str());
}

// The folders only a machine holds: a root with one of them and no machine.ini is a
// damaged machine; one with none of them is no machine at all.
const char* const kMachineFolders[] = {"meta", "registry", "drive_c"};

bool HoldsMachineFolders(const std::string& root) {
  struct stat st;
  for (const char* folder : kMachineFolders)
    if (lstat((root + "/" + folder).c_str(), &st) == 0) return true;
  return false;
}

// A root that holds neither a machine nor room for one (a folder of the user's named by
// mistake) is left as it is: nothing is written there, no transcript either.
[[noreturn]] void StopForNoMachine(const std::string& root) {
  constexpr unsigned kBadEnvironment = 10;  // Windows: the environment is incorrect
  int error = 0;
  const std::string names = OtherEntries(root, error);
  const std::string holds =
      error ? std::string("cannot be read: ") + std::strerror(error) : "holds other files (" + names + ")";
  std::fprintf(stderr,
               "winplat: %s is not a machine: it holds no machine.ini and none of a machine's folders (meta, registry, "
               "drive_c), and it %s, so no machine is made there either; it is left as it was: set WINPLAT_ROOT to a "
               "machine's folder, or to a missing or empty one (error %u)\n",
               root.c_str(), holds.c_str(), kBadEnvironment);
  std::fflush(nullptr);
  _exit(static_cast<int>(kBadEnvironment));
}

// Makes the machine from the default profile when its root holds none. A root that
// holds a machine's folders is a machine's, never made over: without machine.ini, the
// profile's read refuses it as damaged. Any other root is refused as no machine.
void MakeMissingMachine(const std::string& root) {
  MakeFolders(root);
  std::string why;
  UnderFolderLock(root, [&] {
    why = WhyNoMachineIsMade(root);
    if (why.empty()) LayOutMachine(root, kDefaultProfile, ProfileText(kDefaultProfile));
  });
  struct stat profile;
  if (!why.empty() && lstat((root + "/machine.ini").c_str(), &profile) != 0 && !HoldsMachineFolders(root))
    StopForNoMachine(root);
}

// Reads machine.ini strictly once; its fault, if any, stays until the next read.
void LoadProfileLocked(MachineState& st) {
  if (st.profileLoaded) return;
  st.profileLoaded = true;
  ProfileChanged();
  st.profile = Ini();
  st.profileError = 0;
  st.profileProblem.clear();
  std::string text;
  const std::string file = st.root + "/machine.ini";
  if (int error = ReadFileWhole(file, text)) {
    st.profileError = FileErrorFromErrno(error);
    st.profileProblem = std::strerror(error);
    if (error == ENOENT) {
      // A root that is not empty is a machine's: one without its profile is damaged.
      struct stat link;
      st.profileError = ERROR_REGISTRY_CORRUPT;
      st.profileProblem = lstat(file.c_str(), &link) == 0 ? "a link to a missing file"
                                                          : "missing, while the folder holds the machine's files";
    }
    return;
  }
  Ini read;
  std::string problem = read.ParseStrictly(text);
  if (problem.empty()) problem = ProfileValuesProblem(read);
  if (problem.empty()) {
    // The identity is checked through the calls that use it, on the profile in force.
    st.profile = std::move(read);
    problem = IdentityProblem();
  }
  if (!problem.empty()) {
    st.profile = Ini();
    st.profileError = ERROR_REGISTRY_CORRUPT;
    st.profileProblem = problem;
  }
}

// A program whose machine.ini cannot be used cannot go on: it stops, naming the file
// and why, with the code as its exit code (Linux keeps the low 8 bits).
[[noreturn]] void StopForProfile(MachineState& st) {
  const std::string file = st.root + "/machine.ini";
  const std::string what =
      st.profileError == ERROR_REGISTRY_CORRUPT
          ? "the machine's profile " + file + " is damaged (" + st.profileProblem + "); it is not used"
          : "cannot read the machine's profile " + file + ": " + st.profileProblem;
  StopForMachineFile(what, st.profileError);
}

// Finds the root on first use. A program without a usable root cannot go on: it stops
// with the reason (layer functions are called from anywhere, even before main).
const std::string& RootLocked(MachineState& st) {
  if (st.root.empty()) {
    try {
      std::string root = DefaultRoot();
      std::error_code ec;
      struct stat profile;
      if (lstat((root + "/machine.ini").c_str(), &profile) != 0) MakeMissingMachine(root);
      st.root = fs::absolute(root, ec).lexically_normal().string();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      std::fflush(nullptr);
      _exit(1);
    }
    if (st.root.size() > 1 && st.root.back() == '/') st.root.pop_back();
  }
  return st.root;
}

// The profile in force, read on first use; a program stops when it cannot be used.
const Ini& ProfileLocked(MachineState& st) {
  RootLocked(st);
  LoadProfileLocked(st);
  if (st.profileError) StopForProfile(st);
  return st.profile;
}

}  // namespace

std::string BuiltinProfile(const std::string& name) { return ProfileText(name); }

void RequirePrivateFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("winplat: cannot create " + folder + ": " + std::strerror(errno));
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0)
    throw std::runtime_error("winplat: cannot examine " + folder + ": " + std::strerror(errno));
  const std::string remedy = "; remove it or set WINPLAT_ROOT";
  if (!S_ISDIR(st.st_mode)) throw std::runtime_error("winplat: " + folder + " is not a folder" + remedy);
  if (st.st_uid != geteuid())
    throw std::runtime_error("winplat: " + folder + " belongs to another user (uid " + std::to_string(st.st_uid) + ")" +
                             remedy);
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    throw std::runtime_error("winplat: " + folder + " can be written by other users (mode " + mode + ")" + remedy);
  }
}

void CreateMachine(const std::string& root, const std::string& profile) {
  const std::string text = ProfileText(profile);
  if (text.empty()) throw std::runtime_error("winplat: unknown profile " + profile);
  MakeFolders(root);
  UnderFolderLock(root, [&] {
    if (const std::string why = WhyNoMachineIsMade(root); !why.empty()) throw std::runtime_error("winplat: " + why);
    LayOutMachine(root, profile, text);
  });
}

const std::string& RootPath() {
  MachineState& st = State();
  Guard guard(st.lock);
  return RootLocked(st);
}

std::string RootFile(const std::string& relative) { return RootPath() + "/" + relative; }

std::string KnownRootPath(std::chrono::steady_clock::time_point by) {
  MachineState& st = State();
  std::unique_lock<std::recursive_timed_mutex> guard(st.lock, by);
  return guard.owns_lock() ? st.root : std::string();
}

std::string ProfileValue(const std::string& section, const std::string& key, const std::string& fallback) {
  MachineState& st = State();
  Guard guard(st.lock);
  const Ini& profile = ProfileLocked(st);
  if (!profile.Has(section, key)) return fallback;
  return profile.Get(section, key);
}

std::vector<std::string> ProfileKeys(const std::string& section) {
  MachineState& st = State();
  Guard guard(st.lock);
  return ProfileLocked(st).Keys(section);
}

DWORD CheckProfile(std::string* problem) {
  MachineState& st = State();
  Guard guard(st.lock);
  RootLocked(st);
  LoadProfileLocked(st);
  if (problem) *problem = st.profileProblem;
  return st.profileError;
}

unsigned ProfileGeneration() { return g_profileGeneration.load(std::memory_order_acquire); }

unsigned long ProfileNumber(const std::string& section, const std::string& key, unsigned long fallback) {
  std::string text = ProfileValue(section, key);
  if (text.empty()) return fallback;
  return std::strtoul(text.c_str(), nullptr, 0);
}

void SetProfileValue(const std::string& section, const std::string& key, const std::string& value) {
  MachineState& st = State();
  Guard guard(st.lock);
  struct Changed {
    ~Changed() { ProfileChanged(); }
  } changed_on_every_road;
  const Ini before = ProfileLocked(st);
  // The profile changed must read as it is written, or it is not written.
  Ini changed = before;
  changed.Set(section, key, value);
  const std::string text = changed.Format();
  Ini written;
  std::string problem = written.ParseStrictly(text);
  if (problem.empty()) problem = ProfileValuesProblem(written);
  if (problem.empty()) {
    st.profile = std::move(written);
    problem = IdentityProblem();
  }
  if (!problem.empty()) {
    st.profile = before;
    throw std::runtime_error("winplat: machine.ini cannot take [" + section + "] " + key + "=" + value + ": " +
                             problem);
  }
  try {
    WriteAtomically(st.root + "/machine.ini", text);
  } catch (...) {
    st.profile = before;
    throw;
  }
}

void UseRoot(const std::string& root) {
  // Taken as a root found in the environment is: made where none is yet, and no folder
  // of the user's taken for one.
  struct stat profile;
  if (!root.empty() && lstat((root + "/machine.ini").c_str(), &profile) != 0) MakeMissingMachine(root);
  FlushMachineFilesAtEnd();  // what this process holds goes to the machine it was made for
  {
    MachineState& st = State();
    Guard guard(st.lock);
    st.root = root;
  }
  ResetInProcessState();
}

void RegisterReset(const std::string& name, std::function<void()> reset) {
  MachineState& st = State();
  Guard guard(st.lock);
  for (auto& entry : st.resets) {
    if (entry.first == name) {
      entry.second = std::move(reset);
      return;
    }
  }
  st.resets.emplace_back(name, std::move(reset));
}

void ResetInProcessState() {
  std::vector<std::function<void()>> resets;
  {
    MachineState& st = State();
    Guard guard(st.lock);
    st.profileLoaded = false;  // read again, as a process that starts now reads it
    ProfileChanged();
    for (auto& entry : st.resets) resets.push_back(entry.second);
  }
  for (auto& reset : resets) reset();
}

std::string HostToWindowsPath(const std::string& hostPath) {
  std::string out = "Z:";
  for (char c : hostPath) out += (c == '/') ? '\\' : c;
  if (out == "Z:") out += '\\';
  return out;
}

DWORD& LastError() {
  static thread_local DWORD code = 0;
  return code;
}

bool IsMainThread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

}  // namespace winplat
