// The text form of RegQueryKeyEx, the shared value-reading steps and the registry
// exception, on a fresh machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "winplat/testing.h"
#include "winwrap/registry.h"

namespace registry_text_test {

namespace {

using winplat::testing::FreshMachine;
using namespace RUDuv;

const char kKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Texts";

// Stores raw bytes under the key that kKey names in its long form, so each case controls exactly
// where the terminating zeros fall.
void Put(const char* name, DWORD type, const std::string& bytes) {
  winplat::Registry().SetValue("HKLM\\SOFTWARE\\Texts", name, type, std::vector<BYTE>(bytes.begin(), bytes.end()));
}

TEST(RegQueryKeyExText, ValuesAndFailures) {
  FreshMachine machine;
  Put("sz", REG_SZ, std::string("plain\0", 6));
  // Reads as "a", because the text ends at the first zero.
  Put("early", REG_SZ, std::string("a\0b\0", 4));
  Put("empty", REG_SZ, "");
  // With expand set, %SystemRoot% becomes C:\WINDOWS on the fresh machine. A REG_SZ value such as
  // "sz" comes back as stored.
  Put("expand", REG_EXPAND_SZ, std::string("%SystemRoot%\\system32\0", 22));
  // An unknown variable is left as written, and the read still succeeds with code 0.
  Put("unknown", REG_EXPAND_SZ, std::string("%NoSuch%\\x\0", 11));
  // Data with no terminating zero, which the text reader refuses with ERROR_INVALID_DATA.
  Put("open", REG_SZ, "no end");
  Put("dword", REG_DWORD, std::string("\x01\0\0\0", 4));
  // On success the call name is the wrapper's own, RegQueryKeyEx(). On failure it names the API
  // call that failed, whether the open or the query.
  struct Case {
    const char* key;
    const char* value;
    bool expand;
    const char* text;  // nullptr: fails
    DWORD code;
    const char16_t* callName;
  } cases[] = {
      {kKey, "sz", false, "plain", 0, u"RegQueryKeyEx()"},
      {kKey, "early", false, "a", 0, u"RegQueryKeyEx()"},
      {kKey, "empty", true, "", 0, u"RegQueryKeyEx()"},
      {kKey, "expand", false, "%SystemRoot%\\system32", 0, u"RegQueryKeyEx()"},
      {kKey, "expand", true, "C:\\WINDOWS\\system32", 0, u"RegQueryKeyEx()"},
      {kKey, "sz", true, "plain", 0, u"RegQueryKeyEx()"},
      {kKey, "unknown", true, "%NoSuch%\\x", 0, u"RegQueryKeyEx()"},
      {kKey, "open", false, nullptr, ERROR_INVALID_DATA, u"RegQueryValueExA()"},
      {kKey, "dword", false, nullptr, ERROR_INVALID_DATATYPE, u"RegQueryValueExA()"},
      {kKey, "absent", false, nullptr, ERROR_FILE_NOT_FOUND, u"RegQueryValueExA()"},
      {"HKLM\\SOFTWARE\\NoKey", "sz", false, nullptr, ERROR_FILE_NOT_FOUND, u"RegOpenKeyExA()"},
  };
  for (const Case& c : cases) {
    std::string out = "before";
    RegQueryKeyEx reader(c.key, c.value, out, c.expand);
    EXPECT_EQ(reader.GetCode(), c.code) << c.value;
    EXPECT_EQ(reader.CallName().Str(), c.callName) << c.value;
    // Every failure leaves the output as "before".
    EXPECT_EQ(out, c.text ? c.text : "before") << c.value;
  }
}

TEST(RegQueryKeyExText, ExpansionFailureNamesItsCall) {
  FreshMachine machine;
  Put("expand", REG_EXPAND_SZ, std::string("%windir%\0", 9));
  // The query succeeds and the fault lands on the expansion, so the reader reports
  // ExpandEnvironmentStringsA and its code.
  winplat::Faults().Add("ExpandEnvironmentStringsA", ERROR_NOT_ENOUGH_MEMORY, 1);
  std::string out;
  RegQueryKeyEx reader(kKey, "expand", out, true);
  EXPECT_EQ(reader.GetCode(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(reader.CallName().Str(), u"ExpandEnvironmentStringsA()");
}

TEST(RegKeyForms, RootAndSubKeyOrAParentHandle) {
  FreshMachine machine;
  // The root and subkey are kept as given, and the key is not opened.
  RegKey below(HKEY_CURRENT_USER, "Software\\Quarvel");
  EXPECT_EQ(below.Root(), HKEY_CURRENT_USER);
  EXPECT_EQ(below.SubKey(), "Software\\Quarvel");
  EXPECT_TRUE(below.Succeeded());
  EXPECT_FALSE(below.IsOpen());
  // A null subkey addresses the root itself and gives an empty subkey.
  RegKey itself(HKEY_LOCAL_MACHINE, nullptr);
  EXPECT_EQ(itself.SubKey(), "");
}

TEST(RegException, CarriesTheStateOfTheFailedCall) {
  FreshMachine machine;
  std::string out;
  RegQueryKeyEx missing("HKLM\\SOFTWARE\\NoKey", "x", out, false);
  try {
    // Built from the failed reader's state: what(), the code, the call name and the error text all
    // come from it.
    throw RegException(missing);
  } catch (const TException& e) {
    EXPECT_STREQ(e.what(), "RegOpenKeyExA() failed: Windows error: 2: The system cannot find the file specified.");
    // Catching it as TException and casting back shows that RegException derives from TException
    // and keeps its own fields.
    const auto& reg = dynamic_cast<const RegException&>(e);
    EXPECT_EQ(reg.GetCode(), 2u);
    EXPECT_EQ(reg.CallName().Str(), u"RegOpenKeyExA()");
    EXPECT_EQ(reg.GetErrorTextA().Str(), "The system cannot find the file specified.");
  }
}

}  // namespace

}  // namespace registry_text_test
