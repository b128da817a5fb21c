// The registry wrappers on a fresh machine; other processes of the machine are this
// program run again with one child case.
#include <gtest/gtest.h>

#include <string>

#include "testing/child_case.h"
#include "winplat/testing.h"
#include "winwrap/registry.h"

namespace registry_test {

namespace {

using winplat::testing::FreshMachine;
using namespace RUDuv;

// Written with the long root name, while the child reads it back as hkcu in mixed case, so that
// read checks that root, key and value names match without regard to case.
const char kEvaluators[] = "HKEY_CURRENT_USER\\Software\\Quarvel\\Evaluators";

// The one-line text of the wrapped call's state, as in "RegSetValueExA() succeeded." or "<call>()
// failed: Windows error: <code>: <message>".
std::u16string Text(const WinErrorInfo& state) { return state.Description().Str(); }

// Copies the string's bytes into a datavect without a terminating zero, so "columns" gives 7
// bytes.
datavect<unsigned char> Bytes(const std::string& text) {
  datavect<unsigned char> out;
  out.Assign(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()));
  return out;
}

TEST(RegistryWrapper, RootNames) {
  FreshMachine machine;
  struct Case {
    const char* name;
    HKEY root;
  } cases[] = {
      {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {"hkey_current_config", HKEY_CURRENT_CONFIG},
      {"HKCU", HKEY_CURRENT_USER},
      {"hkey_Current_User", HKEY_CURRENT_USER},
      {"hklm", HKEY_LOCAL_MACHINE},
      {"HKEY_USERS", HKEY_USERS},
      {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
      {"HKEY_DYN_DATA", HKEY_DYN_DATA},
      {"HKCR", nullptr},
      {"HKU", nullptr},
      {"", nullptr},
  };
  // Long names match in any case, and HKCU and HKLM are accepted as short forms. HKCR, HKU and an
  // empty name give nullptr.
  for (const Case& c : cases) EXPECT_EQ(RegRootFromName(c.name), c.root) << c.name;
  // Only splits the text, keeping the trailing backslash in the subkey; construction succeeds
  // without opening the key.
  RegKey key("HKLM\\SOFTWARE\\Quarvel\\");
  EXPECT_EQ(key.Root(), HKEY_LOCAL_MACHINE);
  EXPECT_EQ(key.SubKey(), "SOFTWARE\\Quarvel\\");
  EXPECT_TRUE(key.Succeeded());
  EXPECT_FALSE(key.IsOpen());
  RegKey bare("HKCU");
  // A bare root name leaves an empty subkey.
  EXPECT_EQ(bare.SubKey(), "");
}

TEST(RegistryWrapper, DwordWriterCreatesKeysAndAnotherProcessReads) {
  FreshMachine machine;
  DWORD width = 640;
  RegKeyCreator first(kEvaluators, "Main Window Width", &width, false);
  ASSERT_TRUE(first.Succeeded());
  // The key is absent on a fresh machine, so the first writer creates it and reports
  // REG_CREATED_NEW_KEY (1). The second writer opens the existing key and reports
  // REG_OPENED_EXISTING_KEY (2).
  EXPECT_EQ(first.Disposition(), 1u);
  RegKeyCreator second(kEvaluators, "Main Window Height", 480u, false);
  EXPECT_EQ(second.Disposition(), 2u);
  EXPECT_EQ(Text(second), u"RegSetValueExA() succeeded.");
  // The child runs this same program again as another process with the role "read", so it sees the
  // value only if the value reached the machine's registry.
  EXPECT_EQ(qtest::RunChild("RegistryWrapperChild.Run", "read"), 0);
  // The dump is asked for with an upper-case path but lists the key with the case it was created
  // with.
  std::string dump = winplat::Registry().Dump("HKCU\\SOFTWARE\\QUARVEL");
  EXPECT_NE(dump.find("[Software\\Quarvel\\Evaluators]"), std::string::npos) << dump;
  // 640 is 0x280, which is stored little-endian as the bytes 80 02 00 00 with type 4 (REG_DWORD).
  EXPECT_NE(dump.find("\"Main Window Width\"=4:80020000"), std::string::npos) << dump;
}

TEST(RegistryWrapper, ConcurrentWritersKeepAllValues) {
  FreshMachine machine;
  pid_t a = qtest::StartChild("RegistryWrapperChild.Run", "a");
  // Both writers are started before either is waited for, so their creations of the same Columns
  // key and their value writes can interleave.
  pid_t b = qtest::StartChild("RegistryWrapperChild.Run", "b");
  EXPECT_EQ(qtest::WaitChild(a), 0);
  EXPECT_EQ(qtest::WaitChild(b), 0);
  int found = 0;
  for (const char* writer : {"a", "b"}) {
    for (int i = 0; i < 200; ++i) {
      DWORD value = 0;
      std::string name = std::string(writer) + std::to_string(i);
      RegQueryKeyEx reader("HKCU\\Software\\Quarvel\\Columns", name.c_str(), value);
      if (reader.Succeeded() && value == static_cast<DWORD>(i)) ++found;
    }
  }
  // Each writer stores 200 names, a0..a199 and b0..b199, each holding its own index, so 400 means
  // neither process lost a write to the other.
  EXPECT_EQ(found, 400);
}

// Child of the cases above: reads, or writes as the writer its role names.
CHILD_TEST(RegistryWrapperChild, Run) {
  const std::string role = qtest::ChildRole();
  if (role == "read") {
    DWORD value = 0;
    RegQueryKeyEx reader("hkcu\\SOFTWARE\\quarvel\\EVALUATORS", "main window width", value);
    ASSERT_TRUE(reader.Succeeded());
    ASSERT_EQ(value, 640u);
    return;
  }
  // Roles "a" and "b" write the value i under the name role+i. Each write creates or opens the
  // shared key on its own.
  for (DWORD i = 0; i < 200; ++i) {
    std::string name = role + std::to_string(i);
    RegKeyCreator writer("HKCU\\Software\\Quarvel\\Columns", name.c_str(), i, false);
    ASSERT_TRUE(writer.Succeeded());
  }
}

TEST(RegistryWrapper, ReaderFailuresLeaveTheOutputAlone) {
  FreshMachine machine;
  winplat::Registry().SetString("HKLM\\SOFTWARE\\Quarvel\\Test", "Text", "640");
  // Two bytes under REG_DWORD, against the four the reader needs, so this case fails at the query.
  winplat::Registry().SetValue("HKLM\\SOFTWARE\\Quarvel\\Test", "Short", REG_DWORD, {0x80, 0x02});
  struct Case {
    const char* path;
    const char* name;
    DWORD code;
    const char16_t* description;
  } cases[] = {
      {"HKLM\\SOFTWARE\\Quarvel\\Missing", "x", 2,
       u"RegOpenKeyExA() failed: Windows error: 2: The system cannot find the file specified."},
      {"HKCR\\x", "x", 6, nullptr},
      {"HKLM\\SOFTWARE\\Quarvel\\Test", "Nothing", 2, nullptr},
      {"HKLM\\SOFTWARE\\Quarvel\\Test", "Text", 1804, nullptr},
      {"HKLM\\SOFTWARE\\Quarvel\\Test", "Short", 13, nullptr},
  };
  // The failing call for each case. The missing key and the HKCR path fail at opening, since
  // RootNames shows HKCR is no root name. The missing value, the text and the short value fail at
  // the query.
  const char16_t* calls[] = {u"RegOpenKeyExA()", u"RegOpenKeyExA()", u"RegQueryValueExA()", u"RegQueryValueExA()",
                             u"RegQueryValueExA()"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // A sentinel that every failing case must leave unchanged.
    DWORD out = 12345;
    RegQueryKeyEx reader(c.path, c.name, out);
    EXPECT_EQ(reader.GetCode(), c.code) << c.path << " " << c.name;
    EXPECT_EQ(reader.CallName().Str(), std::u16string(calls[i])) << c.path << " " << c.name;
    if (c.description) {
      EXPECT_EQ(Text(reader), c.description);
    }
    EXPECT_EQ(out, 12345u);
  }
  // The byte reader checks the type unless asked for any.
  datavect<unsigned char> out = Bytes("keep");
  RegValueReader binary("HKLM\\SOFTWARE\\Quarvel\\Test", "Text", out, REG_BINARY);
  EXPECT_EQ(binary.GetCode(), 1804u);
  EXPECT_EQ(std::string(out.Begin(), out.End()), "keep");
  // 0xFFFFFFFF accepts any type, so the REG_SZ data comes back with its terminating zero: four
  // bytes for "640".
  RegValueReader any("HKLM\\SOFTWARE\\Quarvel\\Test", "Text", out, 0xFFFFFFFF);
  ASSERT_TRUE(any.Succeeded());
  EXPECT_EQ(any.Type(), static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::string(out.Begin(), out.End()), std::string("640", 4));
}

TEST(RegistryWrapper, DefaultValueRootKeyAndBigEndian) {
  FreshMachine machine;
  // An empty value name writes the key's default value.
  RegValueWriter writer("HKCU\\Software\\Quarvel", "", Bytes("columns"), REG_BINARY);
  ASSERT_TRUE(writer.Succeeded());
  auto stored = winplat::Registry().GetValue("HKCU\\Software\\Quarvel", "");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->type, static_cast<DWORD>(REG_BINARY));
  datavect<unsigned char> out;
  RegValueReader reader("HKCU\\Software\\Quarvel", "", out, REG_BINARY);
  ASSERT_TRUE(reader.Succeeded());
  EXPECT_EQ(std::string(out.Begin(), out.End()), "columns");

  // A bare root name, with or without a backslash, addresses the root key.
  winplat::Registry().SetDword("HKCU", "Top", 7);
  // Both spellings parse to the root with an empty subkey, so the value is read from HKCU itself.
  for (const char* path : {"HKCU", "HKCU\\"}) {
    DWORD value = 0;
    RegQueryKeyEx top(path, "Top", value);
    EXPECT_TRUE(top.Succeeded()) << path;
    EXPECT_EQ(value, 7u) << path;
  }

  // Big-endian values are stored most significant byte first and read back unchanged.
  RegKeyCreator big("HKCU\\Software\\Quarvel", "Big", 0x01020304u, true);
  ASSERT_TRUE(big.Succeeded());
  auto bigValue = winplat::Registry().GetValue("HKCU\\Software\\Quarvel", "Big");
  ASSERT_TRUE(bigValue);
  EXPECT_EQ(bigValue->type, static_cast<DWORD>(REG_DWORD_BIG_ENDIAN));
  // With the big-endian flag set, 0x01020304 is stored as the bytes 01 02 03 04 under
  // REG_DWORD_BIG_ENDIAN. The query at the end turns it back into the same number.
  EXPECT_EQ(bigValue->data, (std::vector<BYTE>{1, 2, 3, 4}));
  DWORD value = 0;
  RegQueryKeyEx back("HKCU\\Software\\Quarvel", "Big", value);
  EXPECT_EQ(value, 0x01020304u);
}

TEST(RegistryWrapper, PlainUserCannotWriteMachineSettings) {
  FreshMachine machine("xp-user");
  // The xp-user profile cannot create keys under HKLM, so the failure is reported at
  // RegCreateKeyExA and the value is never set.
  RegKeyCreator writer("HKLM\\SOFTWARE\\Quarvel", "Main Window Width", 640u, false);
  EXPECT_EQ(Text(writer), u"RegCreateKeyExA() failed: Windows error: 5: Access is denied.");
  // The key exists by now, so the fault, given the count 1, lands on the value write, and CallName
  // names that step.
  winplat::Faults().Add("RegSetValueExA", ERROR_DISK_FULL, 1);
  RegKeyCreator failing(kEvaluators, "x", 1u, false);
  EXPECT_EQ(failing.GetCode(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(failing.CallName().Str(), u"RegSetValueExA()");
}

TEST(RegistryWrapper, TextWriterTypesDefaultValueAndFailures) {
  FreshMachine machine("xp-user");
  struct Case {
    const char* path;
    const char* name;
    std::string text;
    bool expand;
    DWORD type;
  } cases[] = {
      {"HKEY_CURRENT_USER\\Environment", "PATH", "C:\\T;%windir%", true, REG_EXPAND_SZ},
      {"HKCU\\Software\\Quarvel\\New", "", "default", false, REG_SZ},
      {"HKCU\\Software\\Quarvel\\New", "Empty", "", false, REG_SZ},
  };
  for (const Case& c : cases) {
    // With expand set the value is stored as REG_EXPAND_SZ, otherwise as REG_SZ. The stored data
    // is the text plus one terminating zero, so the empty text stores a single zero byte.
    RegValueWriter writer(c.path, c.name, c.text, c.expand);
    ASSERT_TRUE(writer.Succeeded()) << c.path << " " << c.name;
    auto stored = winplat::Registry().GetValue(c.path, c.name);
    ASSERT_TRUE(stored) << c.name;
    EXPECT_EQ(stored->type, c.type) << c.name;
    EXPECT_EQ(std::string(stored->data.begin(), stored->data.end()), c.text + '\0') << c.name;
  }
  // A plain user's machine write: the key's creation is what fails, in one line.
  RegValueWriter denied("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", "PATH",
                        "C:\\T", true);
  EXPECT_EQ(Text(denied), u"RegCreateKeyExA() failed: Windows error: 5: Access is denied.");
  winplat::Faults().Add("RegSetValueExA", ERROR_ACCESS_DENIED, 1);
  RegValueWriter failing("HKCU\\Environment", "PATH", "x", true);
  EXPECT_EQ(Text(failing), u"RegSetValueExA() failed: Windows error: 5: Access is denied.");
  // After the one injected failure the same write succeeds.
  EXPECT_TRUE(RegValueWriter("HKCU\\Environment", "PATH", "y", true).Succeeded());
}

}  // namespace

}  // namespace registry_test
