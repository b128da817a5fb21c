// The host drive: the letter the host's files show under, whether a drive maps them
// (the profile's "[drives] host=", or WINPLAT_HOST_DRIVE=none for one run), and the
// notice for a folder that lies on no drive.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "winplat/ini.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

const char* const kHostDriveVariable = "WINPLAT_HOST_DRIVE";
constexpr unsigned kBadEnvironment = 10;  // Windows: the environment is incorrect
constexpr size_t kMostNotices = 16;

// True when the environment turns the host drive off for this program and those it
// starts; a value other than "none" stops the program, as a damaged profile does.
bool HostDriveOffByEnvironment() {
  const char* value = std::getenv(kHostDriveVariable);
  if (value == nullptr || *value == '\0') return false;
  if (EqualNoCase(value, "none")) return true;
  std::fprintf(stderr,
               "winplat: %s=%s is not understood: only none (no drive maps the host's files) is; unset it (error %u)\n",
               kHostDriveVariable, value, kBadEnvironment);
  std::fflush(nullptr);
  _exit(static_cast<int>(kBadEnvironment));
}

struct HostDrive {
  char16_t letter = u'Z';
  bool mapped = true;
};

// Read again only when the profile may have changed: every path asks.
HostDrive TheHostDrive() {
  static std::atomic<unsigned long long> cached{0};  // generation << 32 | mapped << 16 | letter
  const unsigned long long had = cached.load(std::memory_order_acquire);
  const unsigned generation = ProfileGeneration();
  if ((had >> 32) == generation) return {static_cast<char16_t>(had & 0xFFFF), ((had >> 16) & 1) != 0};
  const std::string drive = ProfileValue("drives", "host", "Z");
  const bool none = EqualNoCase(drive, "none");
  HostDrive host;
  host.mapped = !none && !HostDriveOffByEnvironment();
  if (!drive.empty() && !none) host.letter = FoldPathUnit(static_cast<char16_t>(drive[0]));
  cached.store(static_cast<unsigned long long>(generation) << 32 | (host.mapped ? 1u << 16 : 0u) | host.letter,
               std::memory_order_release);
  return host;
}

// The line of machine.ini that turns the host drive off: its number (from 1) and text,
// or 0 when none does.
size_t HostLineOfProfile(const std::string& text, std::string& line) {
  std::string section;
  size_t number = 0;
  for (size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string stripped = text.substr(start, end - start);
    start = end + 1;
    ++number;
    const size_t first = stripped.find_first_not_of(" \t\r");
    stripped = first == std::string::npos ? "" : stripped.substr(first, stripped.find_last_not_of(" \t\r") + 1 - first);
    if (stripped.size() > 1 && stripped.front() == '[' && stripped.back() == ']') {
      section = stripped.substr(1, stripped.size() - 2);
      continue;
    }
    const size_t equals = stripped.find('=');
    if (!EqualNoCase(section, "drives") || equals == std::string::npos || stripped[0] == ';' || stripped[0] == '#')
      continue;
    std::string key = stripped.substr(0, equals);
    key.erase(key.find_last_not_of(" \t") + 1);
    if (EqualNoCase(key, "host")) {
      line = stripped;
      return number;
    }
  }
  return 0;
}

// What keeps the host's files off every drive, and what gives them one again.
std::string WhyNoDriveMapsTheHost() {
  if (HostDriveOffByEnvironment())
    return std::string(kHostDriveVariable) +
           "=none in the environment maps no drive to the host's files, for this program and those it starts";
  const std::string file = RootFile("machine.ini");
  std::string text, line;
  const size_t number = ReadFileWhole(file, text) == 0 ? HostLineOfProfile(text, line) : 0;
  const std::string where =
      number ? "line " + std::to_string(number) + " of " + file + " (\"" + line + "\" under [drives])"
             : "[drives] host=none in " + file;
  return where + " maps no drive to the host's files; host=Z there gives them drive Z:";
}

}  // namespace

char16_t HostDriveLetter() { return TheHostDrive().letter; }

bool HostDriveMapped() { return TheHostDrive().mapped; }

void NoteFolderOnNoDrive(const std::u16string& windowsPath, const std::u16string& full) {
  // Never destroyed: product statics call the layer after main returns.
  struct Told {
    std::mutex lock;
    std::set<std::u16string> folders;
    bool registered = false;
  };
  static Told* const told = new Told;
  // A path made from the working folder, or in it, names that folder; another its own.
  std::u16string given = windowsPath;
  for (char16_t& c : given)
    if (c == u'/') c = u'\\';
  const bool absolute =
      given.compare(0, 2, u"\\\\") == 0 || (given.size() > 2 && given[1] == u':' && given[2] == u'\\');
  std::u16string folder = full.substr(0, std::max<size_t>(full.rfind(u'\\'), 3));
  char cwd[4096];
  const std::u16string working = getcwd(cwd, sizeof cwd) ? WindowsPathOfHost(cwd) : u"";
  if (!absolute && !working.empty() && working[0] == HostDriveLetter()) folder = working;
  std::string subject;
  if (!working.empty() && SamePathText(folder, working)) {
    subject = std::string("the working folder ") + cwd;
  } else {
    std::string host = WideToHost(folder.substr(2));
    for (char& c : host)
      if (c == '\\') c = '/';
    subject = WideToHost(folder) + " (the host's " + host + ")";
  }
  const std::u16string key = FoldedPathText(folder);
  {
    std::lock_guard<std::mutex> guard(told->lock);
    if (!told->registered) {
      told->registered = true;
      RegisterReset("host-drive-notices", [] {
        std::lock_guard<std::mutex> again(told->lock);
        told->folders.clear();
      });
    }
    if (told->folders.size() >= kMostNotices || !told->folders.insert(key).second) return;
  }
  std::fprintf(stderr, "winplat: %s lies on no drive of this machine: %s\n", subject.c_str(),
               WhyNoDriveMapsTheHost().c_str());
  std::fflush(stderr);
}

}  // namespace winplat
