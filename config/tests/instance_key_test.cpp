// Instance names from the program's folder, and the product registry key with its
// protected access list, read back through the layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "VoRarEzu/containers/nocrt_alloc.h"
#include "VoRarEzu/exceptions.h"
#include "config/store/instance_names.h"
#include "config/store/product_registry_key.h"
#include "testing/child_case.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace instance_key_test {

namespace {

using winplat::testing::FreshMachine;

// Wraps narrow text in the machine's current ANSI code page, so the bytes above 0x7F in the paths
// are read in that code page.
CodePageText Ansi(const std::string& text) { return CodePageText(text.c_str(), text.size(), GetACP()); }

// A program path paired with the instance name its folder must yield.
struct InstanceCase {
  const char* programPath;
  const char* instance;
};

TEST(InstanceNames, FromProgramFolder) {
  FreshMachine machine;
  // The expectations make a folder give its name only when it begins with Halvern. A trailing
  // dash, spaces, dots, punctuation and non-ASCII bytes are dropped, while case, dashes and
  // underscores are kept. Any other folder, a root folder or no folder at all gives Halvern.
  const InstanceCase cases[] = {
      {"C:\\Program Files\\Halvern\\Halvern.exe", "Halvern"},
      {"C:\\Program Files\\Halvern-\\Halvern.exe", "Halvern"},
      {"C:\\Program Files\\halvern-Lab 2\\Halvern.exe", "halvern-Lab2"},
      {"C:\\Program Files\\Halvern-Lab.2\\Halvern.exe", "Halvern-Lab2"},
      {"C:\\Program Files\\HALVERN-x_y-z\\Halvern.exe", "HALVERN-x_y-z"},
      {"C:\\Program Files\\Halvern-!!\\Halvern.exe", "Halvern"},
      {"C:\\Program Files\\Halvern-\xE9\xFC\\Halvern.exe", "Halvern"},
      {"C:\\Program Files\\Server-Lab\\Halvern.exe", "Halvern"},
      {"C:\\Halvern.exe", "Halvern"},
      {"Halvern.exe", "Halvern"},
      {"Z:\\work\\Halvern-Test\\prog", "Halvern-Test"},
  };
  // Each case checks the instance name and the four names built from it: the key path under
  // SOFTWARE\Quarvel, and three Global\Quarvel object names with their suffixes.
  for (const InstanceCase& c : cases) {
    InstanceNames names;
    names.SetInstance(InstanceFromProgramPath(Ansi(c.programPath)));
    EXPECT_EQ(names.InstanceName().Str(), c.instance) << c.programPath;
    EXPECT_EQ(names.ProductKeyPath().Str(), std::string("SOFTWARE\\Quarvel\\") + c.instance) << c.programPath;
    EXPECT_EQ(names.ConfigChangeEventName().Str(), std::string("Global\\Quarvel") + c.instance + "ConfigChangeEvent")
        << c.programPath;
    EXPECT_EQ(names.SessionTableName().Str(), std::string("Global\\Quarvel") + c.instance + "SessionTable")
        << c.programPath;
    EXPECT_EQ(names.TunnelTableName().Str(), std::string("Global\\Quarvel") + c.instance + "TunnelTable")
        << c.programPath;
  }
}

// The installer's program file names its instance until the site is set.
TEST(InstanceNames, FromTheProgramFileAndRebuiltBySetInstance) {
  FreshMachine machine;
  // The variable is set only while the InstanceNames object is built. The names still read
  // Halvern-Lab after it is unset, so the instance is taken when the object is constructed.
  setenv("WINPLAT_MODULE_PATH", "C:\\Program Files\\Halvern-Lab\\HalvernInstaller.exe", 1);
  InstanceNames names;
  unsetenv("WINPLAT_MODULE_PATH");
  EXPECT_EQ(names.InstanceName().Str(), "Halvern-Lab");
  EXPECT_EQ(names.SessionTableName().Str(), "Global\\QuarvelHalvern-LabSessionTable");
  EXPECT_EQ(names.TunnelTableName().Str(), "Global\\QuarvelHalvern-LabTunnelTable");
  // SetInstance replaces the instance and rebuilds every name derived from it.
  names.SetInstance(Ansi("Halvern-x"));
  EXPECT_EQ(names.InstanceName().Str(), "Halvern-x");
  EXPECT_EQ(names.ProductKeyPath().Str(), "SOFTWARE\\Quarvel\\Halvern-x");
  EXPECT_EQ(names.ConfigChangeEventName().Str(), "Global\\QuarvelHalvern-xConfigChangeEvent");
  EXPECT_EQ(names.SessionTableName().Str(), "Global\\QuarvelHalvern-xSessionTable");
  EXPECT_EQ(names.TunnelTableName().Str(), "Global\\QuarvelHalvern-xTunnelTable");
}

TEST(InstanceNames, ProgramInstanceAndSetInstanceName) {
  FreshMachine machine;
  // The test program's folder is no instance folder.
  SetInstanceName(Ansi(""));
  EXPECT_EQ(GetInstanceName().Str(), "Halvern");
  EXPECT_EQ(GetProductKeyPath().Str(), "SOFTWARE\\Quarvel\\Halvern");
  EXPECT_EQ(GetConfigChangeEventName().Str(), "Global\\QuarvelHalvernConfigChangeEvent");
  SetInstanceName(Ansi("Halvern-B"));
  EXPECT_EQ(GetProductKeyPath().Str(), "SOFTWARE\\Quarvel\\Halvern-B");
  EXPECT_EQ(GetConfigChangeEventName().Str(), "Global\\QuarvelHalvern-BConfigChangeEvent");
  EXPECT_EQ(GetSessionTableName().Str(), "Global\\QuarvelHalvern-BSessionTable");
  EXPECT_EQ(GetTunnelTableName().Str(), "Global\\QuarvelHalvern-BTunnelTable");
  SetInstanceName(Ansi(""));
  EXPECT_EQ(GetInstanceName().Str(), "Halvern");
}

TEST(InstanceNames, NoGlobalPrefixBeforeWindows2000) {
  // Outside a child run, the case only starts a child that runs this same case and expects exit
  // code 0; the checks run in the child.
  if (!qtest::IsChildCase()) {
    EXPECT_EQ(qtest::RunChild("InstanceNames.NoGlobalPrefixBeforeWindows2000"), 0);
    return;
  }
  FreshMachine machine("nt4-sp5-admin");
  SetInstanceName(Ansi(""));
  EXPECT_EQ(GetConfigChangeEventName().Str(), "QuarvelHalvernConfigChangeEvent");
  EXPECT_EQ(GetSessionTableName().Str(), "QuarvelHalvernSessionTable");
  EXPECT_EQ(GetTunnelTableName().Str(), "QuarvelHalvernTunnelTable");
}

// The exception's narrow message text, compared word for word below.
std::string ErrorText(const TException& e) { return e.NarrowText().Str(); }

TEST(ProductKey, OpenWithoutKeyCreatesNothing) {
  FreshMachine machine;
  // Mode 0 on a missing key throws SystemError with Windows error 2 and creates no Quarvel key at
  // all.
  try {
    OpenProductRegistryKey(Ansi("Halvern"), 0);
    ADD_FAILURE() << "no exception";
  } catch (const SystemError& e) {
    EXPECT_EQ(ErrorText(e),
              "RegOpenKeyEx for SOFTWARE\\Quarvel\\Halvern failed: Windows error 2: The system cannot find the "
              "file specified.");
    EXPECT_EQ(e.ErrorCode(), 2u);
  }
  EXPECT_FALSE(winplat::Registry().Exists("HKLM\\SOFTWARE\\Quarvel"));
}

// The DACL of a key made by mode 1: Local System, then the Administrators, full key
// access inherited by objects and containers.
void ExpectInstanceDacl(const std::string& path, bool isProtected) {
  auto security = winplat::Registry().Security(path);
  ASSERT_TRUE(security.has_value());
  EXPECT_TRUE(security->control & SE_DACL_PRESENT);
  // The protected flag has to match both ways, so a key meant to be unprotected must not carry the
  // flag either.
  EXPECT_EQ((security->control & SE_DACL_PROTECTED) != 0, isProtected);
  // Asserting the count first keeps the loop from indexing past a shorter list.
  ASSERT_EQ(security->dacl.size(), 2u);
  const char* sids[] = {"S-1-5-18", "S-1-5-32-544"};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(security->dacl[i].type, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(security->dacl[i].mask, 0xF003Fu);
    EXPECT_EQ(security->dacl[i].flags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    EXPECT_EQ(winplat::SidText(security->dacl[i].sid), sids[i]);
  }
}

TEST(ProductKey, CreateGivesProtectedTwoEntryList) {
  FreshMachine machine;
  // Mode 1 creates the parent key and the instance key with a protected two-entry list, and
  // returns a handle that can write.
  HKEY key = OpenProductRegistryKey(Ansi("Halvern"), 1);
  ASSERT_NE(key, nullptr);
  // The handle has full access: writing works.
  const BYTE one = 1;
  EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_BINARY, &one, 1), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(winplat::Registry().Exists("HKLM\\SOFTWARE\\Quarvel"));
  ExpectInstanceDacl("HKLM\\SOFTWARE\\Quarvel\\Halvern", true);

  // Opened again, the key is found and its security stays.
  key = OpenProductRegistryKey(Ansi("Halvern"), 1);
  ASSERT_NE(key, nullptr);
  RegCloseKey(key);
  ExpectInstanceDacl("HKLM\\SOFTWARE\\Quarvel\\Halvern", true);

  // Another mode opens an existing key for query only.
  key = OpenProductRegistryKey(Ansi("Halvern"), 7);
  EXPECT_NE(RegSetValueExA(key, "x", 0, REG_BINARY, &one, 1), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST(ProductKey, ExistingKeyKeepsItsSecurity) {
  FreshMachine machine;
  winplat::KeySecurity open;
  open.control = SE_DACL_PRESENT;
  // The key is made beforehand with its own list: Everyone (S-1-1-0) may query and Administrators
  // get full access. Mode 1 must leave that list exactly as it is.
  open.dacl.push_back({ACCESS_ALLOWED_ACE_TYPE, 0, KEY_QUERY_VALUE, winplat::SidFromText("S-1-1-0")});
  open.dacl.push_back({ACCESS_ALLOWED_ACE_TYPE, 0, KEY_ALL_ACCESS, winplat::SidFromText("S-1-5-32-544")});
  ASSERT_TRUE(winplat::Registry().CreateKey("HKLM\\SOFTWARE\\Quarvel\\Halvern-Test", &open));
  // "\Halvern-Test" names the same key as "Halvern-Test".
  HKEY key = OpenProductRegistryKey(Ansi("\\Halvern-Test"), 1);
  ASSERT_NE(key, nullptr);
  RegCloseKey(key);
  EXPECT_EQ(winplat::Registry().Security("HKLM\\SOFTWARE\\Quarvel\\Halvern-Test"), open);
  // A leading backslash is dropped when the key path is built.
  EXPECT_EQ(ProductKeyPathOf(Ansi("\\Halvern-Test")).Str(), "SOFTWARE\\Quarvel\\Halvern-Test");
  EXPECT_EQ(ProductKeyPathOf(Ansi("Halvern-Test")).Str(), "SOFTWARE\\Quarvel\\Halvern-Test");
}

TEST(ProductKey, FailedAccessListMakesNoKey) {
  FreshMachine machine;
  // The two SIDs are made; the first access entry finds no memory.
  NoCrtFailAllocations(1, 2);
  try {
    OpenProductRegistryKey(Ansi("Halvern"), 1);
    ADD_FAILURE() << "no exception";
  } catch (const WException& e) {
    EXPECT_EQ(ErrorText(e), "ExplicitAccessList: no memory for an access entry");
  }
  // Turns injected allocation failures off again, so that later code allocates normally.
  NoCrtFailAllocations(0);
  EXPECT_FALSE(winplat::Registry().Exists("HKLM\\SOFTWARE\\Quarvel"));
}

TEST(ProductKey, NonAdministratorCannotCreate) {
  // A non-administrator is refused with Windows error 5 when creating the parent SOFTWARE\Quarvel
  // key.
  FreshMachine machine("xp-user");
  try {
    OpenProductRegistryKey(Ansi("Halvern"), 1);
    ADD_FAILURE() << "no exception";
  } catch (const SystemError& e) {
    EXPECT_EQ(ErrorText(e), "RegCreateKeyEx() for SOFTWARE\\Quarvel failed: Windows error 5: Access is denied.");
  }
}

TEST(ProductKey, UnprotectedBeforeWindows2000) {
  if (!qtest::IsChildCase()) {
    EXPECT_EQ(qtest::RunChild("ProductKey.UnprotectedBeforeWindows2000"), 0);
    return;
  }
  // On this older profile the key gets the same two entries, but its list is not protected.
  FreshMachine machine("nt4-sp5-admin");
  HKEY key = OpenProductRegistryKey(Ansi("Halvern"), 1);
  ASSERT_NE(key, nullptr);
  RegCloseKey(key);
  ExpectInstanceDacl("HKLM\\SOFTWARE\\Quarvel\\Halvern", false);
}

}  // namespace

}  // namespace instance_key_test
