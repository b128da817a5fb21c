// The browser version, read from the registry.
#include "zizer/ie_version.h"

#include <cstdio>

#include "VoRarEzu/scoped_handle.h"
#include "zizer/registry_text.h"

const VersionTriple IeVersion::kIVer101(4, 40, 308);
const VersionTriple IeVersion::kIVer102(4, 40, 520);
const VersionTriple IeVersion::kIVer103(4, 70, 1155);

IeVersion& IeVersion::Instance() {
  static IeVersion* const instance = new IeVersion;
  return *instance;
}

VersionTriple IeVersion::Get() {
  if (m_known) return m_version;
  HKEY opened = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Internet Explorer", 0, KEY_QUERY_VALUE, &opened) !=
      ERROR_SUCCESS)
    return VersionTriple();
  const ScopedRegistryKey key(opened);
  VersionTriple version;
  char text[kRegistryTextRoom + 1];
  if (ReadRegistryText(key.Get(), "Version", text)) {
    std::sscanf(text, "%u.%u.%u", &version.first, &version.second, &version.third);
  } else if (ReadRegistryText(key.Get(), "IVer", text)) {
    bool known = true;
    if (lstrcmpiA(text, "101") == 0) {
      version = kIVer101;
    } else if (lstrcmpiA(text, "102") == 0) {
      version = kIVer102;
    } else if (lstrcmpiA(text, "103") == 0) {
      version = kIVer103;
    } else {
      known = false;
    }
    unsigned build = 0;
    if (known && ReadRegistryText(key.Get(), "Build", text) && std::sscanf(text, "%u", &build) == 1)
      version.third = build;
  }
  if (version.first != 0) {
    m_version = version;
    m_known = true;
  }
  return version;
}
