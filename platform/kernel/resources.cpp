// The main module's resources: the table winplat-rc made for the program, and the
// files of WINPLAT_RESOURCE_DIR that stand in for its entries.
#include "winplat/resources.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "win/win.h"
#include "winplat/faults.h"

// Defined by the program's generated resource table, if it links one.
extern "C" const winplat::ResourceTable winplat_program_resources __attribute__((weak));

namespace winplat {

namespace {

constexpr ULONG_PTR kMainModule = 0x00400000;

// A type or name: a number, or an upper-case name.
struct ResourceKey {
  std::string name;
  unsigned id = 0;

  std::string Text() const { return name.empty() ? std::to_string(id) : name; }
  bool Matches(const char* entryName, unsigned entryId) const {
    return name.empty() ? entryName == nullptr && entryId == id : entryName != nullptr && name == entryName;
  }
};

ResourceKey KeyOf(LPCSTR text) {
  ResourceKey key;
  if (IS_INTRESOURCE(text)) {
    key.id = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(text));
  } else if (text[0] == '#') {
    key.id = static_cast<unsigned>(std::strtoul(text + 1, nullptr, 10));
  } else {
    for (const char* c = text; *c; ++c) key.name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  }
  return key;
}

struct Resource {
  const BYTE* data;
  DWORD size;
};

// Every resource handed out stays valid for the life of the process.
struct Resources {
  std::mutex lock;
  std::deque<Resource> issued;
  std::set<const Resource*> valid;
  std::map<const ResourceEntry*, const Resource*> ofEntry;
  std::deque<std::string> fileBytes;
  struct FileResource {
    off_t size;
    timespec changed;
    const Resource* resource;
  };
  std::map<std::string, FileResource> ofFile;

  const Resource* Issue(const BYTE* data, size_t size) {
    static const BYTE kNothing = 0;
    issued.push_back({data ? data : &kNothing, static_cast<DWORD>(size)});
    valid.insert(&issued.back());
    return &issued.back();
  }
};

Resources& State() {
  static Resources* const state = new Resources;
  return *state;
}

// The file of WINPLAT_RESOURCE_DIR for the resource, read once while it is unchanged.
const Resource* FromOverride(Resources& st, const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  auto known = st.ofFile.find(path);
  if (known != st.ofFile.end() && known->second.size == info.st_size &&
      known->second.changed.tv_sec == info.st_mtim.tv_sec && known->second.changed.tv_nsec == info.st_mtim.tv_nsec)
    return known->second.resource;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  // Read straight into place (a file that grew since stat is still read whole).
  std::string bytes(static_cast<size_t>(info.st_size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (in) bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  st.fileBytes.push_back(std::move(bytes));
  const std::string& kept = st.fileBytes.back();
  const Resource* resource = st.Issue(reinterpret_cast<const BYTE*>(kept.data()), kept.size());
  st.ofFile[path] = {info.st_size, info.st_mtim, resource};
  return resource;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

const Resource* Find(const ResourceKey& name, const ResourceKey& type, DWORD& error) {
  Resources& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  bool typeKnown = false;
  if (const char* dir = std::getenv("WINPLAT_RESOURCE_DIR"); dir && *dir) {
    const std::string folder = std::string(dir) + "/" + type.Text();
    typeKnown = IsFolder(folder);
    if (const Resource* r = typeKnown ? FromOverride(st, folder + "/" + name.Text()) : nullptr) return r;
  }
  const ResourceTable* table = &winplat_program_resources;
  for (size_t i = 0; table != nullptr && i < table->count; ++i) {
    const ResourceEntry& e = table->entries[i];
    if (!type.Matches(e.typeName, e.typeId)) continue;
    typeKnown = true;
    if (!name.Matches(nullptr, e.id)) continue;
    auto issued = st.ofEntry.find(&e);
    if (issued == st.ofEntry.end()) issued = st.ofEntry.emplace(&e, st.Issue(e.data, e.size)).first;
    return issued->second;
  }
  error = typeKnown ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
  return nullptr;
}

bool IsIssued(const void* handle) {
  Resources& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  return st.valid.count(static_cast<const Resource*>(handle)) != 0;
}

bool IsMainModule(HMODULE module) { return module == nullptr || reinterpret_cast<ULONG_PTR>(module) == kMainModule; }

}  // namespace

}  // namespace winplat

HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  const winplat::ResourceKey typeKey = winplat::KeyOf(type), nameKey = winplat::KeyOf(name);
  if (auto code = winplat::Faults().Check("FindResourceA", typeKey.Text() + "/" + nameKey.Text())) {
    SetLastError(*code);
    return nullptr;
  }
  if (!winplat::IsMainModule(module)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  DWORD error = 0;
  const winplat::Resource* found = winplat::Find(nameKey, typeKey, error);
  if (found == nullptr) SetLastError(error);
  return reinterpret_cast<HRSRC>(const_cast<winplat::Resource*>(found));
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC resource) {
  if (auto code = winplat::Faults().Check("LoadResource")) {
    SetLastError(*code);
    return nullptr;
  }
  if (!winplat::IsIssued(resource)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return reinterpret_cast<HGLOBAL>(resource);
}

LPVOID WINAPI LockResource(HGLOBAL data) {
  if (auto code = winplat::Faults().Check("LockResource")) {
    SetLastError(*code);
    return nullptr;
  }
  if (!winplat::IsIssued(data)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return const_cast<BYTE*>(reinterpret_cast<const winplat::Resource*>(data)->data);
}

DWORD WINAPI SizeofResource(HMODULE, HRSRC resource) {
  if (auto code = winplat::Faults().Check("SizeofResource")) {
    SetLastError(*code);
    return 0;
  }
  if (!winplat::IsIssued(resource)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return reinterpret_cast<const winplat::Resource*>(resource)->size;
}
