// The shell link object (CLSID_ShellLink): IShellLinkA to set a shortcut's fields,
// IPersistFile::Save to write it as a shortcut file, whole or not at all.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/com.h"
#include "winplat/file_system.h"
#include "winplat/paths.h"
#include "winplat/shortcuts.h"

// {000214EE-0000-0000-C000-000000000046}
const IID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {00021401-0000-0000-C000-000000000046}
const CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace winplat {

namespace {

// Copies a text with its zero into a buffer of `size` characters, cut to fit.
HRESULT CopyOut(const std::string& text, LPSTR out, int size) {
  if (out == nullptr || size <= 0) return E_INVALIDARG;
  const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return S_OK;
}

HRESULT CopyIn(LPCSTR text, std::string& field) {
  if (text == nullptr) return E_INVALIDARG;
  field = text;
  return S_OK;
}

// Whether `entry` is a temporary "<base>~<pid>-<n>.tmp" of a save whose process no
// longer runs.
bool DeadSavesTemporary(const std::string& entry, const std::string& base) {
  const std::string prefix = base + "~", suffix = ".tmp";
  if (entry.size() <= prefix.size() + suffix.size() || entry.compare(0, prefix.size(), prefix) != 0 ||
      entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const std::string middle = entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
  const size_t dash = middle.find('-');
  if (dash == 0 || dash == std::string::npos || dash > 9 || dash + 1 == middle.size() ||
      middle.find_first_not_of("0123456789-") != std::string::npos || middle.find('-', dash + 1) != std::string::npos)
    return false;
  const pid_t pid = static_cast<pid_t>(std::stol(middle.substr(0, dash)));
  return pid > 0 && pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the temporaries beside `name` that saves of killed processes left.
void RemoveDeadTemporaries(const std::u16string& name) {
  const HostPath host = MapToHost(name);
  const size_t slash = host.path.rfind('/');
  if (host.error || slash == std::string::npos) return;
  const std::string folder = host.path.substr(0, slash + 1), base = host.path.substr(slash + 1);
  std::vector<std::string> dead;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir))
      if (DeadSavesTemporary(entry->d_name, base)) dead.push_back(entry->d_name);
    closedir(dir);
  }
  for (const std::string& entry : dead) DeleteFileA(WideToAnsi(WindowsPathOfHost(folder + entry)).c_str());
}

// Writes `bytes` to a temporary beside `name` and renames it over the name: the name
// holds the whole new file or what it held before, and a failure leaves no temporary.
// 0, or the Windows error.
DWORD WriteWhole(const std::u16string& name, const std::string& bytes) {
  RemoveDeadTemporaries(name);
  static std::atomic<unsigned> serial{0};
  const std::string suffix = "~" + std::to_string(getpid()) + "-" + std::to_string(++serial) + ".tmp";
  const std::u16string temporary = name + std::u16string(suffix.begin(), suffix.end());
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD written = 0;
  DWORD error = 0;
  if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
    error = GetLastError();
  else if (written != bytes.size())
    error = ERROR_DISK_FULL;
  else if (!FlushFileBuffers(file))
    error = GetLastError();
  CloseHandle(file);
  const std::string temporaryAnsi = WideToAnsi(temporary);
  if (error == 0)
    error =
        RenameFile(temporaryAnsi.c_str(), WideToAnsi(name).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (error != 0) DeleteFileA(temporaryAnsi.c_str());
  return error;
}

class ShellLink final : public IShellLinkA, public IPersistFile {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (riid == IID_IPersistFile) {
      if (auto fault = ComFault("QueryInterface", "IPersistFile")) {
        *object = nullptr;
        return *fault;
      }
    }
    if (riid == IID_IUnknown || riid == IID_IShellLinkA) {
      *object = static_cast<IShellLinkA*>(this);
    } else if (riid == IID_IPersistFile) {
      *object = static_cast<IPersistFile*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE GetPath(LPSTR file, int size, WIN32_FIND_DATAA* findData, DWORD) override {
    if (findData != nullptr) *findData = WIN32_FIND_DATAA{};
    return CopyOut(m_link.target, file, size);
  }
  HRESULT STDMETHODCALLTYPE SetPath(LPCSTR file) override {
    if (file == nullptr) return E_INVALIDARG;
    m_link.target = WideToAnsi(FullWindowsPath(AnsiToWide(file)));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDescription(LPSTR name, int size) override {
    return CopyOut(m_link.description, name, size);
  }
  HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR name) override { return CopyIn(name, m_link.description); }
  HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR dir, int size) override {
    return CopyOut(m_link.workingDirectory, dir, size);
  }
  HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR dir) override { return CopyIn(dir, m_link.workingDirectory); }
  HRESULT STDMETHODCALLTYPE GetArguments(LPSTR args, int size) override {
    return CopyOut(m_link.arguments, args, size);
  }
  HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR args) override { return CopyIn(args, m_link.arguments); }
  HRESULT STDMETHODCALLTYPE GetShowCmd(int* showCommand) override {
    if (showCommand == nullptr) return E_INVALIDARG;
    *showCommand = m_link.showCommand;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR iconPath, int size, int* icon) override {
    if (icon == nullptr) return E_INVALIDARG;
    *icon = m_link.iconIndex;
    return CopyOut(m_link.iconLocation, iconPath, size);
  }
  HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR iconPath, int icon) override {
    m_link.iconIndex = icon;
    return CopyIn(iconPath, m_link.iconLocation);
  }

  HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Load(LPCOLESTR, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Save(LPCOLESTR fileName, BOOL) override {
    if (fileName == nullptr) return E_INVALIDARG;
    if (auto fault = ComFault("IPersistFile::Save", WideToAnsi(fileName))) return *fault;
    return HResultOfWin32(WriteWhole(fileName, EncodeShortcut(m_link)));
  }

 private:
  ~ShellLink() = default;

  std::atomic<ULONG> m_references{1};
  ShortcutFile m_link;
};

}  // namespace

void RegisterShellLinkClass() {
  RegisterComClass(CLSID_ShellLink, [](REFIID riid, void** object) {
    auto* link = static_cast<IShellLinkA*>(new ShellLink);
    HRESULT result = link->QueryInterface(riid, object);
    link->Release();
    return result;
  });
}

}  // namespace winplat
