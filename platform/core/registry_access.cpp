// Test access to the registry by full path, without access checks.
#include <algorithm>
#include <cstring>

#include "hive_text.h"
#include "win/advapi_registry.h"
#include "win/errors.h"
#include "winplat/ini.h"
#include "winplat/registry.h"

namespace winplat {

std::optional<std::pair<std::string, std::string>> HiveOfPath(const std::string& fullPath) {
  size_t slash = fullPath.find('\\');
  std::string root = fullPath.substr(0, slash);
  std::string rest = slash == std::string::npos ? "" : fullPath.substr(slash + 1);
  auto join = [&](const std::string& base) { return rest.empty() ? base : base + "\\" + rest; };
  if (EqualNoCase(root, "HKLM") || EqualNoCase(root, "HKEY_LOCAL_MACHINE")) return std::make_pair("HKLM", rest);
  if (EqualNoCase(root, "HKCU") || EqualNoCase(root, "HKEY_CURRENT_USER"))
    return std::make_pair(CurrentUserSidText(), rest);
  if (EqualNoCase(root, "HKCR") || EqualNoCase(root, "HKEY_CLASSES_ROOT"))
    return std::make_pair(std::string("HKLM"), join("SOFTWARE\\Classes"));
  if (EqualNoCase(root, "HKEY_CURRENT_CONFIG"))
    return std::make_pair(std::string("HKLM"), join("SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current"));
  if (EqualNoCase(root, "HKU") || EqualNoCase(root, "HKEY_USERS")) {
    size_t next = rest.find('\\');
    std::string sid = rest.substr(0, next);
    if (SidFromText(sid).empty()) return std::nullopt;
    return std::make_pair(sid, next == std::string::npos ? "" : rest.substr(next + 1));
  }
  return std::nullopt;
}

bool RegistryAccess::CreateKey(const std::string& path, const KeySecurity* security) {
  auto where = HiveOfPath(path);
  return where && hive::CreateKey(where->first, where->second, security);
}

bool RegistryAccess::SetValue(const std::string& path, const std::string& name, DWORD type,
                              const std::vector<BYTE>& data) {
  auto where = HiveOfPath(path);
  if (!where) return false;
  hive::CreateKey(where->first, where->second, nullptr);
  return hive::SetValue(where->first, where->second, {name, type, data});
}

bool RegistryAccess::SetString(const std::string& path, const std::string& name, const std::string& text) {
  std::vector<BYTE> data(text.begin(), text.end());
  data.push_back(0);
  return SetValue(path, name, REG_SZ, data);
}

bool RegistryAccess::SetDword(const std::string& path, const std::string& name, DWORD value) {
  std::vector<BYTE> data(sizeof value);
  std::memcpy(data.data(), &value, sizeof value);
  return SetValue(path, name, REG_DWORD, data);
}

std::optional<HiveValue> RegistryAccess::GetValue(const std::string& path, const std::string& name) {
  auto where = HiveOfPath(path);
  if (!where) return std::nullopt;
  return hive::GetValue(where->first, where->second, name);
}

std::optional<KeySecurity> RegistryAccess::Security(const std::string& path) {
  auto where = HiveOfPath(path);
  if (!where) return std::nullopt;
  return hive::KeySecurityOf(where->first, where->second);
}

bool RegistryAccess::Exists(const std::string& path) {
  auto where = HiveOfPath(path);
  return where && hive::FindKey(where->first, where->second).has_value();
}

bool RegistryAccess::DeleteKey(const std::string& path) {
  auto where = HiveOfPath(path);
  return where && hive::DeleteKey(where->first, where->second);
}

std::string RegistryAccess::Dump(const std::string& path) {
  auto where = HiveOfPath(path);
  return where ? hive::Dump(where->first, where->second) : "";
}

namespace {

bool TreeDeletable(const std::string& hiveName, const std::string& path) {
  auto security = hive::KeySecurityOf(hiveName, path);
  if (!security || !KeyAccessAllowed(*security, DELETE)) return false;
  for (const std::string& sub : hive::SubKeys(hiveName, path))
    if (!TreeDeletable(hiveName, path + "\\" + sub)) return false;
  return true;
}

}  // namespace

DWORD DeleteKeyTree(const std::string& fullPath) {
  try {
    auto where = HiveOfPath(fullPath);
    if (!where || where->second.empty() || !hive::FindKey(where->first, where->second)) return ERROR_FILE_NOT_FOUND;
    if (!TreeDeletable(where->first, where->second)) return ERROR_ACCESS_DENIED;
    hive::DeleteKey(where->first, where->second);
    return ERROR_SUCCESS;
  } catch (const HiveError& error) {
    return error.Code();
  }
}

RegistryAccess& Registry() {
  static RegistryAccess* const access = new RegistryAccess;
  return *access;
}

std::vector<std::string> MultiStrings(const std::vector<BYTE>& data) {
  std::vector<std::string> strings;
  if (std::all_of(data.begin(), data.end(), [](BYTE b) { return b == 0; })) return strings;  // an empty list
  size_t end = data.size();
  if (end > 0 && data[end - 1] == 0) --end;
  std::string current;
  for (size_t i = 0; i < end; ++i) {
    if (data[i] == 0) {
      strings.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  if (!current.empty()) strings.push_back(current);
  return strings;
}

std::vector<BYTE> MultiData(const std::vector<std::string>& strings) {
  std::vector<BYTE> data;
  for (const std::string& s : strings) {
    data.insert(data.end(), s.begin(), s.end());
    data.push_back(0);
  }
  data.push_back(0);
  return data;
}

}  // namespace winplat
