#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testing/child_case.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace registry_test {

namespace {

using winplat::testing::FreshMachine;

LONG SetString(HKEY key, const char* name, const std::string& text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1));
}

TEST(RegistryApi, CreateSetQueryAndDispositions) {
  FreshMachine machine;
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quarvel\\Evaluators", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  DWORD width = 640;
  ASSERT_EQ(RegSetValueExA(key, "Main Window Width", 0, REG_DWORD, reinterpret_cast<BYTE*>(&width), sizeof width),
            ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\quarvel\\EVALUATORS", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_QUERY_VALUE, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  DWORD type = 0, size = 0, read = 0;
  // The probe gives type and size; a short buffer 234 with the size; then the bytes.
  ASSERT_EQ(RegQueryValueExA(key, "main window width", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(size, sizeof(DWORD));
  BYTE small[2];
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExA(key, "Main Window Width", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof(DWORD));
  size = sizeof read;
  ASSERT_EQ(RegQueryValueExA(key, "Main Window Width", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(read, 640u);
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);

  // The hive file keeps the first spelling of every name.
  std::string dump = winplat::Registry().Dump("HKCU\\software\\QUARVEL");
  EXPECT_NE(dump.find("[Software\\Quarvel\\Evaluators]"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"Main Window Width\"=4:80020000"), std::string::npos) << dump;
}

TEST(RegistryApi, OpenCodes) {
  FreshMachine machine;
  winplat::Registry().SetString("HKLM\\SOFTWARE\\Quarvel\\Test", "", "default");
  struct Case {
    HKEY root;
    const char* subKey;
    LONG code;
  } cases[] = {
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\Test", ERROR_SUCCESS},
      {HKEY_LOCAL_MACHINE, "software\\quarvel\\test\\", ERROR_SUCCESS},
      {HKEY_LOCAL_MACHINE, nullptr, ERROR_SUCCESS},  // the key itself
      {HKEY_LOCAL_MACHINE, "", ERROR_SUCCESS},
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\Missing", ERROR_FILE_NOT_FOUND},
      {HKEY_CLASSES_ROOT, "", ERROR_SUCCESS},
      {nullptr, "SOFTWARE", ERROR_INVALID_HANDLE},
      {HKEY_PERFORMANCE_DATA, "", ERROR_INVALID_HANDLE},
      {HKEY_DYN_DATA, "", ERROR_INVALID_HANDLE},
      {reinterpret_cast<HKEY>(0x1234), "", ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(c.root, c.subKey, 0, KEY_QUERY_VALUE, &key), c.code) << (c.subKey ? c.subKey : "null");
    if (c.code == ERROR_SUCCESS) RegCloseKey(key);
  }
  // A null value name is the default value.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\Test", 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
  char text[16] = {};
  DWORD size = sizeof text, type = 0;
  EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "default");
  EXPECT_EQ(size, 8u);
  // A handle opened for reading cannot write.
  EXPECT_EQ(SetString(key, "x", "y"), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
  EXPECT_EQ(RegQueryValueExA(HKEY_PERFORMANCE_DATA, "x", nullptr, &type, nullptr, &size), ERROR_INVALID_HANDLE);
}

TEST(RegistryApi, SeedsOfTheProfile) {
  FreshMachine machine;
  auto version = winplat::Registry().GetValue("HKLM\\Software\\Microsoft\\Internet Explorer", "Version");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(version->data.data())), "6.0.2900.2180");
  auto product =
      winplat::Registry().GetValue("HKLM\\SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType");
  ASSERT_TRUE(product);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(product->data.data())), "WinNT");
  // "expand:" keeps the variables for their reader.
  auto path =
      winplat::Registry().GetValue("HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", "PATH");
  ASSERT_TRUE(path);
  EXPECT_EQ(path->type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(std::string(path->data.begin(), path->data.end()),
            std::string("%SystemRoot%\\system32;%SystemRoot%;%SystemRoot%\\System32\\Wbem") + '\0');
  // SOFTWARE: Local System and Administrators full, Power Users all but the access list,
  // Users read, all inheritable.
  auto security = winplat::Registry().Security("HKLM\\SOFTWARE");
  ASSERT_TRUE(security);
  ASSERT_EQ(security->dacl.size(), 4u);
  EXPECT_EQ(winplat::SidText(security->dacl[0].sid), "S-1-5-18");
  EXPECT_EQ(security->dacl[0].mask, static_cast<DWORD>(KEY_ALL_ACCESS));
  EXPECT_EQ(winplat::SidText(security->dacl[1].sid), "S-1-5-32-544");
  EXPECT_EQ(winplat::SidText(security->dacl[2].sid), "S-1-5-32-547");
  EXPECT_EQ(security->dacl[2].mask, static_cast<DWORD>(KEY_READ | KEY_WRITE | DELETE));
  EXPECT_EQ(winplat::SidText(security->dacl[3].sid), "S-1-5-32-545");
  EXPECT_EQ(security->dacl[3].mask, static_cast<DWORD>(KEY_READ));
  for (const auto& ace : security->dacl) EXPECT_TRUE(ace.flags & CONTAINER_INHERIT_ACE);
}

TEST(RegistryApi, OddNamesSurviveTheHiveFile) {
  FreshMachine machine;
  const std::string key = "HKLM\\SOFTWARE\\[odd] 100% =\"x\"";
  const std::string names[] = {"", "a=b", "quote\"", "new\nline", "%41", "back\\slash", "[x]", "caf\xE9"};
  for (const std::string& name : names) winplat::Registry().SetString(key, name, "v:" + name);
  // Forget what this process holds, so the hive file is read again.
  winplat::ResetInProcessState();
  for (const std::string& name : names) {
    auto value = winplat::Registry().GetValue(key, name);
    ASSERT_TRUE(value) << name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(value->data.data())), "v:" + name);
  }
  // Names compare without case, Latin-1 letters included under code page 1252.
  EXPECT_TRUE(winplat::Registry().GetValue("hklm\\software\\[ODD] 100% =\"X\"", "CAF\xC9"));
  EXPECT_NE(winplat::Registry().Dump(key).find("[SOFTWARE\\%5Bodd%5D 100%25 %3D%22x%22]"), std::string::npos)
      << winplat::Registry().Dump(key);
}

TEST(RegistryApi, DoubleByteNamesFoldOnlyTheirLetters) {
  FreshMachine machine;
  machine.SetCodePages(932);
  // "\x82\x61" and "\x82\x41" are two different double-byte characters.
  winplat::Registry().SetString("HKCU\\Software\\k\x82\x61", "v", "lower");
  winplat::Registry().SetString("HKCU\\Software\\k\x82\x41", "v", "upper");
  auto lower = winplat::Registry().GetValue("HKCU\\Software\\K\x82\x61", "V");
  ASSERT_TRUE(lower);
  EXPECT_STREQ(reinterpret_cast<const char*>(lower->data.data()), "lower");
  auto upper = winplat::Registry().GetValue("HKCU\\Software\\k\x82\x41", "v");
  ASSERT_TRUE(upper);
  EXPECT_STREQ(reinterpret_cast<const char*>(upper->data.data()), "upper");
}

TEST(RegistryApi, HiveFilesArePrivate) {
  FreshMachine machine;
  winplat::Registry().SetString("HKCU\\Software\\Quarvel", "x", "y");
  winplat::Registry().SetString("HKLM\\SOFTWARE\\Quarvel", "x", "y");
  struct stat st;
  ASSERT_EQ(stat((machine.Root() + "/registry").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((machine.Root() + "/registry/HKLM.hive").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string userHive = machine.Root() + "/registry/users/" + winplat::CurrentUserSidText() + ".hive";
  ASSERT_EQ(stat(userHive.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Descriptor of the server key: Local System and Administrators full, inherited, protected.
struct ProtectedDescriptor {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  alignas(DWORD) BYTE system[SECURITY_MAX_SID_SIZE];
  alignas(DWORD) BYTE admins[SECURITY_MAX_SID_SIZE];
  PACL acl = nullptr;
  SECURITY_DESCRIPTOR sd;
  SECURITY_ATTRIBUTES sa;

  ProtectedDescriptor() {
    InitializeSid(system, &nt, 1);
    *GetSidSubAuthority(system, 0) = SECURITY_LOCAL_SYSTEM_RID;
    InitializeSid(admins, &nt, 2);
    *GetSidSubAuthority(admins, 0) = SECURITY_BUILTIN_DOMAIN_RID;
    *GetSidSubAuthority(admins, 1) = DOMAIN_ALIAS_RID_ADMINS;
    EXPLICIT_ACCESS_A entries[2] = {};
    BYTE* sids[2] = {system, admins};
    for (int i = 0; i < 2; ++i) {
      entries[i].grfAccessPermissions = KEY_ALL_ACCESS;
      entries[i].grfAccessMode = SET_ACCESS;
      entries[i].grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
      entries[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
      entries[i].Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
      entries[i].Trustee.ptstrName = reinterpret_cast<LPSTR>(sids[i]);
    }
    EXPECT_EQ(SetEntriesInAclA(2, entries, nullptr, &acl), ERROR_SUCCESS);
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
    sd.Control |= SE_DACL_PROTECTED;
    sa = {sizeof sa, &sd, FALSE};
  }
  ~ProtectedDescriptor() { LocalFree(reinterpret_cast<HLOCAL>(acl)); }
};

TEST(RegistryAccess, ProtectedKeyAndPlainUser) {
  FreshMachine machine;
  ProtectedDescriptor descriptor;
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\Server", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, &descriptor.sa, &key, &disposition),
            ERROR_SUCCESS);
  RegCloseKey(key);
  auto security = winplat::Registry().Security("HKLM\\SOFTWARE\\Quarvel\\Server");
  ASSERT_TRUE(security);
  EXPECT_EQ(security->control & (SE_DACL_PRESENT | SE_DACL_PROTECTED), SE_DACL_PRESENT | SE_DACL_PROTECTED);
  ASSERT_EQ(security->dacl.size(), 2u);
  EXPECT_EQ(winplat::SidText(security->dacl[0].sid), "S-1-5-18");
  EXPECT_EQ(winplat::SidText(security->dacl[1].sid), "S-1-5-32-544");
  for (const auto& ace : security->dacl) {
    EXPECT_EQ(ace.type, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(ace.mask, static_cast<DWORD>(KEY_ALL_ACCESS));
    EXPECT_EQ(ace.flags, SUB_CONTAINERS_AND_OBJECTS_INHERIT);
  }
  // The parent made on the way inherits from SOFTWARE.
  auto parent = winplat::Registry().Security("HKLM\\SOFTWARE\\Quarvel");
  ASSERT_TRUE(parent);
  ASSERT_EQ(parent->dacl.size(), 4u);
  EXPECT_TRUE(parent->dacl[3].flags & INHERITED_ACE);

  // An existing key keeps its own descriptor when created again without one.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\Server", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);
  EXPECT_EQ(winplat::Registry().Security("HKLM\\SOFTWARE\\Quarvel\\Server"), security);

  machine.SetCurrentUser("User");
  struct Case {
    const char* subKey;
    REGSAM access;
    LONG code;
  } cases[] = {
      {"SOFTWARE\\Quarvel", KEY_READ, ERROR_SUCCESS},
      {"SOFTWARE\\Quarvel", KEY_SET_VALUE, ERROR_ACCESS_DENIED},
      {"SOFTWARE\\Quarvel\\Server", KEY_QUERY_VALUE, ERROR_ACCESS_DENIED},
      {"SOFTWARE\\Quarvel\\Server", GENERIC_READ, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, c.subKey, 0, c.access, &key), c.code) << c.subKey;
    if (key) RegCloseKey(key);
  }
  // Creating below SOFTWARE needs KEY_CREATE_SUB_KEY there; the user's own hive is open.
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\Other", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_SET_VALUE, nullptr, &key, &disposition),
            ERROR_ACCESS_DENIED);
  EXPECT_FALSE(winplat::Registry().Exists("HKLM\\SOFTWARE\\Quarvel\\Other"));
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quarvel", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                            nullptr, &key, &disposition),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST(RegistryAccess, EmptyDaclDeniesAndNullDaclAllows) {
  FreshMachine machine;
  winplat::KeySecurity empty;
  empty.control = SE_DACL_PRESENT;
  winplat::KeySecurity open = empty;
  open.nullDacl = true;
  winplat::Registry().CreateKey("HKLM\\SOFTWARE\\Closed", &empty);
  winplat::Registry().CreateKey("HKLM\\SOFTWARE\\Open", &open);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Closed", 0, KEY_QUERY_VALUE, &key), ERROR_ACCESS_DENIED);
  machine.SetCurrentUser("User");
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Open", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

// What setup lets the users of each system do with the machine's keys: NT 4.0 lets
// everybody change SOFTWARE; Windows 2000 and later let Power Users change SOFTWARE and
// its classes and Users only read them; only the administrators change SYSTEM; the 9x
// platform keeps no access lists.
TEST(RegistryAccess, WhatSetupGivesEachSystemsUsers) {
  const std::string powerUser = "None, Everyone, Power Users, Users, INTERACTIVE, Authenticated Users";
  const std::string user = "None, Everyone, Users, INTERACTIVE, Authenticated Users";
  struct Case {
    const char* profile;
    std::string groups;  // of the user "User", who runs the case; "" as the profile has them
    bool software, system;
  } cases[] = {
      {"xp-poweruser", "", true, false}, {"xp-user", "", false, false},           {"w2k-admin", powerUser, true, false},
      {"w2k-admin", user, false, false}, {"w2003-admin", powerUser, true, false}, {"nt4-sp6-admin", user, true, false},
      {"win98", user, true, true},
  };
  for (const Case& c : cases) {
    const std::string name = c.profile + (c.groups.empty() ? std::string() : ", " + c.groups);
    FreshMachine machine(c.profile);
    if (!c.groups.empty()) machine.SetProfileValue("user.User", "groups", c.groups);
    machine.SetCurrentUser("User");
    const LONG software = c.software ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    for (const char* path : {"SOFTWARE\\Quarvel\\Keys", "SOFTWARE\\Classes\\.hsf"}) {
      HKEY key = nullptr;
      EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                                &key, nullptr),
                software)
          << name << ": " << path;
      if (key) {
        EXPECT_EQ(SetString(key, "", "x"), ERROR_SUCCESS) << name << ": " << path;
        RegCloseKey(key);
        EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, path), ERROR_SUCCESS) << name << ": " << path;
      }
      key = nullptr;
      EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes", 0, KEY_READ, &key), ERROR_SUCCESS) << name;
      if (key) RegCloseKey(key);
    }
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Quarvel", 0,
                              nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr),
              c.system ? ERROR_SUCCESS : ERROR_ACCESS_DENIED)
        << name;
    if (key) RegCloseKey(key);
  }
}

TEST(RegistryApi, InjectedSetValueFailure) {
  FreshMachine machine;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quarvel", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  winplat::Faults().Add("RegSetValueExA", ERROR_DISK_FULL, 1);
  EXPECT_EQ(SetString(key, "a", "b"), ERROR_DISK_FULL);
  EXPECT_EQ(SetString(key, "a", "b"), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Child of the cases below: reads, or writes as the writer its role names.
CHILD_TEST(RegistryChild, Run) {
  const std::string r = qtest::ChildRole();
  if (r == "read") {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\quarvel\\EVALUATORS", 0, KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    DWORD value = 0, size = sizeof value;
    ASSERT_EQ(RegQueryValueExA(key, "main window width", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    ASSERT_EQ(value, 640u);
    RegCloseKey(key);
    return;
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quarvel\\Race", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (int i = 0; i < 200; ++i) {
    std::string name = r + "-" + std::to_string(i);
    ASSERT_EQ(SetString(key, name.c_str(), "v"), ERROR_SUCCESS);
  }
  RegCloseKey(key);
}

TEST(RegistryProcesses, SecondProcessReadsWhatTheFirstWrote) {
  FreshMachine machine;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quarvel\\Evaluators", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD width = 640;
  ASSERT_EQ(RegSetValueExA(key, "Main Window Width", 0, REG_DWORD, reinterpret_cast<BYTE*>(&width), sizeof width),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(qtest::RunChild("RegistryChild.Run", "read"), 0);
}

TEST(RegistryProcesses, ConcurrentWritersKeepEveryValue) {
  FreshMachine machine;
  // This process holds the hive too, and must see the children's changes.
  EXPECT_FALSE(winplat::Registry().GetValue("HKCU\\Software\\Quarvel\\Race", "a-0"));
  pid_t a = qtest::StartChild("RegistryChild.Run", "a");
  pid_t b = qtest::StartChild("RegistryChild.Run", "b");
  EXPECT_EQ(qtest::WaitChild(a), 0);
  EXPECT_EQ(qtest::WaitChild(b), 0);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quarvel\\Race", 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
  int found = 0;
  for (const char* writer : {"a", "b"}) {
    for (int i = 0; i < 200; ++i) {
      std::string name = std::string(writer) + "-" + std::to_string(i);
      DWORD size = 0;
      if (RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) ++found;
    }
  }
  RegCloseKey(key);
  EXPECT_EQ(found, 400);
}

}  // namespace

}  // namespace registry_test
