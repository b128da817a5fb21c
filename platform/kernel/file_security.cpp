// The security of files and folders: descriptors a Linux file cannot hold, kept in
// ROOT/meta/fs.db, one "security<TAB>long full path" line each (UTF-8), shared by the
// processes of the machine (changed under a lock, replaced whole).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "win/win.h"
#include "winplat/file_system.h"
#include "winplat/machine.h"
#include "winplat/paths.h"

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

struct Entry {
  std::u16string path;
  std::string security;
};

std::string StorePath() { return RootFile("meta/fs.db"); }

// The long, full spelling of a path, without a trailing backslash past the root.
std::u16string KeyOf(const std::u16string& path) {
  HostPath host = MapToHost(path);
  std::u16string key = host.error ? FullWindowsPath(path) : WindowsPathOfHost(host.path);
  while (key.size() > 3 && key.back() == u'\\') key.pop_back();
  return key;
}

std::vector<Entry> ReadEntries() {
  std::vector<Entry> entries;
  std::ifstream in(StorePath(), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    size_t tab = line.find('\t');
    if (tab != std::string::npos) entries.push_back({HostToWide(line.substr(tab + 1)), line.substr(0, tab)});
  }
  return entries;
}

// Runs `change` on the entries under the store's lock and writes them back.
template <typename Change>
void ChangeEntries(Change change) {
  mkdir(RootFile("meta").c_str(), 0755);
  int lock = open((StorePath() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock >= 0) flock(lock, LOCK_EX);
  std::vector<Entry> entries = ReadEntries();
  change(entries);
  std::string text;
  for (const Entry& e : entries) text += e.security + "\t" + WideToHost(e.path) + "\n";
  WriteFileWhole(StorePath(), text);
  if (lock >= 0) close(lock);  // releases the lock
}

void EraseKey(std::vector<Entry>& entries, const std::u16string& key) {
  for (auto it = entries.begin(); it != entries.end();) {
    it = SamePathText(it->path, key) ? entries.erase(it) : it + 1;
  }
}

}  // namespace

std::optional<KeySecurity> StoredFileSecurity(const std::u16string& path) {
  const std::u16string key = KeyOf(path);
  for (const Entry& e : ReadEntries())
    if (SamePathText(e.path, key)) return ParseKeySecurity(e.security);
  return std::nullopt;
}

KeySecurity FileSecurity(const std::u16string& path) {
  auto stored = StoredFileSecurity(path);
  return stored ? *stored : DefaultSecurity();
}

void StoreFileSecurity(const std::u16string& path, const KeySecurity& security) {
  const std::u16string key = KeyOf(path);
  ChangeEntries([&](std::vector<Entry>& entries) {
    EraseKey(entries, key);
    entries.push_back({key, FormatKeySecurity(security)});
  });
}

void ForgetFileSecurity(const std::u16string& path) {
  const std::u16string key = KeyOf(path);
  if (!StoredFileSecurity(key)) return;
  ChangeEntries([&](std::vector<Entry>& entries) { EraseKey(entries, key); });
}

DWORD RecordNewFileSecurity(const std::u16string& path, const SECURITY_ATTRIBUTES* attributes, bool folder) {
  std::optional<KeySecurity> given;
  if (attributes && !SecurityOfDescriptor(attributes->lpSecurityDescriptor, given)) return ERROR_INVALID_SECURITY_DESCR;
  auto volume = VolumeOfPath(path);
  if (!volume || !(volume->flags & FS_PERSISTENT_ACLS)) return ERROR_SUCCESS;
  if (given) {
    StoreFileSecurity(path, *given);
    return ERROR_SUCCESS;
  }
  std::u16string key = KeyOf(path);
  size_t slash = key.rfind(u'\\');
  if (slash == std::u16string::npos || slash + 1 >= key.size()) return ERROR_SUCCESS;
  auto parent = StoredFileSecurity(key.substr(0, slash + 1));
  if (parent) StoreFileSecurity(key, InheritedFileSecurity(*parent, folder));
  return ERROR_SUCCESS;
}

}  // namespace winplat
