// ClientKeys instructions and queries over keys made by ssh-keygen, in the four import
// forms; fingerprints and the key size are ssh-keygen's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "config/access/client_keys.h"
#include "config/access/group.h"
#include "config_test_util.h"
#include "testing/judges.h"
#include "testing/keygen_keys.h"
#include "testing/temp_dir.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/testing.h"

namespace client_keys_test {

using cfgtest::Driver;
using cfgtest::Narrow;
using qtest::Quote;
using qtest::Shell;
using winplat::testing::FreshMachine;

namespace {

// Holds the generated key files and ssh-keygen's own fingerprints for them: MD5 for both keys and
// bubble-babble for RSA. Info, Erase and the import checks compare against these strings.
struct KeyFiles {
  qtest::TempDir dir{"client-keys"};
  std::string rsaMd5, rsaBb, dsaMd5;
};

// Returns the field at a 0-based index of space-separated text. Each loop step moves past the next
// space. For example, Field("2048 MD5:ab:cd test (RSA)", 1) gives "MD5:ab:cd".
std::string Field(const std::string& text, int index) {
  size_t at = 0;
  for (int i = 0; i < index; ++i) at = text.find(' ', at) + 1;
  return text.substr(at, text.find(' ', at) - at);
}

// RSA (comment "test") and DSA (no comment) keys, each as a .pub line, an RFC 4716 file,
// a hex blob and a binary blob. Throws when ssh-keygen fails.
std::unique_ptr<KeyFiles> MakeKeys() {
  auto files = std::make_unique<KeyFiles>();
  const qtest::TempDir& d = files->dir;
  qtest::MakeKeygenKey(d, "rsa", "rsa", 2048, "test");
  qtest::MakeKeygenKey(d, "dsa", "dsa", 0, "");
  for (const char* k : {"rsa", "dsa"}) {
    const std::string base = d.File(k);
    // For each key: .rfc is ssh-keygen's export form, .bin is the raw blob decoded from the .pub
    // line's second field, and .hex is that blob in base16 on a single line.
    Shell("ssh-keygen -e -f " + Quote(base + ".pub") + " > " + Quote(base + ".rfc") + " && cut -d' ' -f2 " +
          Quote(base + ".pub") + " | base64 -d > " + Quote(base + ".bin") + " && basenc --base16 -w0 " +
          Quote(base + ".bin") + " > " + Quote(base + ".hex"));
  }
  // The -l output's second field is "MD5:" followed by colon-separated hex. substr(4) drops the
  // prefix so the value compares to GetMd5Fingerprint.
  files->rsaMd5 = Field(Shell("ssh-keygen -l -E md5 -f " + Quote(d.File("rsa.pub"))), 1).substr(4);
  files->dsaMd5 = Field(Shell("ssh-keygen -l -E md5 -f " + Quote(d.File("dsa.pub"))), 1).substr(4);
  files->rsaBb = Field(Shell("ssh-keygen -B -f " + Quote(d.File("rsa.pub"))), 1);
  return files;
}

// Set once in SetUpTestSuite. If MakeKeys throws, the assignment never happens, the pointer stays
// null and SetUp fails each test with the ssh-keygen message.
std::unique_ptr<KeyFiles> s_keys;

const KeyFiles& Keys() { return *s_keys; }

// The file as a string expression of the language ("Z:\\..."), a letter beyond ASCII as
// its escape "\xHHHH".
std::string Quoted(const std::string& name) {
  std::string out = "\"";
  // Each UTF-16 unit of the Windows form of the host path is emitted in turn. A backslash or quote
  // gets a backslash before it, ASCII is copied as it is, and anything else becomes \xHHHH; é
  // gives "\x00E9".
  for (const char16_t unit : winplat::WindowsPathOfHost(Keys().dir.File(name))) {
    if (unit == u'\\' || unit == u'"') out += '\\';
    if (unit < 0x80) {
      out += static_cast<char>(unit);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%04X", static_cast<unsigned>(unit));
      out += escape;
    }
  }
  return out + "\"";
}

// The keys are made once for the suite, in the program's machine.
class ClientKeysTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_keys = MakeKeys(); }
  static void TearDownTestSuite() { s_keys.reset(); }
  void SetUp() override { ASSERT_NE(s_keys, nullptr) << "ssh-keygen failed"; }
  FreshMachine machine;
  ClientKeys keys;
  Driver lang{keys};
  // RunError returns "(no error)" when the line runs, and the error text otherwise.
  std::string Import(const std::string& file) { return lang.RunError("Import " + Quoted(file)); }
};

}  // namespace

TEST_F(ClientKeysTest, EveryImportFormAddsTheKey) {
  for (const char* file : {"rsa.pub", "rsa.rfc", "rsa.hex", "rsa.bin", "dsa.pub", "dsa.rfc", "dsa.hex", "dsa.bin"}) {
    ClientKeys fresh;
    Driver driver(fresh);
    ASSERT_EQ(driver.RunError("Import " + Quoted(file)), "(no error)") << file;
    ASSERT_EQ(fresh.Count(), 1u) << file;
    // Only the RSA file names start with 'r'.
    const bool rsa = file[0] == 'r';
    EXPECT_EQ(Narrow(WString(u"") + (rsa ? u"ssh-rsa" : u"ssh-dss")), fresh.KeyAt(0).GetAlgorithmName().Str()) << file;
    EXPECT_EQ(fresh.KeyAt(0).GetMd5Fingerprint().Str(), rsa ? Keys().rsaMd5 : Keys().dsaMd5) << file;
  }
}

TEST_F(ClientKeysTest, InfoDuplicatesAndSummaries) {
  EXPECT_EQ(lang.Text("Info"), "No keys");
  WString summary;
  keys.GetSummary(summary);
  EXPECT_EQ(Narrow(summary), "0 keys");
  ASSERT_EQ(Import("rsa.pub"), "(no error)");
  keys.GetSummary(summary);
  EXPECT_EQ(Narrow(summary), "1 key");

  const std::string info = lang.Text("Info");
  // This matches the whole Info block for one key, with CR LF line ends. It captures the MD5, the
  // bubble-babble digest and the insert time, written as UTC with a trailing Z.
  const std::regex form(
      "Key 0, Algorithm: ssh-rsa, Size: 2048\r\n  MD5: ([0-9a-f:]+)\r\n  B-B: ([a-z-]+)\r\n"
      "  Insert time: (\\d{4})-(\\d\\d)-(\\d\\d)T(\\d\\d):(\\d\\d):(\\d\\d)Z\r\n  Comment: test\r\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(info, m, form)) << info;
  EXPECT_EQ(m[1].str(), Keys().rsaMd5);
  EXPECT_EQ(m[2].str(), Keys().rsaBb);
  std::tm when{};
  when.tm_year = std::stoi(m[3]) - 1900;
  when.tm_mon = std::stoi(m[4]) - 1;
  when.tm_mday = std::stoi(m[5]);
  when.tm_hour = std::stoi(m[6]);
  when.tm_min = std::stoi(m[7]);
  when.tm_sec = std::stoi(m[8]);
  // timegm reads the captured fields as UTC. The insert time must lie within ten minutes of now.
  EXPECT_LT(std::llabs(static_cast<long long>(timegm(&when) - std::time(nullptr))), 600LL);
  EXPECT_EQ(lang.Text("Info 0"), info);
  // Index 1 is past the only key, so the result is empty text, not an error.
  EXPECT_EQ(lang.Text("Info 1"), "");
  EXPECT_EQ(lang.Text("Info \"ssh-rsa\""), info);

  // The same key again, by file or by record.
  const std::string again = Import("rsa.rfc");
  // The same key in another file form is refused as a duplicate named by its MD5. The Add of the
  // identical hex record reports a different message.
  EXPECT_EQ(again,
            "ClientKeys: Input 'Import " + Quoted("rsa.rfc") + "': Key is already in the list - MD5: " + Keys().rsaMd5);
  const std::string record = keys.KeyAt(0).GetEncodedHex();
  EXPECT_EQ(lang.RunError("Add \"" + record + "\""),
            "ClientKeys: Input 'Add \"" + record + "\"': An identical key is already in the list");
  EXPECT_EQ(keys.Count(), 1u);
  EXPECT_NE(Import("missing.pub"), "(no error)");
  EXPECT_EQ(keys.Count(), 1u);
}

TEST_F(ClientKeysTest, DumpsReplayToTheSameList) {
  ASSERT_EQ(Import("rsa.pub"), "(no error)");
  ASSERT_EQ(Import("dsa.hex"), "(no error)");
  // Both dump forms are split on CR LF and replayed line by line into a fresh list. The copy must
  // then give the same dump, in the same key order.
  for (const char* query : {"*", "%"}) {
    const std::string dump = lang.Text(query);
    ClientKeys copy;
    Driver driver(copy);
    size_t at = 0;
    while (at < dump.size()) {
      const size_t end = dump.find("\r\n", at);
      driver.Run(dump.substr(at, end - at));
      at = end + 2;
    }
    EXPECT_EQ(driver.Text(query), dump) << query;
    ASSERT_EQ(copy.Count(), 2u);
    EXPECT_EQ(copy.KeyAt(0).GetEncodedHex(), keys.KeyAt(0).GetEncodedHex());
  }
  // The "%" dump starts by resetting to defaults, and the "*" dump starts by clearing.
  EXPECT_EQ(lang.Text("%").substr(0, 13), "SetDefaults\r\n");
  EXPECT_EQ(lang.Text("*").substr(0, 7), "Clear\r\n");
  // Nested in a group entry, "%" gives lines that rebuild the keys there.
  Group group;
  group.keys = keys;
  Driver groupLang(group);
  const std::string dump = groupLang.Text("%");
  Group rebuilt;
  Driver rebuild(rebuilt);
  size_t at = 0;
  while (at < dump.size()) {
    const size_t end = dump.find("\r\n", at);
    const std::string line = dump.substr(at, end - at);
    // Lines nested in a group's dump are indented. Leading spaces are stripped before each line is
    // run, and lines with nothing but spaces are skipped.
    const size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos) {
      ASSERT_EQ(rebuild.RunError(line.substr(first)), "(no error)") << line;
    }
    at = end + 2;
  }
  ASSERT_EQ(rebuilt.keys.Count(), 2u);
  EXPECT_EQ(rebuilt.keys.KeyAt(1).GetEncodedHex(), keys.KeyAt(1).GetEncodedHex());
  // A copy holds the same records.
  const ClientKeys copy(keys);
  EXPECT_EQ(copy.Count(), 2u);
  lang.Run("SetDefaults");
  EXPECT_TRUE(keys.IsDefault());
  EXPECT_EQ(lang.Text("%"), "SetDefaults\r\n");
}

TEST_F(ClientKeysTest, HelpVerbsAndErase) {
  const std::string help = lang.Text("?");
  EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 7);
  EXPECT_EQ(help.substr(0, 15), "Instructions:\r\n");
  // Verbs are matched case-sensitively, and there is no Remove verb. Each of these lines is "Could
  // not be interpreted".
  for (const char* line : {"add \"00\"", "ADD \"00\"", "Remove 1"})
    EXPECT_EQ(lang.RunError(line), std::string("ClientKeys: Input '") + line + "': Could not be interpreted");
  EXPECT_EQ(lang.AskError("Infos"), "ClientKeys: Input 'Infos': Could not be interpreted");

  // RSA without a comment (a blob form), DSA without a comment, RSA with one.
  ASSERT_EQ(Import("rsa.hex"), "(no error)");
  ASSERT_EQ(Import("dsa.pub"), "(no error)");
  // "SSH-DSS" removes the ssh-dss key, so matching by algorithm name ignores case.
  lang.Run("Erase \"SSH-DSS\"");
  ASSERT_EQ(keys.Count(), 1u);
  EXPECT_EQ(keys.KeyAt(0).GetAlgorithmName().Str(), "ssh-rsa");
  // An index past the only key, an address-like value and an empty string each match nothing, so
  // the count stays 1.
  lang.Run("Erase 1");
  lang.Run("Erase 1.2.3.4");
  lang.Run("Erase \"\"");
  EXPECT_EQ(keys.Count(), 1u);
  lang.Run("Erase \"" + Keys().rsaMd5 + "\"");
  EXPECT_EQ(keys.Count(), 0u);
  ASSERT_EQ(Import("dsa.pub"), "(no error)");
  // Erase with no argument removes every key.
  lang.Run("Erase");
  EXPECT_EQ(keys.Count(), 0u);
}

}  // namespace client_keys_test
