// The security of files and folders: descriptors a Linux file cannot hold, kept in
// ROOT/meta/fs.db (see FormatFileSecurityStore), shared by the processes of the machine.
// The store is read again only when another process replaced it. A change takes effect
// in this process at once and waits in a list of pending changes; a flush applies the
// list to the file as it is then, in one read-modify-write under the machine's lock,
// written durably (file and folder on the disk). The calls that need durability flush
// (FlushFileSecurity); so do a change of machine root and the process's exit. A damaged
// store is neither used nor written over: the calls that need it fail with 1015, and the
// transcript names the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "win/win.h"
#include "winplat/file_system.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/transcript.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

constexpr DWORD kFileAllAccess = 0x001F01FF;
constexpr DWORD kFileReadExecute = 0x001200A9;

// What a volume's root has: the machine's administrators and SYSTEM full, users read
// and execute, all inherited below.
KeySecurity DefaultSecurity() {
  const BYTE inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  KeySecurity security;
  security.control = SE_DACL_PRESENT;
  security.dacl = {{ACCESS_ALLOWED_ACE_TYPE, inherit, kFileAllAccess, SidFromText("S-1-5-32-544")},
                   {ACCESS_ALLOWED_ACE_TYPE, inherit, kFileAllAccess, SidFromText("S-1-5-18")},
                   {ACCESS_ALLOWED_ACE_TYPE, inherit, kFileReadExecute, SidFromText("S-1-5-32-545")}};
  return security;
}

struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  long long mtime = 0;
  long long ctime = 0;
  bool operator==(const Stamp&) const = default;
};

// A change of the entries: the entry of `key` set to `security`, or removed; a move
// gives `key` the entry of `from` (or none, when `from` has none).
struct Change {
  enum Kind { kPut, kErase, kMove } kind = kPut;
  std::u16string key;
  std::u16string from;
  KeySecurity security;
};

// This process's copy of the store: the file as it was at `stamp`, and the entries as
// this process sees them, with its pending changes applied.
struct Store {
  std::mutex lock;
  std::string file;  // empty until first use on a machine
  bool read = false;
  Stamp stamp;
  std::vector<FileSecurityEntry> onDisk;
  std::vector<FileSecurityEntry> entries;
  std::vector<Change> pending;
  std::string problem;  // why the file at `stamp` is not used; "" when it is
};

DWORD Flush(Store& s, const Change* also);

Store& TheStore() {
  static Store* const store = [] {
    auto* s = new Store;
    RegisterMachineFlush("file-security-store", [s] {
      std::lock_guard<std::mutex> guard(s->lock);
      Flush(*s, nullptr);
    });
    RegisterReset("file-security-store", [s] {
      std::lock_guard<std::mutex> guard(s->lock);
      Flush(*s, nullptr);  // as the end of a process would
      s->file.clear();
      s->read = false;
      s->onDisk.clear();
      s->entries.clear();
      s->pending.clear();
      s->problem.clear();
    });
    return s;
  }();
  return *store;
}

Stamp StampOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
          st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
}

std::vector<FileSecurityEntry>::iterator Find(std::vector<FileSecurityEntry>& entries, const std::u16string& key) {
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (SamePathText(it->path, key)) return it;
  return entries.end();
}

// Sets the entry of `key` (replacing any); true.
bool Put(std::vector<FileSecurityEntry>& entries, const std::u16string& key, const KeySecurity& security) {
  auto it = Find(entries, key);
  if (it != entries.end()) entries.erase(it);
  entries.push_back({key, security});
  return true;
}

// Removes the entry of `key`; whether there was one.
bool Erase(std::vector<FileSecurityEntry>& entries, const std::u16string& key) {
  auto it = Find(entries, key);
  if (it == entries.end()) return false;
  entries.erase(it);
  return true;
}

// Applies a change; whether the entries changed.
bool Apply(std::vector<FileSecurityEntry>& entries, const Change& change) {
  switch (change.kind) {
    case Change::kPut:
      return Put(entries, change.key, change.security);
    case Change::kErase:
      return Erase(entries, change.key);
    case Change::kMove: {
      auto it = Find(entries, change.from);
      if (it == entries.end()) return Erase(entries, change.key);
      const KeySecurity security = it->security;
      entries.erase(it);
      return Put(entries, change.key, security);
    }
  }
  return false;
}

// The entries of the file with the pending changes on them; whether any changed them.
bool WithPending(const Store& s, std::vector<FileSecurityEntry>& entries) {
  entries = s.onDisk;
  bool changed = false;
  for (const Change& change : s.pending) changed = Apply(entries, change) || changed;
  return changed;
}

// Brings the copy up to date with the file (read again when `again` or when it was
// replaced); 0, 1015 for a damaged file, or the host's code when it cannot be read.
DWORD Refresh(Store& s, bool again) {
  if (s.file.empty()) s.file = RootFile("meta/fs.db");
  struct stat st;
  if (!again && s.read && stat(s.file.c_str(), &st) == 0 && StampOf(st) == s.stamp)
    return s.problem.empty() ? ERROR_SUCCESS : ERROR_REGISTRY_CORRUPT;
  int fd = open(s.file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) return FileErrorFromErrno(errno);
    s.read = true;
    s.stamp = Stamp();
    s.onDisk.clear();
    s.problem.clear();
    WithPending(s, s.entries);
    return ERROR_SUCCESS;
  }
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    return FileErrorFromErrno(error);
  }
  const Stamp stamp = StampOf(st);
  std::string text;
  const int readError = ReadToEnd(fd, text);
  close(fd);
  if (readError) return FileErrorFromErrno(readError);
  std::string problem;
  std::vector<FileSecurityEntry> entries;
  const bool wasDamaged = s.read && !s.problem.empty() && stamp == s.stamp;
  s.read = true;
  s.stamp = stamp;
  if (!ParseFileSecurityStore(text, entries, problem)) {
    s.onDisk.clear();
    s.entries.clear();
    s.problem = problem;
    if (!wasDamaged) Transcript().Append("Files", "damaged file security store " + s.file + " not used: " + problem);
    return ERROR_REGISTRY_CORRUPT;
  }
  s.onDisk = std::move(entries);
  s.problem.clear();
  WithPending(s, s.entries);
  return ERROR_SUCCESS;
}

// Writes the pending changes, and `also` with them, to the file as it is now: one
// read-modify-write under the machine's lock. On success every change is on the disk;
// on failure `also` is dropped and the pending changes wait for the next flush.
DWORD Flush(Store& s, const Change* also) {
  if (s.pending.empty() && also == nullptr) return ERROR_SUCCESS;
  MachineLock machine;
  if (DWORD code = Refresh(s, true)) return code;
  std::vector<FileSecurityEntry> entries;
  bool changed = WithPending(s, entries);
  if (also) changed = Apply(entries, *also) || changed;
  if (changed) {
    mkdir(RootFile("meta").c_str(), 0755);
    if (!WriteFileWhole(s.file, FormatFileSecurityStore(entries), 0600, true)) {
      const int error = errno;
      s.read = false;  // read the file again next time
      return FileErrorFromErrno(error);
    }
    struct stat st;
    if (stat(s.file.c_str(), &st) == 0)
      s.stamp = StampOf(st);
    else
      s.read = false;
  }
  s.onDisk = entries;
  s.entries = std::move(entries);
  s.pending.clear();
  return ERROR_SUCCESS;
}

// A change written now, with what is pending (`now`), or kept pending until the next
// flush; 0 or the code of the failure (the change is then not made).
DWORD Make(const Change& change, bool now) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  if (now) return Flush(s, &change);
  if (DWORD code = Refresh(s, false)) return code;
  Apply(s.entries, change);
  s.pending.push_back(change);
  return ERROR_SUCCESS;
}

// The long, full spelling of a path, without a trailing backslash past the root.
std::u16string KeyOf(const std::u16string& path) {
  HostPath host = MapToHost(path);
  std::u16string key = host.error ? FullWindowsPath(path) : WindowsPathOfHost(host.path);
  while (key.size() > 3 && key.back() == u'\\') key.pop_back();
  return key;
}

bool KeepsAccessLists(const std::u16string& path) {
  auto volume = VolumeOfPath(path);
  return volume && (volume->flags & FS_PERSISTENT_ACLS);
}

}  // namespace

DWORD CheckFileSecurityStore() {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  return Refresh(s, false);
}

DWORD StoredFileSecurity(const std::u16string& path, std::optional<KeySecurity>& out) {
  out.reset();
  const std::u16string key = KeyOf(path);
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  if (DWORD code = Refresh(s, false)) return code;
  auto it = Find(s.entries, key);
  if (it != s.entries.end()) out = it->security;
  return ERROR_SUCCESS;
}

std::optional<KeySecurity> StoredFileSecurity(const std::u16string& path) {
  std::optional<KeySecurity> security;
  StoredFileSecurity(path, security);
  return security;
}

DWORD FileSecurity(const std::u16string& path, KeySecurity& out) {
  std::optional<KeySecurity> stored;
  if (DWORD code = StoredFileSecurity(path, stored)) return code;
  out = stored ? *stored : DefaultSecurity();
  return ERROR_SUCCESS;
}

DWORD StoreFileSecurity(const std::u16string& path, const KeySecurity& security) {
  return Make({Change::kPut, KeyOf(path), u"", security}, true);
}

DWORD ForgetFileSecurity(const std::u16string& path) { return Make({Change::kErase, KeyOf(path), u"", {}}, true); }

DWORD MoveFileSecurity(const std::u16string& from, const std::u16string& to, bool now) {
  return Make({Change::kMove, KeyOf(to), KeyOf(from), {}}, now);
}

DWORD RecordNewFileSecurity(const std::u16string& path, const SECURITY_ATTRIBUTES* attributes, bool folder) {
  std::optional<KeySecurity> given;
  if (attributes && !SecurityOfDescriptor(attributes->lpSecurityDescriptor, given)) return ERROR_INVALID_SECURITY_DESCR;
  // A new folder is on the disk at once, with its security; a new file's security
  // waits for the file's flush or close.
  const bool now = folder;
  if (!KeepsAccessLists(path)) return now ? FlushFileSecurity() : ERROR_SUCCESS;
  const std::u16string key = KeyOf(path);
  if (given) return Make({Change::kPut, key, u"", *given}, now);
  const size_t slash = key.rfind(u'\\');
  std::optional<KeySecurity> parent;
  if (slash != std::u16string::npos && slash + 1 < key.size()) {
    // The key is long and full already: its folder's is the part before the name.
    const std::u16string parentKey = key.substr(0, slash == 2 ? 3 : slash);
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    if (DWORD code = Refresh(s, false)) return code;
    auto it = Find(s.entries, parentKey);
    if (it != s.entries.end()) parent = it->security;
  }
  // Most folders have no entry of their own: then there is nothing to record.
  if (!parent) return now ? FlushFileSecurity() : ERROR_SUCCESS;
  return Make({Change::kPut, key, u"", InheritedFileSecurity(*parent, folder)}, now);
}

DWORD FlushFileSecurity() {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  return Flush(s, nullptr);
}

DWORD CheckFileSecurityStoreFor(const std::u16string& path) {
  return KeepsAccessLists(path) ? CheckFileSecurityStore() : ERROR_SUCCESS;
}

}  // namespace winplat
