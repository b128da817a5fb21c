// A new hive's content: the root descriptor and the profile's seeds ([hklm], [hkcu]).
#include <cstdlib>

#include "hive_text.h"
#include "win/advapi_security.h"
#include "winplat/machine.h"

namespace winplat {

namespace {

const DWORD kKeyAllAccess = KEY_ALL_ACCESS;
const DWORD kKeyRead = KEY_READ;
const BYTE kInherit = CONTAINER_INHERIT_ACE | OBJECT_INHERIT_ACE;

Ace Allow(const std::string& sid, DWORD mask) { return {ACCESS_ALLOWED_ACE_TYPE, kInherit, mask, SidFromText(sid)}; }

// Local System and Administrators full, Users read; inherited below.
KeySecurity MachineSecurity() {
  KeySecurity security;
  security.control = SE_DACL_PRESENT;
  security.dacl = {Allow("S-1-5-18", kKeyAllAccess), Allow("S-1-5-32-544", kKeyAllAccess),
                   Allow("S-1-5-32-545", kKeyRead)};
  return security;
}

// The user, Local System and Administrators full.
KeySecurity UserSecurity(const std::string& userSid) {
  KeySecurity security;
  security.control = SE_DACL_PRESENT;
  security.dacl = {Allow(userSid, kKeyAllAccess), Allow("S-1-5-18", kKeyAllAccess),
                   Allow("S-1-5-32-544", kKeyAllAccess)};
  return security;
}

HiveKey* MakePath(HiveKey& root, const std::string& path) {
  HiveKey* key = &root;
  for (const std::string& part : SplitKeyPath(path)) {
    HiveKey* next = key->Child(part);
    key = next ? next : key->AddChild(part, InheritedKeySecurity(key->security));
  }
  return key;
}

// "sz:text" (environment references expanded for `user`), "expand:text" (REG_EXPAND_SZ,
// kept as written), "dword:number"; anything else stores nothing.
void AddSeedValue(HiveKey& key, const std::string& name, const std::string& seed, const std::string& user) {
  HiveValue value;
  value.name = name;
  if (seed.rfind("sz:", 0) == 0) {
    value.type = REG_SZ;
    std::string text = ExpandEnvironmentText(seed.substr(3), user);
    value.data.assign(text.begin(), text.end());
    value.data.push_back(0);
  } else if (seed.rfind("expand:", 0) == 0) {
    value.type = REG_EXPAND_SZ;
    value.data.assign(seed.begin() + 7, seed.end());
    value.data.push_back(0);
  } else if (seed.rfind("dword:", 0) == 0) {
    value.type = REG_DWORD;
    DWORD number = static_cast<DWORD>(std::strtoul(seed.c_str() + 6, nullptr, 0));
    for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<BYTE>(number >> (8 * i)));
  } else {
    return;
  }
  key.values.push_back(std::move(value));
}

}  // namespace

HiveKey SeedHive(const std::string& hive) {
  HiveKey root;
  bool machine = hive == "HKLM";
  root.security = machine ? MachineSecurity() : UserSecurity(hive);
  if (machine) MakePath(root, "SOFTWARE")->security = MachineSecurity();
  const char* section = machine ? "hklm" : "hkcu";
  std::string user;
  if (!machine)
    if (auto account = FindAccountBySid(SidFromText(hive))) user = account->name;
  for (const std::string& entry : ProfileKeys(section)) {
    size_t bar = entry.find('|');
    HiveKey* key = MakePath(root, entry.substr(0, bar));
    if (bar != std::string::npos) AddSeedValue(*key, entry.substr(bar + 1), ProfileValue(section, entry), user);
  }
  return root;
}

}  // namespace winplat
