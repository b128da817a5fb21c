// A new hive's content: the root descriptor and the profile's seeds ([hklm], [hkcu]).
#include <cstdlib>
#include <utility>
#include <vector>

#include "hive_text.h"
#include "win/advapi_registry.h"
#include "win/advapi_security.h"
#include "win/kernel_version.h"
#include "winplat/machine.h"

namespace winplat {

namespace {

const DWORD kKeyAllAccess = KEY_ALL_ACCESS;
const DWORD kKeyRead = KEY_READ;
// Read, set values, create sub-keys, delete: what a group may do that may change keys
// but not their access lists.
const DWORD kKeyChange = KEY_READ | KEY_WRITE | DELETE;
const BYTE kInherit = CONTAINER_INHERIT_ACE | OBJECT_INHERIT_ACE;

Ace Allow(const std::string& sid, DWORD mask) { return {ACCESS_ALLOWED_ACE_TYPE, kInherit, mask, SidFromText(sid)}; }

KeySecurity Listed(std::vector<Ace> dacl) {
  KeySecurity security;
  security.control = SE_DACL_PRESENT;
  security.dacl = std::move(dacl);
  return security;
}

// The system a profile plays, as far as the access lists of its keys go.
enum class System { k9x, kNt4, kNt5 };

System ProfileSystem() {
  auto number = [](const char* key, unsigned long fallback) {
    const std::string text = ProfileValue("os", key);
    return text.empty() ? fallback : std::strtoul(text.c_str(), nullptr, 0);
  };
  if (number("platform", VER_PLATFORM_WIN32_NT) != VER_PLATFORM_WIN32_NT) return System::k9x;
  return number("major", 5) < 5 ? System::kNt4 : System::kNt5;
}

// The machine hive's root: Local System and Administrators full, Users read; inherited
// below. The 9x platform keeps no access lists.
KeySecurity MachineSecurity(System system) {
  if (system == System::k9x) return {};
  return Listed(
      {Allow("S-1-5-18", kKeyAllAccess), Allow("S-1-5-32-544", kKeyAllAccess), Allow("S-1-5-32-545", kKeyRead)});
}

// SOFTWARE, and its classes below it, as setup leaves them: NT 4.0 lets Everyone change
// them; Windows 2000 and later let Power Users change them and Users read them.
KeySecurity SoftwareSecurity(System system) {
  switch (system) {
    case System::k9x:
      return {};
    case System::kNt4:
      return Listed(
          {Allow("S-1-5-18", kKeyAllAccess), Allow("S-1-5-32-544", kKeyAllAccess), Allow("S-1-1-0", kKeyChange)});
    case System::kNt5:
      break;
  }
  return Listed({Allow("S-1-5-18", kKeyAllAccess), Allow("S-1-5-32-544", kKeyAllAccess),
                 Allow("S-1-5-32-547", kKeyChange), Allow("S-1-5-32-545", kKeyRead)});
}

// The user, Local System and Administrators full.
KeySecurity UserSecurity(System system, const std::string& userSid) {
  if (system == System::k9x) return {};
  return Listed(
      {Allow(userSid, kKeyAllAccess), Allow("S-1-5-18", kKeyAllAccess), Allow("S-1-5-32-544", kKeyAllAccess)});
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
  const System system = ProfileSystem();
  HiveKey root;
  bool machine = hive == "HKLM";
  root.security = machine ? MachineSecurity(system) : UserSecurity(system, hive);
  if (machine) MakePath(root, "SOFTWARE")->security = SoftwareSecurity(system);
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
