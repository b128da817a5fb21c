// The shell link object (CLSID_ShellLink): IShellLinkA to set a shortcut's fields,
// IPersistFile::Save to write it as a shortcut file, whole or not at all.
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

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

// Writes `bytes` to a temporary beside `name` and renames it over the name: the name
// holds the whole new file or what it held before, and a failure leaves no temporary.
// 0, or the Windows error.
DWORD WriteWhole(const std::u16string& name, const std::string& bytes) {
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
