// The browser component's version from its registry key.
#pragma once

#include "zizer/os_version.h"

class IeVersion {
 public:
  // (major, minor, build) from HKEY_LOCAL_MACHINE "Software\Microsoft\Internet
  // Explorer": "Version" ("%u.%u.%u"), else the older "IVer" and "Build"; 0.0.0 when
  // none is found, and then asked again next time. Never throws.
  VersionTriple Get();
  void Get(VersionTriple& version) { version = Get(); }

  // Why the last Get found no version: the code with which opening the key or reading
  // one of its values failed; ERROR_SUCCESS when a version was found, or when the key
  // or its values are simply not there (no browser).
  LONG Failure() const { return m_failure; }

  // The key Get reads, below HKEY_LOCAL_MACHINE.
  static const char kKeyPath[];

  // The program's one instance.
  static IeVersion& Instance();

  // The browser versions behind the "IVer" codes "101", "102" and "103".
  static const VersionTriple kIVer101;
  static const VersionTriple kIVer102;
  static const VersionTriple kIVer103;

 private:
  bool m_known = false;
  VersionTriple m_version;
  LONG m_failure = 0;
};
