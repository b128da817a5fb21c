// The hive store: one text file per hive, re-read only when another process replaced it
// (its stamp and, before a change, its sealed header tell), changed under the machine's
// lock by writing a temporary file and renaming it over; a reserve beside each hive lets
// a change that does not grow it succeed on a full disk. A hive file that is damaged (see
// ParseHiveFile) is neither used nor written over: every call on it throws HiveError
// 1015, and the transcript names the file once. A file that cannot be opened or read (a
// folder or a pipe in its place too: see OpenMachineFile) throws the host's cause (5 for
// access denied), the transcript naming the file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "hive_text.h"
#include "win/win.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/registry.h"
#include "winplat/sealed_text.h"
#include "winplat/transcript.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  long long mtime = 0;
  long long ctime = 0;
  bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
          st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
}

struct Hive {
  std::string file;
  HiveKey root;
  bool loaded = false;
  Stamp stamp;
  std::string header;   // the sealed header line of the file at `stamp`
  std::string problem;  // why the file at `stamp` is not used; "" when it is
};

struct Store {
  std::recursive_mutex lock;
  std::map<std::string, Hive> hives;
  size_t reads = 0;
};

Store& TheStore() {
  static Store* const store = [] {
    auto* s = new Store;
    RegisterReset("hive-store", [s] {
      std::lock_guard<std::recursive_mutex> guard(s->lock);
      s->hives.clear();
    });
    return s;
  }();
  return *store;
}

// A hive file (or its folder, or its reserve) that cannot be used: named in the
// transcript and in the error.
[[noreturn]] void ThrowHostError(const std::string& doing, const std::string& path, int error) {
  throw HiveError(MachineFileFailure(doing, path, error), "winplat: " + MachineFileProblem(doing, path, error));
}

void MakePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) ThrowHostError("create", path, errno);
  chmod(path.c_str(), 0700);
}

std::string HiveFile(const std::string& hive) {
  MakePrivateFolder(RootFile("registry"));
  if (hive == "HKLM") return RootFile("registry/HKLM.hive");
  MakePrivateFolder(RootFile("registry/users"));
  return RootFile("registry/users/" + hive + ".hive");
}

[[noreturn]] void ThrowDamaged(const Hive& h) {
  throw HiveError(ERROR_REGISTRY_CORRUPT,
                  "winplat: the registry hive " + h.file + " is damaged (" + h.problem + "); it is not used");
}

// Marks the hive file at `stamp` as not usable, names it in the transcript, and throws.
[[noreturn]] void Damaged(Hive& h, const Stamp& stamp, const std::string& problem) {
  h.loaded = false;
  h.stamp = stamp;
  h.problem = problem;
  Transcript().Append("Registry", "damaged hive " + h.file + " not used: " + problem);
  ThrowDamaged(h);
}

// Reads the hive file when it changed since it was read: when its stamp changed or,
// `writing` under the machine's lock, its sealed header too. False when it does not
// exist. Throws HiveError 1015 for a file that cannot be used.
bool Refresh(Store& s, Hive& h, bool writing = false) {
  int fd = -1;
  struct stat st;
  if (const int error = OpenMachineFile(h.file, fd, &st)) {
    if (error == ENOENT) {
      h.loaded = false;
      h.problem.clear();
      return false;
    }
    ThrowHostError("read", h.file, error);
  }
  Stamp stamp = StampOf(st);
  if (stamp == h.stamp && (!h.problem.empty() || (h.loaded && (!writing || FileBeginsWith(fd, h.header))))) {
    close(fd);
    if (!h.problem.empty()) ThrowDamaged(h);
    return true;
  }
  std::string text;
  const int readError = ReadToEnd(fd, text);
  close(fd);
  if (readError) ThrowHostError("read", h.file, readError);
  ++s.reads;
  std::string problem;
  if (!ParseHiveFile(text, h.root, problem)) Damaged(h, stamp, problem);
  h.loaded = true;
  h.stamp = stamp;
  h.header = text.substr(0, text.find('\n') + 1);
  h.problem.clear();
  return true;
}

void WriteHive(Hive& h) {
  const std::string text = FormatHiveFile(h.root);
  std::string failed;
  if (!WriteReservedFile(h.file, text, 0600, false, 0, &failed)) {
    const int error = errno;
    h.loaded = false;  // what is in memory may not have been written: read the file again
    ThrowHostError("write", failed, error);
  }
  struct stat st;
  if (stat(h.file.c_str(), &st) != 0) {
    h.loaded = false;
    return;
  }
  h.stamp = StampOf(st);
  h.header = text.substr(0, text.find('\n') + 1);
  h.loaded = true;
  h.problem.clear();
}

Hive& HiveLocked(Store& s, const std::string& name) {
  Hive& h = s.hives[name];
  if (h.file.empty()) h.file = HiveFile(name);
  return h;
}

// Runs `change` on the current content under the machine's lock and writes the result
// when `change` returns true. A missing hive is seeded first. The machine's lock is
// taken before the store's, as on every road.
void Change(const std::string& name, const std::function<bool(HiveKey&)>& change) {
  Store& s = TheStore();
  MachineLock lock;
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  Hive& h = HiveLocked(s, name);
  if (lock.Error()) throw HiveError(lock.Code(), "winplat: " + lock.Problem());
  bool exists = Refresh(s, h, true);
  if (!exists) h.root = SeedHive(name);
  h.loaded = false;  // a change that throws half made leaves the file to be read again
  bool changed = change(h.root);
  if (changed || !exists)
    WriteHive(h);
  else
    h.loaded = true;
}

// Runs `read` on the current content under the store's lock. A missing hive is seeded
// first, outside the store's lock, which is never held while the machine's is waited for.
template <typename Read>
auto Reading(const std::string& name, Read read) {
  Store& s = TheStore();
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    Hive& h = HiveLocked(s, name);
    if (Refresh(s, h)) return read(h.root);
  }
  Change(name, [](HiveKey&) { return false; });
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  Hive& h = HiveLocked(s, name);
  Refresh(s, h);
  return read(h.root);
}

}  // namespace

namespace hive {

std::optional<std::string> FindKey(const std::string& name, const std::string& path) {
  return Reading(name, [&](HiveKey& root) -> std::optional<std::string> {
    std::string spelled;
    if (!FindHiveKey(root, path, &spelled)) return std::nullopt;
    return spelled;
  });
}

std::optional<KeySecurity> KeySecurityOf(const std::string& name, const std::string& path) {
  return Reading(name, [&](HiveKey& root) -> std::optional<KeySecurity> {
    const HiveKey* key = FindHiveKey(root, path, nullptr);
    if (!key) return std::nullopt;
    return key->security;
  });
}

bool SetKeySecurity(const std::string& name, const std::string& path, const KeySecurity& security) {
  bool found = false;
  Change(name, [&](HiveKey& root) {
    HiveKey* key = FindHiveKey(root, path, nullptr);
    if (!key) return false;
    found = true;
    key->security = security;
    return true;
  });
  return found;
}

std::string DeepestExisting(const std::string& name, const std::string& path) {
  return Reading(name, [&](HiveKey& root) {
    const HiveKey* key = &root;
    std::string found;
    for (const std::string& part : SplitKeyPath(path)) {
      const HiveKey* next = key->Child(part);
      if (!next) break;
      found += (found.empty() ? "" : "\\") + next->name;
      key = next;
    }
    return found;
  });
}

bool CreateKey(const std::string& name, const std::string& path, const KeySecurity* security) {
  bool created = false;
  Change(name, [&](HiveKey& root) {
    HiveKey* key = &root;
    auto parts = SplitKeyPath(path);
    for (size_t i = 0; i < parts.size(); ++i) {
      HiveKey* next = key->Child(parts[i]);
      if (!next) {
        bool last = i + 1 == parts.size();
        next = key->AddChild(parts[i], last && security ? *security : InheritedKeySecurity(key->security));
        created = last;
      }
      key = next;
    }
    return created;
  });
  return created;
}

std::optional<HiveValue> GetValue(const std::string& name, const std::string& path, const std::string& value) {
  return Reading(name, [&](HiveKey& root) -> std::optional<HiveValue> {
    const HiveKey* key = FindHiveKey(root, path, nullptr);
    if (!key) return std::nullopt;
    if (const HiveValue* v = key->Value(value)) return *v;
    return std::nullopt;
  });
}

bool SetValue(const std::string& name, const std::string& path, const HiveValue& value) {
  bool found = false;
  Change(name, [&](HiveKey& root) {
    HiveKey* key = FindHiveKey(root, path, nullptr);
    if (!key) return false;
    found = true;
    if (HiveValue* v = key->Value(value.name)) {
      v->type = value.type;
      v->data = value.data;
    } else {
      key->values.push_back(value);
    }
    return true;
  });
  return found;
}

bool ChangeValue(const std::string& name, const std::string& path, const std::string& valueName,
                 const std::function<bool(std::optional<HiveValue>&)>& change) {
  bool found = false;
  Change(name, [&](HiveKey& root) {
    HiveKey* key = FindHiveKey(root, path, nullptr);
    if (!key) return false;
    found = true;
    HiveValue* old = key->Value(valueName);
    std::optional<HiveValue> value;
    if (old) value = *old;
    if (!change(value)) return false;
    if (!value) {
      if (old) key->values.erase(key->values.begin() + (old - key->values.data()));
      return old != nullptr;
    }
    if (old) {
      old->type = value->type;
      old->data = value->data;
    } else {
      value->name = valueName;
      key->values.push_back(*value);
    }
    return true;
  });
  return found;
}

bool DeleteKey(const std::string& name, const std::string& path) {
  bool found = false;
  Change(name, [&](HiveKey& root) {
    auto parts = SplitKeyPath(path);
    if (parts.empty()) return false;
    std::string last = parts.back();
    parts.pop_back();
    HiveKey* parent = &root;
    for (const auto& part : parts) {
      parent = parent->Child(part);
      if (!parent) return false;
    }
    found = parent->RemoveChild(last);
    return found;
  });
  return found;
}

bool DeleteValue(const std::string& name, const std::string& path, const std::string& value) {
  bool found = false;
  Change(name, [&](HiveKey& root) {
    HiveKey* key = FindHiveKey(root, path, nullptr);
    HiveValue* v = key ? key->Value(value) : nullptr;
    if (!v) return false;
    key->values.erase(key->values.begin() + (v - key->values.data()));
    found = true;
    return true;
  });
  return found;
}

std::vector<std::string> SubKeys(const std::string& name, const std::string& path) {
  return Reading(name, [&](HiveKey& root) {
    std::vector<std::string> names;
    if (const HiveKey* key = FindHiveKey(root, path, nullptr))
      for (const auto& entry : key->subkeys) names.push_back(entry.second->name);
    return names;
  });
}

std::optional<KeyListing> List(const std::string& name, const std::string& path) {
  return Reading(name, [&](HiveKey& root) -> std::optional<KeyListing> {
    const HiveKey* key = FindHiveKey(root, path, nullptr);
    if (!key) return std::nullopt;
    KeyListing listing;
    listing.values = key->values;
    for (const auto& entry : key->subkeys) listing.subkeys.push_back(entry.second->name);
    return listing;
  });
}

std::string Dump(const std::string& name, const std::string& path) {
  return Reading(name, [&](HiveKey& root) {
    std::string spelled;
    const HiveKey* key = FindHiveKey(root, path, &spelled);
    if (!key) return std::string();
    return FormatHiveText(*key, EscapeKeyPath(spelled));
  });
}

size_t FileReads() {
  Store& s = TheStore();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  return s.reads;
}

}  // namespace hive

}  // namespace winplat
