// OsVersion and GetDllVersion.
#include "zizer/os_version.h"

#include <cstdio>
#include <cstring>

#include "VoRarEzu/scoped_handle.h"
#include "VoRarEzu/text/text_convert.h"
#include "win/advapi.h"
#include "win/crt.h"
#include "win/dll_version.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "zizer/registry_text.h"
#include "zizer/scope_guard.h"

namespace {

// The whole extended structure is zeroed and dwOSVersionInfoSize tells GetVersionExA which form to
// fill; with sizeof(OSVERSIONINFOA) only the basic fields are written and the extended ones stay
// 0.
bool AskVersion(OSVERSIONINFOEXA& info, DWORD size) {
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = size;
  return GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info)) != FALSE;
}

// Reads one value of HKLM "SYSTEM\CurrentControlSet\Control\ProductOptions".
bool ReadProductOption(const char* name, char (&text)[kRegistryTextRoom + 1]) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS)
    return false;
  // Once opened, the key is closed on every return below.
  const ScopedRegistryKey closeKey(key);
  return ReadRegistryText(key, name, text);
}

}  // namespace

bool ProductTypeFromRegistry(BYTE& productType) {
  char text[kRegistryTextRoom + 1];
  if (!ReadProductOption("ProductType", text)) return false;
  // Reset first, so an unrecognised text still returns true with 0; the comparisons ignore case,
  // so "winnt" gives 1.
  productType = 0;
  if (lstrcmpiA(text, "WinNT") == 0) productType = 1;
  if (lstrcmpiA(text, "LanmanNT") == 0) productType = 2;
  if (lstrcmpiA(text, "ServerNT") == 0) productType = 3;
  return true;
}

bool SuiteMaskFromRegistry(WORD& suiteMask) {
  char text[kRegistryTextRoom + 1];
  if (!ReadProductOption("ProductSuite", text)) return false;
  // Only the first string of a multi-string value counts.
  if (lstrcmpiA(text, "Enterprise") == 0) suiteMask |= 0x0002;
  // The bits are OR'd in, keeping what suiteMask already holds; SuiteMask zeroes it before
  // calling.
  if (lstrcmpiA(text, "Terminal Services") == 0) suiteMask |= 0x0010;
  return true;
}

VersionTriple OsVersion::Get() {
  if (!m_versionKnown) {
    // Zeroed before asking, so a failed query returns 0.0.0 rather than values left from earlier.
    m_platformId = m_major = m_minor = 0;
    OSVERSIONINFOEXA info;
    // Only the basic size is asked, which is enough for these three fields.
    if (AskVersion(info, sizeof(OSVERSIONINFOA))) {
      m_platformId = info.dwPlatformId;
      m_major = info.dwMajorVersion;
      m_minor = info.dwMinorVersion;
      m_versionKnown = true;
    }
  }
  return VersionTriple(m_platformId, m_major, m_minor);
}

int OsVersion::ServicePack() {
  if (m_servicePackKnown) return m_servicePack;
  // Set to -1 first, so when both queries fail -1 is returned and, the flag staying false, the
  // question is asked again next time.
  m_servicePack = -1;
  OSVERSIONINFOEXA info;
  if (AskVersion(info, sizeof(OSVERSIONINFOEXA))) {
    m_servicePack = info.wServicePackMajor;
    m_servicePackKnown = true;
  } else if (AskVersion(info, sizeof(OSVERSIONINFOA))) {
    static const char kPrefix[] = "Service Pack";
    const size_t prefixLength = sizeof kPrefix - 1;
    const auto* csd = reinterpret_cast<const unsigned char*>(info.szCSDVersion);
    int number = -1;
    // The first 12 bytes are compared case-insensitively and multibyte-aware; then "%i" reads what
    // follows, so "Service Pack 3" gives 3. A bare "Service Pack" or a negative number leaves -1
    // and nothing cached.
    if (_mbsnicmp(csd, reinterpret_cast<const unsigned char*>(kPrefix), prefixLength) == 0 &&
        std::strlen(info.szCSDVersion) >= prefixLength &&
        std::sscanf(info.szCSDVersion + prefixLength, "%i", &number) == 1 && number >= 0) {
      m_servicePack = number;
      m_servicePackKnown = true;
    }
  }
  return m_servicePack;
}

BYTE OsVersion::ProductType() {
  if (!m_productTypeKnown) {
    m_productType = 0;
    OSVERSIONINFOEXA info;
    if (AskVersion(info, sizeof(OSVERSIONINFOEXA))) {
      m_productType = info.wProductType;
      m_productTypeKnown = true;
    } else if (ProductTypeFromRegistry(m_productType)) {
      m_productTypeKnown = true;
    }
  }
  return m_productType;
}

WORD OsVersion::SuiteMask() {
  if (!m_suiteKnown) {
    // This zero matters for the registry fallback, which only ORs bits into m_suiteMask.
    m_suiteMask = 0;
    OSVERSIONINFOEXA info;
    if (AskVersion(info, sizeof(OSVERSIONINFOEXA))) {
      m_suiteMask = info.wSuiteMask;
      m_suiteKnown = true;
    } else if (SuiteMaskFromRegistry(m_suiteMask)) {
      m_suiteKnown = true;
    }
  }
  return m_suiteMask;
}

OsVersion* OsVersionCache::Instance() {
  // A function-local static, built on the first call; the pointer stays valid until exit.
  static OsVersion version;
  return &version;
}

VersionTriple GetDllVersion(const Utf16Text& name) {
  CodePageText ansi(GetACP());
  // LoadLibraryA takes bytes, so the UTF-16 name is converted to the ANSI code page first.
  Utf16ToCodePage(name, ansi);
  HMODULE module = LoadLibraryA(ansi.Data());
  if (module == nullptr) return VersionTriple();
  // The guard holds FreeLibrary and the module for every return below, including the one when the
  // export is missing.
  ScopeGuard<HMODULE> freeLibrary(&FreeLibrary, module);
  DLLVERSIONINFO info;
  std::memset(&info, 0, sizeof info);
  // cbSize tells DllGetVersion which structure it is given.
  info.cbSize = sizeof info;
  auto get = reinterpret_cast<DLLGETVERSIONPROC>(GetProcAddress(module, "DllGetVersion"));
  if (get == nullptr) return VersionTriple();
  get(&info);
  return VersionTriple(info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber);
}
