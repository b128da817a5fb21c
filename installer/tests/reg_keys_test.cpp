// The installer's registry classes on a fresh xp-admin machine.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "installer/reg_keys.h"
#include "installer/reg_values.h"
#include "testing/hex.h"
#include "winplat/testing.h"

namespace reg_keys_test {

namespace {

using winplat::testing::FreshMachine;
using namespace RUDuv;

// The same key in two forms: a full path with its root name for the constructors that take a path,
// and a sub-key for those given HKEY_LOCAL_MACHINE.
const char kKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Inst";
const char kSub[] = "SOFTWARE\\Inst";

// Writes raw bytes as the value, so tests can store data without a terminator or of a type a
// reader does not expect.
void Put(const std::string& sub, const char* name, DWORD type, const std::string& bytes) {
  winplat::Registry().SetValue("HKLM\\" + sub, name, type, std::vector<BYTE>(bytes.begin(), bytes.end()));
}

// The stored bytes, terminators included; <missing> when the value is absent.
std::string Stored(const std::string& sub, const char* name) {
  auto value = winplat::Registry().GetValue("HKLM\\" + sub, name);
  return value ? std::string(value->data.begin(), value->data.end()) : "<missing>";
}

// The layer's text of a code, without its line end.
std::string LayerText(DWORD code) {
  // System message texts end with a line break; cutting at the first carriage return leaves the
  // text RegException reports.
  std::string text = winplat::testing::SystemText(code);
  return text.substr(0, text.find('\r'));
}

// The RegException a statement throws.
struct Thrown {
  // Stays false when the body returns normally; the other fields then keep their defaults.
  bool thrown = false;
  std::string what;
  std::u16string callName;
  DWORD code = 0;
  std::string errorText;
};
// Only RegException is caught; any other exception leaves the test.
Thrown Catch(const std::function<void()>& body) {
  Thrown out;
  try {
    body();
  } catch (const RegException& e) {
    out = {true, e.what(), e.CallName().Str(), e.GetCode(), e.GetErrorTextA().Str()};
  }
  return out;
}

// Each failure throws a RegException naming the Windows call and its code; what() is the call,
// failed: Windows error:, the code and the error text. Code 1804 gets a generic errorCode text
// rather than the system's message.
TEST(InstallerRegistry, FailuresThrowWithTheCallAndItsCode) {
  FreshMachine machine;
  Put(kSub, "dword", REG_DWORD, std::string("\x05\0\0\0", 4));
  // A REG_SZ without its terminating zero, which the string reader rejects with code 13.
  Put(kSub, "open", REG_SZ, "no end");
  // Stored as REG_SZ, so the multi-string reader meets the wrong type.
  Put(kSub, "multi", REG_SZ, std::string("x\0", 2));
  std::string text;
  std::vector<std::string> strings;
  struct Case {
    const char* what;
    std::function<void()> body;
    DWORD code;
    const char16_t* callName;
    std::string errorText;
  } cases[] = {
      {"open a missing key", [] { OpenRegKey key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing", KEY_READ); }, 2,
       u"RegOpenKeyExA()", "The system cannot find the file specified."},
      {"string reader on a REG_DWORD", [&] { RegStringReader r(kKey, "dword", text, false); }, 1804,
       u"RegQueryValueExA()", "Error errorCode 1804 received."},
      {"unterminated REG_SZ", [&] { RegStringReader r(HKEY_LOCAL_MACHINE, kSub, "open", text, false); }, 13,
       u"RegQueryValueExA()", LayerText(13)},
      {"absent value", [&] { RegStringReader r(kKey, "absent", text, true); }, 2, u"RegQueryValueExA()",
       "The system cannot find the file specified."},
      {"multi-string reader on a REG_SZ", [&] { RegMultiStringReader r(HKEY_LOCAL_MACHINE, kSub, "multi", strings); },
       1804, u"RegQueryValueExA()", "Error errorCode 1804 received."},
      {"create below a missing root", [] { RegStringWriter w("HKXX\\Soft", "v", "x", false); }, 6, u"RegCreateKeyExA()",
       LayerText(6)},
  };
  for (const Case& c : cases) {
    Thrown t = Catch(c.body);
    ASSERT_TRUE(t.thrown) << c.what;
    EXPECT_EQ(t.code, c.code) << c.what;
    EXPECT_EQ(t.callName, c.callName) << c.what;
    EXPECT_EQ(t.errorText, c.errorText) << c.what;
    std::string call(t.callName.begin(), t.callName.end());
    EXPECT_EQ(t.what, call + " failed: Windows error: " + std::to_string(c.code) + ": " + c.errorText) << c.what;
  }
  // No failing reader wrote to its output.
  EXPECT_EQ(text, "");
  EXPECT_TRUE(strings.empty());
}

// Without expansion the reader returns the stored text and reports REG_EXPAND_SZ; with expansion
// %SystemRoot% becomes C:\WINDOWS here. The writer's last argument stores REG_EXPAND_SZ, and an
// empty name writes the key's default value.
TEST(InstallerRegistry, StringsAndExpansion) {
  FreshMachine machine;
  Put(kSub, "expand", REG_EXPAND_SZ, std::string("%SystemRoot%\\system32\0", 22));
  std::string text;
  RegStringReader plain(kKey, "expand", text, false);
  EXPECT_EQ(text, "%SystemRoot%\\system32");
  EXPECT_EQ(plain.Type(), static_cast<DWORD>(REG_EXPAND_SZ));
  RegStringReader expanded(HKEY_LOCAL_MACHINE, kSub, "expand", text, true);
  EXPECT_EQ(text, "C:\\WINDOWS\\system32");

  // Temporaries: each write happens in the constructor and the object is dropped at once.
  RegStringWriter(kKey, "", "default text", false);
  RegStringWriter(HKEY_LOCAL_MACHINE, kSub, "path", "%windir%", true);
  // 13 bytes: the text plus its terminator.
  EXPECT_EQ(Stored(kSub, ""), std::string("default text\0", 13));
  auto stored = winplat::Registry().GetValue("HKLM\\SOFTWARE\\Inst", "path");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->type, static_cast<DWORD>(REG_EXPAND_SZ));
  RegStringReader back(kKey, "path", text, true);
  EXPECT_EQ(text, "C:\\WINDOWS");
}

TEST(InstallerRegistry, MultiStrings) {
  FreshMachine machine;
  struct Case {
    std::string data;
    std::vector<std::string> strings;
  } reads[] = {
      {"", {}},
      {std::string("\0", 1), {}},
      {std::string("\0\0", 2), {""}},
      {std::string("a\0", 2), {"a"}},
      {std::string("a\0\0b\0\0", 6), {"a", "", "b"}},
      {std::string("ab\0c\0", 5), {"ab", "c"}},
  };
  // Empty data or a lone zero gives no strings, two zeros give one empty string, and inner empty
  // strings are kept: a, zero, zero, b reads as a, empty, b.
  for (const Case& c : reads) {
    Put(kSub, "m", REG_MULTI_SZ, c.data);
    // Each read replaces the output, so old never survives a successful read.
    std::vector<std::string> out = {"old"};
    RegMultiStringReader reader(HKEY_LOCAL_MACHINE, kSub, "m", out);
    EXPECT_EQ(out, c.strings) << qtest::Hex(c.data);
  }
  // Data whose last string lacks its zero throws code 13 and leaves the output as it was.
  Put(kSub, "m", REG_MULTI_SZ, std::string("a\0b", 3));
  std::vector<std::string> kept = {"old"};
  Thrown t = Catch([&] { RegMultiStringReader r(HKEY_LOCAL_MACHINE, kSub, "m", kept); });
  EXPECT_EQ(t.code, 13u);
  EXPECT_EQ(kept, std::vector<std::string>{"old"});

  struct Write {
    std::vector<std::string> strings;
    std::string stored;
  } writes[] = {
      {{}, std::string("\0\0", 2)},
      {{"a", "b"}, std::string("a\0b\0\0", 5)},
      {{"a", "", "b"}, std::string("a\0\0b\0\0", 6)},
  };
  // An empty list is stored as two zeros, which reads back as one empty string; the other lists
  // round-trip unchanged.
  for (const Write& w : writes) {
    RegMultiStringWriter writer(HKEY_LOCAL_MACHINE, "SOFTWARE\\Inst\\New", "m", w.strings);
    EXPECT_EQ(qtest::Hex(Stored("SOFTWARE\\Inst\\New", "m")), qtest::Hex(w.stored));
    std::vector<std::string> back;
    RegMultiStringReader reader(HKEY_LOCAL_MACHINE, "SOFTWARE\\Inst\\New", "m", back);
    EXPECT_EQ(back, w.strings.empty() ? std::vector<std::string>{""} : w.strings);
  }
}

// Entries come sub-keys first (kind 1, type 0) in the order the registry enumerates them, here A,
// b, _c, then values (kind 2, their registry type) as written. A third argument of 3 lists both, 2
// only the values, and the old entry shows the list is replaced.
TEST(InstallerRegistry, ListingSubKeysThenValues) {
  FreshMachine machine;
  for (const char* sub : {"b", "A", "_c"}) winplat::Registry().CreateKey(std::string("HKLM\\") + kSub + "\\" + sub);
  Put(kSub, "z", REG_SZ, std::string("\0", 1));
  Put(kSub, "y", REG_DWORD, std::string("\0\0\0\0", 4));
  std::vector<RegKeyListEntry> out = {{"old", 1, 0}};
  RegKeyLister both(kKey, out, 3);
  std::vector<std::string> seen;
  for (const RegKeyListEntry& e : out)
    seen.push_back(e.name + ":" + std::to_string(e.kind) + ":" + std::to_string(e.type));
  EXPECT_EQ(seen, (std::vector<std::string>{"A:1:0", "b:1:0", "_c:1:0", "z:2:1", "y:2:4"}));
  RegKeyLister values(kKey, out, 2);
  EXPECT_EQ(out.size(), 2u);

  // 261 bytes with the terminator: a name of 260 lists, longer ones throw.
  for (size_t length : {260, 261, 300}) {
    // Each length gets a key of its own holding that one value.
    const std::string sub = std::string(kSub) + "\\Long" + std::to_string(length);
    Put(sub, std::string(length, 'v').c_str(), REG_SZ, std::string("\0", 1));
    const std::string path = "HKLM\\" + sub;
    Thrown t = Catch([&] { RegKeyLister l(path.c_str(), out, 3); });
    if (length == 260) {
      EXPECT_FALSE(t.thrown);
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(out[0].name, std::string(length, 'v'));
    } else {
      // Names of 261 or more characters overflow the 261-byte buffer, so RegEnumValueA fails with
      // 234.
      EXPECT_EQ(t.what, "RegEnumValueA() failed: Windows error: 234: " + LayerText(234)) << length;
    }
  }
}

// DeleteRegKey with false removes the key's values but leaves sub-keys and their values, removing
// the key itself only when it has none; with true the whole tree goes and the parent stays.
TEST(InstallerRegistry, Deletion) {
  FreshMachine machine;
  const std::string base = std::string("HKLM\\") + kSub;
  auto build = [&] {
    winplat::Registry().CreateKey(base + "\\Tree\\One\\Deep");
    winplat::Registry().CreateKey(base + "\\Tree\\Two");
    Put(std::string(kSub) + "\\Tree", "v1", REG_SZ, std::string("1\0", 2));
    Put(std::string(kSub) + "\\Tree", "v2", REG_SZ, std::string("2\0", 2));
    Put(std::string(kSub) + "\\Tree\\One", "w", REG_SZ, std::string("w\0", 2));
  };
  build();
  RegKey flat(HKEY_LOCAL_MACHINE, "SOFTWARE\\Inst\\Tree");
  DeleteRegKey(flat, false);
  EXPECT_TRUE(winplat::Registry().Exists(base + "\\Tree\\One\\Deep"));
  EXPECT_FALSE(winplat::Registry().GetValue(base + "\\Tree", "v1"));
  EXPECT_FALSE(winplat::Registry().GetValue(base + "\\Tree", "v2"));
  EXPECT_TRUE(winplat::Registry().GetValue(base + "\\Tree\\One", "w"));

  RegKey leaf("HKLM\\SOFTWARE\\Inst\\Tree\\Two");
  DeleteRegKey(leaf, false);  // no sub-keys: the key goes
  EXPECT_FALSE(winplat::Registry().Exists(base + "\\Tree\\Two"));

  build();
  RegKey tree("HKLM\\SOFTWARE\\Inst\\Tree");
  DeleteRegKey(tree, true);
  EXPECT_FALSE(winplat::Registry().Exists(base + "\\Tree"));
  EXPECT_TRUE(winplat::Registry().Exists(base));
  // A successful delete leaves the key object's code at 0.
  EXPECT_EQ(tree.GetCode(), 0u);

  // Tree is gone, so this key object holds code 2 without throwing; DeleteRegKey throws that code
  // and the object keeps it.
  RegKey missing("HKLM\\SOFTWARE\\Inst\\Tree");
  Thrown t = Catch([&] { DeleteRegKey(missing, true); });
  EXPECT_EQ(t.code, 2u);
  EXPECT_EQ(missing.GetCode(), 2u);
  EXPECT_TRUE(missing.Failed());
  DeleteRegKey(missing, true);  // a key object that holds a failure does nothing
}

// On xp-user a write below HKLM\SOFTWARE is denied with code 5, while a key in the user's own hive
// is created and Disposition reports it new.
TEST(InstallerRegistry, APlainUserCannotWriteBelowSoftware) {
  FreshMachine machine("xp-user");
  Thrown t = Catch([] { RegStringWriter w("HKEY_LOCAL_MACHINE\\SOFTWARE\\Inst", "v", "x", false); });
  EXPECT_EQ(t.what, "RegCreateKeyExA() failed: Windows error: 5: Access is denied.");
  CreateRegKey key(HKEY_CURRENT_USER, "Software\\Inst");
  key.Create(KEY_SET_VALUE, nullptr);
  EXPECT_EQ(key.Disposition(), static_cast<DWORD>(REG_CREATED_NEW_KEY));
}

}  // namespace

}  // namespace reg_keys_test
