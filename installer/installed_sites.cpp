/*
 * Lists the product's sites recorded under the uninstall registry key, and derives a site name
 * from an install folder. ReadInstalledSites enumerates the key's subkeys and keeps those named
 * with the product word alone or followed by a hyphen and a suffix. It reads each kept subkey
 * through ReadSite, which takes InstallDir or, failing that, the folder of the quoted uninstaller.
 * A site that cannot be read is skipped, and a key that cannot be listed yields no sites.
 */
#include "installer/installed_sites.h"

#include "VoRarEzu/path_utils.h"
#include "installer/product_texts.h"
#include "installer/reg_keys.h"
#include "installer/reg_values.h"
#include "win/win.h"

namespace {

const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.c_str()); }

// The first characters of `text` equal `prefix`, without regard to case
// (double-byte characters counted once).
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return _mbsnicmp(Bytes(text), Bytes(prefix), prefix.size()) == 0;
}

CodePageText Ansi(const std::string& text) { return CodePageText(text, 0, kTextAll, GetACP()); }

// The folder of the quoted program at the start of an "UninstallString".
std::string FolderOfUninstaller(const std::string& uninstallString) {
  if (uninstallString.empty() || uninstallString[0] != '"') throw InvalidUninstData();
  const size_t close = uninstallString.find('"', 1);
  const std::string program = uninstallString.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  const std::string folder = SplitPath(Ansi(program), '\\').first.Str();
  // An empty folder throws InvalidUninstData, as does a string not starting with a quote;
  // ReadInstalledSites then leaves the site out.
  if (folder.empty()) throw InvalidUninstData();
  return folder;
}

InstalledSite ReadSite(const std::string& name) {
  const std::string key = std::string(kUninstallKeyPath) + "\\" + name;
  InstalledSite site;
  site.name = name;
  RUDuv::RegStringReader(HKEY_LOCAL_MACHINE, key.c_str(), "Version", site.version, true);
  const RUDuv::RegQueryKeyEx installDir(("HKEY_LOCAL_MACHINE\\" + key).c_str(), "InstallDir", site.installDir, true);
  // The InstallDir read reports failure through Failed() rather than ending the read, so the
  // folder then comes from UninstallString.
  if (installDir.Failed()) {
    std::string uninstallString;
    RUDuv::RegStringReader(HKEY_LOCAL_MACHINE, key.c_str(), "UninstallString", uninstallString, true);
    site.installDir = FolderOfUninstaller(uninstallString);
  }
  return site;
}

}  // namespace

std::vector<InstalledSite> ReadInstalledSites(const std::string& productWord) {
  std::vector<RUDuv::RegKeyListEntry> keys;
  try {
    RUDuv::RegKeyLister lister(HKEY_LOCAL_MACHINE, kUninstallKeyPath, keys, RUDuv::RegKeyLister::kSubKeys);
  } catch (const std::exception&) {
    // An uninstall key that cannot be listed means no installed sites, not an error.
    return {};
  }
  const std::string sitePrefix = productWord + "-";
  std::vector<InstalledSite> sites;
  for (const RUDuv::RegKeyListEntry& key : keys) {
    const bool defaultSite = _mbsicmp(Bytes(key.name), Bytes(productWord)) == 0;
    // Example: with word "srv", keys "srv" and "SRV-b" are read, while "srvx" is skipped for
    // lacking the hyphen.
    if (!defaultSite && !StartsWithNoCase(key.name, sitePrefix)) continue;
    try {
      sites.push_back(ReadSite(key.name));
    } catch (const std::exception&) {
      // A site that cannot be read is left out.
    }
  }
  return sites;
}

std::string SiteNameFromDirectory(const std::string& defaultSite, const std::string& installFolder) {
  const std::string last = SplitPath(Ansi(installFolder), '\\').second.Str();
  const std::string sitePrefix = std::string(kProductWord) + "-";
  if (!StartsWithNoCase(last, sitePrefix)) return defaultSite;
  // The prefix comes from kProductWord while the result starts with defaultSite, and the substr
  // keeps the hyphen. Example: with both "srv", folder C:\x\srv-b gives "srv-b" and C:\x\data
  // gives "srv".
  return defaultSite + last.substr(sitePrefix.size() - 1);
}
