// DllLoader: one loaded module, normally from the system folder, and its entry
// points by name. The static loaders of Kernel32.dll, Advapi32.dll and Uxtheme.dll
// are made on first use.
#pragma once

#include "VoRarEzu/exceptions.h"
#include "VoRarEzu/text/text.h"
#include "win/advapi.h"
#include "win/kernel.h"
#include "win/types.h"

class DllLoader {
 public:
  // "LoadLibrary(<name>) failed. Windows error N: <text>" and the like.
  class Err : public AException {
   public:
    explicit Err(const CodePageText& message) : AException(message) {}
  };

  // Nothing loaded yet.
  DllLoader() = default;
  // Loads at once; throws Err on failure unless `noThrow`, then holds no module.
  DllLoader(bool fromSystemDirectory, const CodePageText& name, bool noThrow);
  DllLoader(const DllLoader&) = delete;
  DllLoader& operator=(const DllLoader&) = delete;
  virtual ~DllLoader() { Free(); }

  // LoadLibraryA of the name; loading into a loader that holds a module is an
  // assertion failure. Throws Err on failure unless `noThrow`.
  void Load(const CodePageText& name, bool noThrow);
  // The same, from the system folder when asked.
  void Load(bool fromSystemDirectory, const CodePageText& name, bool noThrow);
  // FreeLibrary when a module is loaded; the loader is empty afterwards.
  void Free();

  // GetProcAddress; null when missing and `noThrow`, else throws Err.
  static FARPROC GetProc(HMODULE module, const char* name, bool noThrow);
  HMODULE Module() const { return m_hDll; }

 protected:
  HMODULE m_hDll = nullptr;
};

// LoadLibraryA of the name's bytes; null when it fails and `noThrow`, else throws DllLoader::Err.
HMODULE LoadLibraryChecked(const CodePageText& name, bool noThrow);
// The library of that name in the system folder; failures as LoadLibraryChecked,
// and "GetSystemDirectory() failed. ..." when the folder is not known.
HMODULE LoadSystemLibrary(const CodePageText& name, bool noThrow);

// A loader whose own module's entry points are looked up.
class ThemeLibrary : public DllLoader {
 public:
  using DllLoader::DllLoader;
  using DllLoader::GetProc;
  // GetProc on this loader's module.
  FARPROC GetProc(const char* name, bool noThrow) const { return DllLoader::GetProc(m_hDll, name, noThrow); }
};

// The system's libraries, loaded from the system folder.
class Kernel32Loader : public ThemeLibrary {
 public:
  Kernel32Loader();
};
class Advapi32Loader : public ThemeLibrary {
 public:
  Advapi32Loader();
  // FreeSid of this loader's module, looked up by name (Err when it is missing), on `sid`.
  void FreeSid(PSID sid) const;
};
class UxthemeLoader : public ThemeLibrary {
 public:
  explicit UxthemeLoader(bool noThrow);
};

// The program's loaders, made on first use and freed at exit. The first two throw
// DllLoader::Err when their library cannot be loaded; the Uxtheme loader then
// holds no module.
Kernel32Loader& Kernel32Library();
Advapi32Loader& Advapi32Library();
UxthemeLoader& UxthemeLibrary();
