#include "installer/com_server.h"

#include "installer/com_helpers.h"
#include "installer/failed_call.h"
#include "win/win.h"

namespace {

typedef HRESULT(WINAPI* ServerEntry)();

// Ends OLE on this thread only when this scope's start succeeded, so that a refused
// start never ends another user's OLE.
class OleScope {
 public:
  OleScope() : m_started(SUCCEEDED(OleInitialize(nullptr))) {}
  ~OleScope() {
    if (m_started) OleUninitialize();
  }
  OleScope(const OleScope&) = delete;
  OleScope& operator=(const OleScope&) = delete;

 private:
  bool m_started;
};

// Frees the module it was given, if any, when it goes.
class LoadedModule {
 public:
  LoadedModule() = default;
  ~LoadedModule() {
    if (m_module != nullptr) FreeLibrary(m_module);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  void Hold(HMODULE module) { m_module = module; }

 private:
  HMODULE m_module = nullptr;
};

// "<call> failed: COM error: N: <text>", the result's description less its full stop.
InstallError EntryFailed(const char16_t* callName, HRESULT result) {
  RUDuv::ComResult state;
  state.SetResult(Utf16Text(callName), result);
  std::string text = CodePageText(state.Description(), GetACP()).Str();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return InstallError(text);
}

void CallServerEntry(const std::string& path, const char* entry, const char16_t* callName) {
  LoadedModule loaded;  // freed after OLE has ended
  const OleScope ole;
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) throw FailedCall("LoadLibraryA()", GetLastError());
  loaded.Hold(module);
  auto call = reinterpret_cast<ServerEntry>(GetProcAddress(module, entry));
  if (call == nullptr) throw FailedCall("GetProcAddress()", GetLastError());
  const HRESULT result = call();
  if (FAILED(result)) throw EntryFailed(callName, result);
}

}  // namespace

void RegisterComServer(const std::string& path) { CallServerEntry(path, "DllRegisterServer", u"DllRegisterServer()"); }

void UnregisterComServer(const std::string& path) {
  CallServerEntry(path, "DllUnregisterServer", u"DllUnregisterServer()");
}
