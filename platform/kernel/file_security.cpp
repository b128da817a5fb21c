// The security of files and folders: descriptors a Linux file cannot hold, kept in
// ROOT/meta/fs.db (see FormatFileSecurityStore), shared by the processes of the machine.
// The store is read again only when another process replaced it. A change takes effect
// in this process at once and waits in a list of pending changes; a flush applies the
// list to the file as it is then, in one read-modify-write under the machine's lock,
// written durably (file and folder on the disk) once for all of them. The calls that
// need durability flush (FlushFileSecurity); so do a change of machine root and the
// process's exit. The machine's lock is taken before the store's mutex on every road
// that may need it (a flush, a claim of room), never under it. The file keeps a reserve
// (WriteReservedFile): a change that grows it and waits takes room for its growth when
// it is made (ClaimReservedRoom), so that on a full disk the call that makes it fails,
// never a later flush; a change that does not grow it is written on a full disk. A
// damaged store is neither used nor written over: the calls that need it fail with 1015,
// and the transcript names the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "file_security_table.h"
#include "win/win.h"
#include "winplat/file_system.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/sealed_text.h"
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

// This process's copy of the store: the file as it was at `stamp`, with this process's
// pending changes applied.
struct Store {
  std::timed_mutex lock;  // taken after the machine's lock, never before it
  std::string file;       // empty until first use on a machine
  bool read = false;
  Stamp stamp;
  std::string header;  // the sealed header line of the file at `stamp`; "" for one without
  FileSecurityTable entries;
  std::vector<Change> pending;
  bool changed = false;  // whether the pending changes made `entries` differ from the file
  uint64_t claimed = 0;  // the growth of the file room was claimed for, for `pending`
  std::string problem;   // why the file at `stamp` is not used; "" when it is
};

using Guard = std::unique_lock<std::timed_mutex>;

// The store's mutex, waited for until `by` at the latest (owns nothing then).
Guard StoreGuard(Store& s, MachineFlushDeadline by = MachineFlushDeadline::max()) {
  Guard guard(s.lock, std::defer_lock);
  LockBy(guard, by);
  return guard;
}

DWORD Flush(Store& s, const MachineLock& machine, const Change* also);

// Writes the pending changes, the machine's lock taken first, waiting for the store's
// mutex until `by` at the latest (WAIT_TIMEOUT then, nothing written).
DWORD FlushBy(Store& s, MachineFlushDeadline by) {
  {
    const Guard guard = StoreGuard(s, by);
    if (!guard.owns_lock()) return WAIT_TIMEOUT;
    if (s.pending.empty()) return ERROR_SUCCESS;
  }
  const MachineLock machine;
  const Guard guard = StoreGuard(s, by);
  return guard.owns_lock() ? Flush(s, machine, nullptr) : WAIT_TIMEOUT;
}

Store& TheStore() {
  static Store* const store = [] {
    auto* s = new Store;
    RegisterMachineFlush("file-security-store", [s](MachineFlushDeadline by) { FlushBy(*s, by); });
    RegisterReset("file-security-store", [s] {
      // As the end of a process would: what is pending written, its room given back.
      bool holds = false;
      {
        const Guard guard = StoreGuard(*s);
        holds = !s->pending.empty() || s->claimed > 0;
      }
      std::optional<MachineLock> machine;
      if (holds) machine.emplace();
      const Guard guard = StoreGuard(*s);
      if (machine) {
        Flush(*s, *machine, nullptr);
        if (!s->file.empty()) ReleaseReservedRoom(s->file, s->claimed);
      }
      s->claimed = 0;
      s->file.clear();
      s->read = false;
      s->header.clear();
      s->entries.Clear();
      s->pending.clear();
      s->changed = false;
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

// Applies a change; whether the entries changed.
bool Apply(FileSecurityTable& entries, const Change& change) {
  switch (change.kind) {
    case Change::kPut:
      return entries.Put(change.key, change.security);
    case Change::kErase:
      return entries.Erase(change.key);
    case Change::kMove: {
      const KeySecurity* moved = entries.Find(change.from);
      if (moved == nullptr) return entries.Erase(change.key);
      const KeySecurity security = *moved;
      entries.Erase(change.from);
      return entries.Put(change.key, security);
    }
  }
  return false;
}

// What `change` makes the lines of the entries grow by (less than 0: shrink), and
// whether it changes them, without making it.
long long LineGrowth(const FileSecurityTable& entries, const Change& change, bool& changes) {
  const auto line = [](const std::u16string& key, const KeySecurity& security) {
    return static_cast<long long>(FileSecurityStoreLine({key, security}).size());
  };
  const long long replaced = static_cast<long long>(entries.LineSize(change.key));
  changes = change.kind == Change::kPut || replaced > 0;
  switch (change.kind) {
    case Change::kPut:
      return line(change.key, change.security) - replaced;
    case Change::kErase:
      return -replaced;
    case Change::kMove: {
      const KeySecurity* moved = entries.Find(change.from);
      if (moved == nullptr) return -replaced;
      changes = true;
      const long long from = static_cast<long long>(entries.LineSize(change.from));
      return line(change.key, *moved) - from - (SamePathText(change.from, change.key) ? 0 : replaced);
    }
  }
  return 0;
}

// The size of the file the next flush writes; the file's own when it writes none.
long long Projected(const Store& s) {
  if (!s.changed) return std::max<long long>(0, s.stamp.size);
  return static_cast<long long>(FileSecurityStoreSize(s.entries.BodySize()));
}

// Takes room for what `change` makes the file grow by, when it joins the pending
// changes; 0, or the code of the failure (112 on a full disk).
DWORD Claim(Store& s, const MachineLock& machine, const Change& change) {
  bool changes = false;
  const long long lines = LineGrowth(s.entries, change, changes);
  if (!changes) return ERROR_SUCCESS;
  const long long after = static_cast<long long>(FileSecurityStoreSize(s.entries.BodySize() + lines));
  const long long growth = after - Projected(s);
  if (growth <= 0) return ERROR_SUCCESS;
  if (machine.Error()) return machine.Code();
  std::string failed;
  if (!ClaimReservedRoom(s.file, static_cast<uint64_t>(growth), &failed))
    return failed.empty() ? FileErrorFromErrno(errno) : MachineFileFailure("take room in", failed, errno);
  s.claimed += static_cast<uint64_t>(growth);
  return ERROR_SUCCESS;
}

// The entries of the file read, with the pending changes on them.
void TakeFile(Store& s, FileSecurityTable file) {
  s.entries = std::move(file);
  s.changed = false;
  for (const Change& change : s.pending) s.changed = Apply(s.entries, change) || s.changed;
}

// Brings the copy up to date with the file; 0, 1015 for a damaged file, or the host's
// code when it cannot be read. A file is read again only when it was replaced: when
// its stamp changed or, `writing` under the machine's lock, its sealed header too.
DWORD Refresh(Store& s, bool writing) {
  if (s.file.empty()) s.file = RootFile("meta/fs.db");
  const DWORD current = s.problem.empty() ? ERROR_SUCCESS : ERROR_REGISTRY_CORRUPT;
  struct stat st;
  if (!writing && s.read) {
    if (stat(s.file.c_str(), &st) == 0 ? StampOf(st) == s.stamp
                                       : errno == ENOENT && s.stamp == Stamp() && s.problem.empty())
      return current;  // as it was, or missing still
  }
  int fd = -1;
  if (const int error = OpenMachineFile(s.file, fd)) {
    if (error != ENOENT) return MachineFileFailure("read", s.file, error);
    if (s.read && s.stamp == Stamp() && s.problem.empty()) return ERROR_SUCCESS;  // missing still
    s.read = true;
    s.stamp = Stamp();
    s.header.clear();
    s.problem.clear();
    TakeFile(s, FileSecurityTable());
    return ERROR_SUCCESS;
  }
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    return FileErrorFromErrno(error);
  }
  const Stamp stamp = StampOf(st);
  if (s.read && stamp == s.stamp && (!s.problem.empty() || FileBeginsWith(fd, s.header))) {
    close(fd);
    return current;
  }
  std::string text;
  const int readError = ReadToEnd(fd, text);
  close(fd);
  if (readError) return MachineFileFailure("read", s.file, readError);
  std::string problem;
  std::vector<FileSecurityEntry> entries;
  s.read = true;
  s.stamp = stamp;
  s.header = FileSecurityStoreHeader(text);
  // The lines parsed are the lines the entries format to.
  const size_t bodySize = text.size() - s.header.size();
  if (!ParseFileSecurityStore(text, entries, problem)) {
    s.header.clear();
    s.entries.Clear();
    s.changed = false;
    s.problem = problem;
    Transcript().Append("Files", "damaged file security store " + s.file + " not used: " + problem);
    return ERROR_REGISTRY_CORRUPT;
  }
  s.problem.clear();
  TakeFile(s, FileSecurityTable(std::move(entries), bodySize));
  return ERROR_SUCCESS;
}

// Writes the pending changes, and `also` with them, to the file as it is now: one
// read-modify-write under the machine's lock. On success every change is on the disk;
// on failure `also` is dropped and the pending changes wait for the next flush. On a
// full disk, `also` fails when it grows the file (the pending changes took their room).
DWORD Flush(Store& s, const MachineLock& machine, const Change* also) {
  if (s.pending.empty() && also == nullptr) return ERROR_SUCCESS;
  if (machine.Error()) return machine.Code();  // the pending changes wait
  if (DWORD code = Refresh(s, true)) return code;
  bool changed = s.changed;
  if (also) changed = Apply(s.entries, *also) || changed;
  if (!changed && s.claimed > 0) {
    ReleaseReservedRoom(s.file, s.claimed);  // changes that undid each other
    s.claimed = 0;
  }
  if (changed) {
    mkdir(RootFile("meta").c_str(), 0755);
    const std::string text = s.entries.Text();
    std::string failed;
    if (!WriteReservedFile(s.file, text, 0600, true, s.claimed, &failed)) {
      const int error = errno;
      s.read = false;  // read the file again next time, without `also`
      s.header.clear();
      Refresh(s, true);
      return MachineFileFailure("write", failed, error);
    }
    struct stat st;
    if (stat(s.file.c_str(), &st) == 0) {
      s.stamp = StampOf(st);
      s.header = FileSecurityStoreHeader(text);
    } else {
      s.read = false;
    }
  }
  s.pending.clear();
  s.changed = false;
  s.claimed = 0;
  return ERROR_SUCCESS;
}

enum class When {
  kNow,    // written now, with what is pending; a failure leaves it unmade
  kLater,  // pending until the next flush, its room taken now; a failure leaves it unmade
  // What a deed done on the disk (a deletion, a rename) makes so: kept whatever the
  // store's write does, pending (kDone) or written now too (kDoneNow), or at the next
  // flush when it cannot be; its growth, if any, was claimed before the deed.
  kDone,
  kDoneNow,
};

// A change of the entries; 0 or the code of the failure.
DWORD Make(const Change& change, When when) {
  Store& s = TheStore();
  // A change written now, or one that takes room, needs the machine's lock first.
  std::optional<MachineLock> machine;
  if (when != When::kDone) machine.emplace();
  const Guard guard = StoreGuard(s);
  if (when == When::kNow) return Flush(s, *machine, &change);
  if (DWORD code = Refresh(s, false)) return code;
  if (when == When::kLater) {
    if (DWORD code = Claim(s, *machine, change)) return code;
  }
  s.changed = Apply(s.entries, change) || s.changed;
  s.pending.push_back(change);
  return when == When::kDoneNow ? Flush(s, *machine, nullptr) : ERROR_SUCCESS;
}

// The key of a path spelled as WindowsPathOfHost spells a host path: without a
// trailing backslash past the root.
std::u16string KeyOfMapped(std::u16string path) {
  while (path.size() > 3 && path.back() == u'\\') path.pop_back();
  return path;
}

// The long, full spelling of any path, without a trailing backslash past the root.
std::u16string KeyOf(const std::u16string& path) {
  HostPath host = MapToHost(path);
  return KeyOfMapped(host.error ? FullWindowsPath(path) : WindowsPathOfHost(host.path));
}

bool KeepsAccessLists(const std::u16string& path) {
  auto volume = VolumeOfPath(path);
  return volume && (volume->flags & FS_PERSISTENT_ACLS);
}

}  // namespace

DWORD CheckFileSecurityStore() {
  Store& s = TheStore();
  const Guard guard = StoreGuard(s);
  return Refresh(s, false);
}

DWORD StoredFileSecurity(const std::u16string& path, std::optional<KeySecurity>& out) {
  out.reset();
  const std::u16string key = KeyOf(path);
  Store& s = TheStore();
  const Guard guard = StoreGuard(s);
  if (DWORD code = Refresh(s, false)) return code;
  if (const KeySecurity* security = s.entries.Find(key)) out = *security;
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
  return Make({Change::kPut, KeyOf(path), u"", security}, When::kNow);
}

DWORD ForgetFileSecurity(const std::u16string& path) {
  return Make({Change::kErase, KeyOfMapped(path), u"", {}}, When::kDoneNow);
}

DWORD ClaimFileSecurityMove(const std::u16string& from, const std::u16string& to) {
  Store& s = TheStore();
  const MachineLock machine;
  const Guard guard = StoreGuard(s);
  if (DWORD code = Refresh(s, false)) return code;
  return Claim(s, machine, {Change::kMove, KeyOfMapped(to), KeyOfMapped(from), {}});
}

DWORD MoveFileSecurity(const std::u16string& from, const std::u16string& to, bool now) {
  return Make({Change::kMove, KeyOfMapped(to), KeyOfMapped(from), {}}, now ? When::kDoneNow : When::kDone);
}

DWORD RecordNewFileSecurity(const std::u16string& path, const SECURITY_ATTRIBUTES* attributes, bool folder) {
  std::optional<KeySecurity> given;
  if (attributes && !SecurityOfDescriptor(attributes->lpSecurityDescriptor, given)) return ERROR_INVALID_SECURITY_DESCR;
  // A new folder is on the disk at once, with its security; a new file's security
  // waits for the file's flush or close.
  const bool now = folder;
  const When when = now ? When::kNow : When::kLater;
  if (!KeepsAccessLists(path)) return now ? FlushFileSecurity() : ERROR_SUCCESS;
  const std::u16string key = KeyOfMapped(path);
  if (given) return Make({Change::kPut, key, u"", *given}, when);
  const size_t slash = key.rfind(u'\\');
  std::optional<KeySecurity> parent;
  if (slash != std::u16string::npos && slash + 1 < key.size()) {
    // The key is long and full already: its folder's is the part before the name.
    const std::u16string parentKey = key.substr(0, slash == 2 ? 3 : slash);
    Store& s = TheStore();
    const Guard guard = StoreGuard(s);
    if (DWORD code = Refresh(s, false)) return code;
    if (const KeySecurity* security = s.entries.Find(parentKey)) parent = *security;
  }
  // Most folders have no entry of their own: then there is nothing to record.
  if (!parent) return now ? FlushFileSecurity() : ERROR_SUCCESS;
  return Make({Change::kPut, key, u"", InheritedFileSecurity(*parent, folder)}, when);
}

DWORD FlushFileSecurity() { return FlushBy(TheStore(), MachineFlushDeadline::max()); }

DWORD CheckFileSecurityStoreFor(const std::u16string& path) {
  return KeepsAccessLists(path) ? CheckFileSecurityStore() : ERROR_SUCCESS;
}

}  // namespace winplat
