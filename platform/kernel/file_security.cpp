// The security of files and folders: descriptors a Linux file cannot hold, kept in
// ROOT/meta/fs.db (see FormatFileSecurityStore), shared by the processes of the machine.
// The store is read again only when another process replaced it. A change takes effect
// in this process at once and waits in a list of pending changes; a flush applies the
// list to the file as it is then, in one read-modify-write under the machine's lock,
// written durably (file and folder on the disk) once for all of them. The calls that
// need durability flush (FlushFileSecurity); so do a change of machine root and the
// process's exit. A damaged store is neither used nor written over: the calls that need
// it fail with 1015, and the transcript names the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "file_security_table.h"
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

// This process's copy of the store: the file as it was at `stamp`, with this process's
// pending changes applied.
struct Store {
  std::mutex lock;
  std::string file;  // empty until first use on a machine
  bool read = false;
  Stamp stamp;
  std::string header;  // the sealed header line of the file at `stamp`; "" for one without
  FileSecurityTable entries;
  std::vector<Change> pending;
  bool changed = false;  // whether the pending changes made `entries` differ from the file
  std::string problem;   // why the file at `stamp` is not used; "" when it is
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

// The entries of the file read, with the pending changes on them.
void TakeFile(Store& s, FileSecurityTable file) {
  s.entries = std::move(file);
  s.changed = false;
  for (const Change& change : s.pending) s.changed = Apply(s.entries, change) || s.changed;
}

// Whether the open file still begins with the sealed header read from it before: with
// an unchanged stamp, the file this process read and, when it wrote it, wrote.
bool SameHeader(int fd, const std::string& header) {
  if (header.empty()) return false;
  std::string first(header.size(), '\0');
  ssize_t n;
  while ((n = pread(fd, first.data(), first.size(), 0)) < 0 && errno == EINTR) {
  }
  return n == static_cast<ssize_t>(header.size()) && first == header;
}

// Brings the copy up to date with the file; 0, 1015 for a damaged file, or the host's
// code when it cannot be read. A file is read again only when it was replaced: when
// its stamp changed or, `writing` under the machine's lock, its sealed header too.
DWORD Refresh(Store& s, bool writing) {
  if (s.file.empty()) s.file = RootFile("meta/fs.db");
  const DWORD current = s.problem.empty() ? ERROR_SUCCESS : ERROR_REGISTRY_CORRUPT;
  struct stat st;
  if (!writing && s.read && stat(s.file.c_str(), &st) == 0 && StampOf(st) == s.stamp) return current;
  int fd = open(s.file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) return FileErrorFromErrno(errno);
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
  if (s.read && stamp == s.stamp && (!s.problem.empty() || SameHeader(fd, s.header))) {
    close(fd);
    return current;
  }
  std::string text;
  const int readError = ReadToEnd(fd, text);
  close(fd);
  if (readError) return FileErrorFromErrno(readError);
  std::string problem;
  std::vector<FileSecurityEntry> entries;
  s.read = true;
  s.stamp = stamp;
  s.header = FileSecurityStoreHeader(text);
  if (!ParseFileSecurityStore(text, entries, problem)) {
    s.header.clear();
    s.entries.Clear();
    s.changed = false;
    s.problem = problem;
    Transcript().Append("Files", "damaged file security store " + s.file + " not used: " + problem);
    return ERROR_REGISTRY_CORRUPT;
  }
  s.problem.clear();
  TakeFile(s, FileSecurityTable(std::move(entries)));
  return ERROR_SUCCESS;
}

// Writes the pending changes, and `also` with them, to the file as it is now: one
// read-modify-write under the machine's lock. On success every change is on the disk;
// on failure `also` is dropped and the pending changes wait for the next flush.
DWORD Flush(Store& s, const Change* also) {
  if (s.pending.empty() && also == nullptr) return ERROR_SUCCESS;
  MachineLock machine;
  if (DWORD code = Refresh(s, true)) return code;
  bool changed = s.changed;
  if (also) changed = Apply(s.entries, *also) || changed;
  if (changed) {
    mkdir(RootFile("meta").c_str(), 0755);
    const std::string text = s.entries.Text();
    if (!WriteFileWhole(s.file, text, 0600, true)) {
      const int error = errno;
      s.read = false;  // read the file again next time, without `also`
      s.header.clear();
      Refresh(s, true);
      return FileErrorFromErrno(error);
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
  return ERROR_SUCCESS;
}

// A change written now, with what is pending (`now`), or kept pending until the next
// flush; 0 or the code of the failure (the change is then not made).
DWORD Make(const Change& change, bool now) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  if (now) return Flush(s, &change);
  if (DWORD code = Refresh(s, false)) return code;
  s.changed = Apply(s.entries, change) || s.changed;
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
    if (const KeySecurity* security = s.entries.Find(parentKey)) parent = *security;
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
