// The browser version and the product options, read from the registry.
#include "zizer/ie_version.h"

#include <cstdio>

namespace {

const DWORD kValueRoom = 80;

// Reads a value (no type check) into `text` of kValueRoom bytes plus a terminator.
bool ReadValue(HKEY key, const char* name, char (&text)[kValueRoom + 1]) {
  DWORD size = kValueRoom;
  for (char& c : text) c = 0;
  return RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS;
}

// Opens HKLM "SYSTEM\CurrentControlSet\Control\ProductOptions" and reads one value.
bool ReadProductOption(const char* name, char (&text)[kValueRoom + 1]) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS)
    return false;
  bool read = ReadValue(key, name, text);
  RegCloseKey(key);
  return read;
}

}  // namespace

const VersionTriple IeVersion::kIVer101(4, 40, 308);
const VersionTriple IeVersion::kIVer102(4, 40, 520);
const VersionTriple IeVersion::kIVer103(4, 70, 1155);

IeVersion& IeVersion::Instance() {
  static IeVersion* const instance = new IeVersion;
  return *instance;
}

VersionTriple IeVersion::Get() {
  if (m_known) return m_version;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Internet Explorer", 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS)
    return VersionTriple();
  VersionTriple version;
  char text[kValueRoom + 1];
  if (ReadValue(key, "Version", text)) {
    std::sscanf(text, "%u.%u.%u", &version.first, &version.second, &version.third);
  } else if (ReadValue(key, "IVer", text)) {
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
    if (known && ReadValue(key, "Build", text) && std::sscanf(text, "%u", &build) == 1) version.third = build;
  }
  RegCloseKey(key);
  if (version.first != 0) {
    m_version = version;
    m_known = true;
  }
  return version;
}

bool ProductTypeFromRegistry(BYTE& productType) {
  char text[kValueRoom + 1];
  if (!ReadProductOption("ProductType", text)) return false;
  productType = 0;
  if (lstrcmpiA(text, "WinNT") == 0) productType = 1;
  if (lstrcmpiA(text, "LanmanNT") == 0) productType = 2;
  if (lstrcmpiA(text, "ServerNT") == 0) productType = 3;
  return true;
}

bool SuiteMaskFromRegistry(WORD& suiteMask) {
  char text[kValueRoom + 1];
  if (!ReadProductOption("ProductSuite", text)) return false;
  // Only the first string of a multi-string value counts.
  if (lstrcmpiA(text, "Enterprise") == 0) suiteMask |= 0x0002;
  if (lstrcmpiA(text, "Terminal Services") == 0) suiteMask |= 0x0010;
  return true;
}
