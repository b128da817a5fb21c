// The browser version, read from the registry.
#include "zizer/ie_version.h"

#include <cstdio>

#include "VoRarEzu/scoped_handle.h"
#include "win/advapi.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "zizer/registry_text.h"

const VersionTriple IeVersion::kIVer101(4, 40, 308);
const VersionTriple IeVersion::kIVer102(4, 40, 520);
const VersionTriple IeVersion::kIVer103(4, 70, 1155);
const char IeVersion::kKeyPath[] = "Software\\Microsoft\\Internet Explorer";

namespace {

// Whether a registry result only says that the key or value is not there (or, for a
// value, too long to be a version): no browser, rather than a registry that failed.
bool NotThere(LONG result) { return result == ERROR_FILE_NOT_FOUND || result == ERROR_MORE_DATA; }

}  // namespace

IeVersion& IeVersion::Instance() {
  static IeVersion* const instance = new IeVersion;
  return *instance;
}

VersionTriple IeVersion::Get() {
  if (m_known) return m_version;
  m_failure = ERROR_SUCCESS;
  HKEY opened = nullptr;
  const LONG open = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_QUERY_VALUE, &opened);
  if (open != ERROR_SUCCESS) {
    if (open != ERROR_FILE_NOT_FOUND) m_failure = open;
    return VersionTriple();
  }
  const ScopedRegistryKey key(opened);
  // A value's text; false when it cannot be read, keeping a failure that is not "not there".
  const auto read = [&](const char* name, char(&text)[kRegistryTextRoom + 1]) {
    const LONG result = QueryRegistryText(key.Get(), name, text);
    if (result != ERROR_SUCCESS && !NotThere(result) && m_failure == ERROR_SUCCESS) m_failure = result;
    return result == ERROR_SUCCESS;
  };
  VersionTriple version;
  char text[kRegistryTextRoom + 1];
  if (read("Version", text)) {
    std::sscanf(text, "%u.%u.%u", &version.first, &version.second, &version.third);
  } else if (m_failure == ERROR_SUCCESS && read("IVer", text)) {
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
    if (known && read("Build", text) && std::sscanf(text, "%u", &build) == 1) version.third = build;
  }
  if (version.first != 0) {
    m_version = version;
    m_known = true;
    m_failure = ERROR_SUCCESS;
  }
  return version;
}
