// The running Windows version, asked once per question and then cached, and the
// versions that system DLLs report about themselves.
#pragma once

#include "VoRarEzu/text/text.h"
#include "win/kernel.h"
#include "win/types.h"

// Three unsigned numbers compared lexicographically: a Windows version as
// (platform id, major, minor), a DLL's as (major, minor, build).
struct VersionTriple {
  DWORD first = 0;
  DWORD second = 0;
  DWORD third = 0;

  VersionTriple() = default;
  VersionTriple(DWORD a, DWORD b, DWORD c) : first(a), second(b), third(c) {}

  bool operator==(const VersionTriple& other) const {
    return first == other.first && second == other.second && third == other.third;
  }
  bool operator<(const VersionTriple& other) const {
    if (first != other.first) return first < other.first;
    if (second != other.second) return second < other.second;
    return third < other.third;
  }
  bool operator>(const VersionTriple& other) const { return other < *this; }
  bool operator<=(const VersionTriple& other) const { return !(other < *this); }
  bool IsAtLeast(const VersionTriple& other) const { return !(*this < other); }
  bool IsAtLeast(DWORD a, DWORD b, DWORD c) const { return IsAtLeast(VersionTriple(a, b, c)); }
  // Not at least the other, or equal to it: at most the other.
  bool IsAtMost(const VersionTriple& other) const { return !IsAtLeast(other) || *this == other; }
};

// A DLL's own version (major, minor, build).
typedef VersionTriple DllVersion;

// The version a DLL reports through its DllGetVersion export; 0.0.0 when it cannot
// be loaded (LoadLibraryA, the normal search) or has no such export. Never throws
// for a Windows failure.
VersionTriple GetDllVersion(const Utf16Text& name);

// Windows version questions. A query that fails is asked again next time; one that
// succeeds is answered from the cache afterwards. Never throws for a Windows failure.
class OsVersion {
 public:
  OsVersion() = default;

  // (platform id, major, minor); zeros when GetVersionExA fails.
  VersionTriple Get();
  void Get(VersionTriple& version) { version = Get(); }
  // Platform id 2 (VER_PLATFORM_WIN32_NT).
  bool IsNt() { return Get().first == VER_PLATFORM_WIN32_NT; }
  // The running version is below (or below or the same as) the triple.
  bool IsBelow(DWORD platform, DWORD major, DWORD minor) { return Get() < VersionTriple(platform, major, minor); }
  bool IsBelowOrSame(DWORD platform, DWORD major, DWORD minor) {
    return Get() <= VersionTriple(platform, major, minor);
  }
  bool IsAtLeast(DWORD platform, DWORD major, DWORD minor) { return !IsBelow(platform, major, minor); }
  // The service pack's major number: from OSVERSIONINFOEXA, else read after
  // "Service Pack" in the CSD text; -1 when neither tells.
  int ServicePack();
  // From OSVERSIONINFOEXA, else the registry's ProductOptions: 1 workstation, 2 domain
  // controller, 3 server; 0 unknown.
  BYTE ProductType();
  // From OSVERSIONINFOEXA, else the registry's ProductOptions; 0 unknown.
  WORD SuiteMask();
  static VersionTriple GetDllVersion(const Utf16Text& name) { return ::GetDllVersion(name); }

 private:
  bool m_versionKnown = false;
  DWORD m_platformId = 0;
  DWORD m_major = 0;
  DWORD m_minor = 0;
  bool m_servicePackKnown = false;
  int m_servicePack = -1;
  bool m_productTypeKnown = false;
  BYTE m_productType = 0;
  bool m_suiteKnown = false;
  WORD m_suiteMask = 0;
};

// The registry's answers where OSVERSIONINFOEXA is refused: "ProductType" ("WinNT" 1,
// "LanmanNT" 2, "ServerNT" 3, else 0) and "ProductSuite" ("Enterprise" 0x0002,
// "Terminal Services" 0x0010) of the ProductOptions key. False when the value could
// not be read.
bool ProductTypeFromRegistry(BYTE& productType);
bool SuiteMaskFromRegistry(WORD& suiteMask);

// The program's one OsVersion, made on first use and kept until exit.
struct OsVersionCache {
  static OsVersion* Instance();
};
