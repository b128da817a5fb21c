// The machine's table of what its processes hold of files: one line per entry,
// "<pid> <start> <number> <device> <inode> <r|w|x|-...> <share>", where start is the
// host process's start time (so that a later process given the same pid owns none of
// them) and x marks a running image.
#include "machine_shares.h"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "win/win.h"
#include "winplat/machine.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

struct Entry {
  long long pid = 0;
  unsigned long long start = 0;
  uint64_t number = 0;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  std::string access;  // "r", "w", "rw", "x" or "-"
  DWORD share = 0;
};

// The start time of a running host process (clock ticks after boot); nullopt when it
// has ended (an unreaped one too) or cannot be read.
std::optional<unsigned long long> StartOf(long long pid) {
  std::string text;
  if (pid <= 0 || ReadFileWhole("/proc/" + std::to_string(pid) + "/stat", text) != 0) return std::nullopt;
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  std::string state, field;
  fields >> state;
  if (state == "Z" || state == "X" || state == "x") return std::nullopt;
  for (int i = 4; i <= 22 && fields >> field; ++i)  // the start time is the 22nd field
    if (i == 22) return std::strtoull(field.c_str(), nullptr, 10);
  return std::nullopt;
}

std::string TablePath() { return RootFile("meta/shares"); }

// The entries of processes that still run; `dropped` tells whether any others were.
std::vector<Entry> ReadTable(bool& dropped) {
  dropped = false;
  std::string text;
  std::vector<Entry> entries;
  if (ReadFileWhole(TablePath(), text) != 0) return entries;
  std::map<long long, std::optional<unsigned long long>> starts;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    Entry e;
    if (!(fields >> e.pid >> e.start >> e.number >> e.device >> e.inode >> e.access >> e.share)) {
      dropped = true;  // a line cut short by a writer that was killed goes
      continue;
    }
    auto known = starts.find(e.pid);
    if (known == starts.end()) known = starts.emplace(e.pid, StartOf(e.pid)).first;
    if (known->second != e.start) {
      dropped = true;
      continue;
    }
    entries.push_back(e);
  }
  return entries;
}

void WriteTable(const std::vector<Entry>& entries) {
  std::string text;
  for (const Entry& e : entries)
    text += std::to_string(e.pid) + " " + std::to_string(e.start) + " " + std::to_string(e.number) + " " +
            std::to_string(e.device) + " " + std::to_string(e.inode) + " " + e.access + " " + std::to_string(e.share) +
            "\n";
  WriteFileWhole(TablePath(), text, 0600);
}

bool IsFile(const Entry& e, const struct stat& file) {
  return e.device == static_cast<unsigned long long>(file.st_dev) &&
         e.inode == static_cast<unsigned long long>(file.st_ino);
}

// This process, as the table names it.
struct Self {
  long long pid = 0;
  unsigned long long start = 0;
};

uint64_t g_lastNumber = 0;  // guarded by the machine's lock, as is:
std::optional<Self> g_self;

std::optional<Self> SelfNow() {
  const long long pid = getpid();
  if (!g_self || g_self->pid != pid) {
    auto start = StartOf(pid);
    if (!start) return std::nullopt;
    g_self = Self{pid, *start};
  }
  return g_self;
}

uint64_t Record(const struct stat& file, long long pid, unsigned long long start, const std::string& access,
                DWORD share) {
  bool dropped = false;
  std::vector<Entry> entries = ReadTable(dropped);
  Entry e;
  e.pid = pid;
  e.start = start;
  e.number = ++g_lastNumber;
  e.device = file.st_dev;
  e.inode = file.st_ino;
  e.access = access;
  e.share = share;
  entries.push_back(e);
  WriteTable(entries);
  return e.number;
}

}  // namespace

bool OpensShare(const HeldOpen& held, bool read, bool write, DWORD share) {
  return !((read && !(held.share & FILE_SHARE_READ)) || (write && !(held.share & FILE_SHARE_WRITE)) ||
           (held.read && !(share & FILE_SHARE_READ)) || (held.write && !(share & FILE_SHARE_WRITE)));
}

HeldByOthers OthersHold(const struct stat& file) {
  HeldByOthers held;
  bool dropped = false;
  const std::vector<Entry> entries = ReadTable(dropped);
  const std::optional<Self> self = SelfNow();
  for (const Entry& e : entries) {
    if (!IsFile(e, file)) continue;
    if (e.access == "x") {
      held.image = true;
    } else if (!self || e.pid != self->pid || e.start != self->start) {
      held.opens.push_back({e.access.find('r') != std::string::npos, e.access.find('w') != std::string::npos, e.share});
    }
  }
  if (dropped) WriteTable(entries);
  return held;
}

uint64_t RecordOpen(const struct stat& file, const HeldOpen& open) {
  const std::optional<Self> self = SelfNow();
  if (!self) return 0;
  const std::string access = open.read && open.write ? "rw" : open.read ? "r" : open.write ? "w" : "-";
  return Record(file, self->pid, self->start, access, open.share);
}

void DropOpen(uint64_t number) {
  const std::optional<Self> self = SelfNow();
  if (number == 0 || !self) return;
  bool dropped = false;
  std::vector<Entry> entries = ReadTable(dropped);
  const size_t before = entries.size();
  std::erase_if(entries, [&](const Entry& e) {
    return e.pid == self->pid && e.start == self->start && e.number == number && e.access != "x";
  });
  if (dropped || entries.size() != before) WriteTable(entries);
}

void RecordImage(const struct stat& file, pid_t pid) {
  if (auto start = StartOf(pid)) Record(file, pid, *start, "x", 0);
}

}  // namespace winplat
