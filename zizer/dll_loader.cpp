// DllLoader and the program's static loaders.
#include "zizer/dll_loader.h"

#include "VoRarEzu/assertion.h"
#include "VoRarEzu/path_utils.h"
#include "win/advapi.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace {

// "<description> failed. Windows error N: <text>" in the ANSI code page.
[[noreturn]] void ThrowFailure(const std::string& description, DWORD code) {
  // SystemError supplies the "Windows error N: <text>" part, and the whole message becomes text in
  // the ANSI code page.
  std::string message = description + " failed. " + SystemError(code).what();
  throw DllLoader::Err(CodePageText(message.data(), message.size(), GetACP()));
}

}  // namespace

HMODULE LoadLibraryChecked(const CodePageText& name, bool noThrow) {
  HMODULE module = LoadLibraryA(name.Data());
  // With `noThrow`, a null module is returned and the last error is left as LoadLibraryA set it.
  if (module == nullptr && !noThrow) ThrowFailure("LoadLibrary(" + name.Str() + ")", GetLastError());
  return module;
}

HMODULE LoadSystemLibrary(const CodePageText& name, bool noThrow) {
  char folder[MAX_PATH + 1];
  // GetSystemDirectoryA returns 0 on failure, or the size it needs when the buffer is too small,
  // so any result of MAX_PATH + 1 or more means the buffer holds no usable folder.
  UINT length = GetSystemDirectoryA(folder, sizeof folder);
  // A folder name that does not fit leaves the buffer unwritten: a failure too.
  if (length >= sizeof folder) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  if (length == 0 || length >= sizeof folder) {
    if (noThrow) return nullptr;
    ThrowFailure("GetSystemDirectory()", GetLastError());
  }
  CodePageText directory(folder, kTextAll, GetACP());
  // The folder and the name are joined with a backslash as separator, so only the system folder's
  // copy is loaded.
  return LoadLibraryChecked(JoinPath(directory, name, '\\'), noThrow);
}

DllLoader::DllLoader(bool fromSystemDirectory, const CodePageText& name, bool noThrow) {
  Load(fromSystemDirectory, name, noThrow);
}

void DllLoader::Load(const CodePageText& name, bool noThrow) {
  // A held module would otherwise be overwritten without FreeLibrary.
  if (m_hDll) AssertionFailed("!m_hDll", "zizer\\DllLoader", 7);
  m_hDll = LoadLibraryChecked(name, noThrow);
}

void DllLoader::Load(bool fromSystemDirectory, const CodePageText& name, bool noThrow) {
  if (m_hDll) AssertionFailed("!m_hDll", "zizer\\DllLoader", 14);
  m_hDll = fromSystemDirectory ? LoadSystemLibrary(name, noThrow) : LoadLibraryChecked(name, noThrow);
}

void DllLoader::Free() {
  // The handle is cleared even if FreeLibrary fails, so a second Free, or the destructor after
  // Free, does nothing.
  if (m_hDll) FreeLibrary(m_hDll);
  m_hDll = nullptr;
}

FARPROC DllLoader::GetProc(HMODULE module, const char* name, bool noThrow) {
  FARPROC proc = GetProcAddress(module, name);
  if (proc == nullptr && !noThrow) ThrowFailure(std::string("GetProcAddress(") + name + ")", GetLastError());
  return proc;
}

Kernel32Loader::Kernel32Loader() { Load(true, CodePageText("Kernel32.dll", kTextAll, GetACP()), false); }

Advapi32Loader::Advapi32Loader() { Load(true, CodePageText("Advapi32.dll", kTextAll, GetACP()), false); }

void Advapi32Loader::FreeSid(PSID sid) const {
  typedef PVOID(WINAPI * FreeSidProc)(PSID);
  // The export is looked up on each call, and with `noThrow` false GetProc throws rather than
  // returning null, so the cast pointer is never null when called.
  reinterpret_cast<FreeSidProc>(GetProc("FreeSid", false))(sid);
}

UxthemeLoader::UxthemeLoader(bool noThrow) { Load(true, CodePageText("Uxtheme.dll", kTextAll, GetACP()), noThrow); }

Kernel32Loader& Kernel32Library() {
  // If the constructor throws, the static is not initialised and the next call tries to load
  // again.
  static Kernel32Loader loader;
  return loader;
}

Advapi32Loader& Advapi32Library() {
  static Advapi32Loader loader;
  return loader;
}

UxthemeLoader& UxthemeLibrary() {
  // Passing true means a missing Uxtheme.dll leaves a loader whose Module() is null, which callers
  // must check.
  static UxthemeLoader loader(true);
  return loader;
}
