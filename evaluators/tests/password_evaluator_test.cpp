/*
 * Exercises the proxy and share reversible password nodes and the virtual-account irreversible
 * node through instruction lines (Process), queries (Query) and direct SetPlaintext and
 * SetCiphertext calls. The fixture starts NoCrtRandom before each test and releases it afterwards,
 * and each test gets a fresh machine whose registry may hold key settings. A Python script acts as
 * an outside model: it opens and seals envelopes and recomputes irreversible records from hex
 * keys. Its answers are compared with the raw stored bytes. Many cases capture the stored bytes
 * first and check them afterwards, to show that a refused line, key or envelope leaves the held
 * password unchanged. Every error message hides the argument, and hides an unknown line entirely,
 * behind "********".
 */
#include "evaluators/password_evaluator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/crypto/nocrt_random.h"
#include "VoRarEzu/text/text_convert.h"
#include "evaluators/root_evaluator.h"
#include "stub_tree.h"
#include "testing/hex.h"
#include "testing/judges.h"
#include "testing/temp_dir.h"
#include "winplat/testing.h"
#include "winwrap/registry.h"

namespace password_evaluator_test {

namespace {

using winplat::testing::FreshMachine;

// A reversible password whose plain text is in code page 1252.
class Cp1252Password : public ReversiblePasswordEvaluator {
 public:
  // Code page 1252 differs from the proxy node's, which the cross-assignment check in
  // CopiesAndCodePages relies on.
  Cp1252Password() : ReversiblePasswordEvaluator(1252) {}
  // The proxy key ids are reused, so only the code page differs from the proxy node.
  PasswordKeyId CipherKeySetting() const override { return PasswordKeyId::kProxyCipher; }
  PasswordKeyId MacKeySetting() const override { return PasswordKeyId::kProxyMac; }
};

// Gives the built-in key for an id as hex, kPasswordKeyLength bytes long, in the form the Python
// script reads.
std::string KeyHex(PasswordKeyId id) { return qtest::Hex(DefaultPasswordKey(id), kPasswordKeyLength); }

// Writes the setting of a key on the test's machine.
void WriteKeySetting(PasswordKeyId id, const std::string& bytes) {
  // Stores the bytes as a REG_BINARY value named by PasswordKeyValueName under kPasswordKeysPath.
  // The tests below show the evaluators read this value in place of the built-in key. An ASSERT
  // failure here returns only from this helper.
  datavect<unsigned char> data;
  ASSERT_EQ(data.Assign(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uint32_t>(bytes.size())), 0u);
  RUDuv::RegValueWriter writer(kPasswordKeysPath, PasswordKeyValueName(id), data, REG_BINARY);
  ASSERT_TRUE(writer.Succeeded()) << Narrow(writer.Description().Str());
}

class PasswordTest : public ::testing::Test {
 protected:
  // Set needs random bytes for its IV or salt, so the generator must be ready before any evaluator
  // call.
  void SetUp() override {
    CodecLog log;
    ASSERT_TRUE(NoCrtRandom::Init(log));
  }
  void TearDown() override { NoCrtRandom::Release(); }

  // Runs one query against a root built over the node and checks the result is a string. An
  // unknown query throws, which ErrorOf around this call captures.
  std::string Answer(PasswordEvaluator& node, const WString& query, const WString& indent = WString()) {
    RootEvaluator root{node};
    ExpressionResult result;
    node.Query(query, root, WString(), indent, result);
    EXPECT_EQ(result.m_type, ExpressionResult::kString);
    return Narrow(result.m_text);
  }
  // Gives "(no error)" when Process succeeds, or the exception text otherwise.
  std::string Run(PasswordEvaluator& node, const WString& line) {
    RootEvaluator root{node};
    return ErrorOf([&] { node.Process(line, root); });
  }
  std::string Stored(PasswordEvaluator& node) {
    // The raw stored envelope or record, used to prove that a failed operation changed nothing.
    return std::string(reinterpret_cast<const char*>(node.CiphertextData()), node.CiphertextSize());
  }
  // The hex of the stored bytes, for the oracle.
  std::string StoredHex(PasswordEvaluator& node) { return qtest::Field(Stored(node)); }

  // Sends each request line to envelope.py and returns one answer per request. A nonzero status
  // fails the test.
  std::vector<std::string> Oracle(const std::vector<std::string>& requests) {
    int status = -1;
    std::vector<std::string> answers = qtest::Python("envelope.py", requests, &status);
    EXPECT_EQ(status, 0) << "python3-cryptography missing?";
    return answers;
  }

  // Each test gets new evaluators in their default state.
  FreshMachine machine;
  ProxyPasswordEvaluator proxy;
  SharePasswordEvaluator share;
  VirtAccountPasswordEvaluator account;
};

// An empty password still yields 36 stored bytes (72 hex digits) for each node type. A second Set
// of the same text must differ. SetDefaults ignores the rest of its line, and Crypt with empty
// text returns the node to default.
TEST_F(PasswordTest, SetStoresAFreshValueEachTime) {
  for (PasswordEvaluator* node : std::vector<PasswordEvaluator*>{&proxy, &share, &account}) {
    EXPECT_TRUE(node->IsDefault());
    ASSERT_EQ(Run(*node, u"Set \"\""), "(no error)");
    EXPECT_FALSE(node->IsDefault());
    const std::string first = Answer(*node, u"Crypt");
    EXPECT_EQ(first.size(), 72u) << first;
    EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF"), std::string::npos) << first;
    ASSERT_EQ(Run(*node, u"Set \"\""), "(no error)");
    EXPECT_NE(Answer(*node, u"Crypt"), first) << "a new IV or salt every time";
    EXPECT_EQ(Run(*node, u"SetDefaults and anything"), "(no error)");
    EXPECT_TRUE(node->IsDefault());
    ASSERT_EQ(Run(*node, u"Set \"x\""), "(no error)");
    ASSERT_EQ(Run(*node, u"Crypt \"\""), "(no error)");
    EXPECT_TRUE(node->IsDefault()) << "an empty Crypt empties the node";
  }
}

TEST_F(PasswordTest, ScriptsAndHelp) {
  // In default state, "*" lists an empty Crypt line with the indent, and "%" gives "SetDefaults"
  // only when the indent is empty. Once set, both list the Crypt line with the stored hex.
  for (PasswordEvaluator* node : std::vector<PasswordEvaluator*>{&proxy, &account}) {
    EXPECT_EQ(Answer(*node, u"*", u"  "), "  Crypt \"\"\r\n");
    EXPECT_EQ(Answer(*node, u"%"), "SetDefaults\r\n");
    EXPECT_EQ(Answer(*node, u"%", u"  "), "");
    EXPECT_EQ(Answer(*node, u"Crypt"), "");
    EXPECT_EQ(Answer(*node, u"?"),
              "Instructions:\r\n"
              "  Set <plaintext>, plaintext = the password to set\r\n"
              "  Crypt <ciphertext>, ciphertext = the ciphertext to set\r\n"
              "Queries:\r\n"
              "  Crypt - retrieves the password in ciphertext\r\n");
    ASSERT_EQ(Run(*node, u"Set \"pw\""), "(no error)");
    const std::string line = "  Crypt \"" + Answer(*node, u"Crypt") + "\"\r\n";
    EXPECT_EQ(Answer(*node, u"*", u"  "), line);
    EXPECT_EQ(Answer(*node, u"%", u"  "), line);
    // A query that is none of the four may hold the password: the line is masked.
    EXPECT_EQ(ErrorOf([&] { Answer(*node, u"crypt"); }),
              "PasswordEvaluator: Input '********': Could not be interpreted");
    EXPECT_EQ(ErrorOf([&] { Answer(*node, u" ?"); }), "PasswordEvaluator: Input '********': Not trimmed");
  }
  WString name;
  EXPECT_EQ(Narrow(proxy.GetTypeName(name)), "password (reversible)");
  EXPECT_EQ(Narrow(account.GetTypeName(name)), "password (irreversible)");
}

TEST_F(PasswordTest, InstructionErrors) {
  ASSERT_EQ(Run(proxy, u"Set \"old\""), "(no error)");
  // Every case below must leave these bytes as they were.
  const std::string before = Stored(proxy);
  const struct {
    const char16_t* line;
    const char* error;
  } cases[] = {
      {u"Set abc", "PasswordEvaluator: Input 'Set ********': Invalid argument type"},
      {u"Set 5", "PasswordEvaluator: Input 'Set ********': Invalid argument type"},
      {u"Set", "PasswordEvaluator: Input 'Set': RootEvaluator: expression is empty"},
      // Neither the password nor its length (a position) shows.
      {u"Set \"ab\\qcd\"",
       "PasswordEvaluator: Input 'Set ********': RootEvaluator: unrecognized escape sequence in expression "
       "'********'"},
      {u"Set \"top'se\\x12'cret\"",
       "PasswordEvaluator: Input 'Set ********': RootEvaluator: invalid hexadecimal escape sequence in string "
       "expression '********' - must have four hexadecimal digits"},
      {u"Set \"top\\x12",
       "PasswordEvaluator: Input 'Set ********': RootEvaluator: unmatched quote in string "
       "expression '********'"},
      {u"Crypt abc", "PasswordEvaluator: Input 'Crypt ********': Invalid argument type"},
      {u"Crypt \"00\"", "PasswordEvaluator: Input 'Crypt ********': Ciphertext validation failed"},
      // A verb that is not known may be the password itself.
      {u"Reset", "PasswordEvaluator: Input '********': Could not be interpreted"},
      {u"set \"x\"", "PasswordEvaluator: Input '********': Could not be interpreted"},
      {u"Sett \"top\"", "PasswordEvaluator: Input '********': Could not be interpreted"},
      {u"Set(top)", "PasswordEvaluator: Input '********': Could not be interpreted"},
      {u"", "PasswordEvaluator: No processable input"},
  };
  // Each refused line is checked twice: against its masked error and against the unchanged stored
  // bytes.
  for (const auto& c : cases) {
    EXPECT_EQ(Run(proxy, c.line), c.error);
    EXPECT_EQ(Stored(proxy), before) << Narrow(c.line);
  }
}

TEST_F(PasswordTest, CryptTakesBackOnlyValidStoredForms) {
  // The hex from Crypt, fed into another proxy node, must reproduce the same bytes.
  ASSERT_EQ(Run(proxy, u"Set \"secret\""), "(no error)");
  const std::string hex = Answer(proxy, u"Crypt");
  const std::string stored = Stored(proxy);
  ProxyPasswordEvaluator other;
  ASSERT_EQ(Run(other, u"Crypt \"" + Utf8ToWide(hex) + u"\""), "(no error)");
  EXPECT_EQ(Stored(other), stored);
  // Lower case and non-digit units are taken as the hex decoder takes them.
  std::string lower = hex;
  for (char& c : lower) c = static_cast<char>(tolower(c));
  // Lower-case digits and the inserted " : " are accepted, with the same stored result.
  ASSERT_EQ(Run(other, u"Crypt \"" + Utf8ToWide(lower.substr(0, 10) + " : " + lower.substr(10)) + u"\""), "(no error)");
  EXPECT_EQ(Stored(other), stored);

  ASSERT_EQ(Run(other, u"Set \"kept\""), "(no error)");
  const std::string kept = Stored(other);
  // Changing one hex digit at the start, middle or end of the 72 must be refused, and the other
  // node's own value is kept.
  for (size_t at : {0u, 45u, 71u}) {
    std::string damaged = hex;
    damaged[at] = damaged[at] == 'A' ? 'B' : 'A';
    const WString line = u"Crypt \"" + Utf8ToWide(damaged) + u"\"";
    EXPECT_EQ(Run(other, line), "PasswordEvaluator: Input 'Crypt ********': Ciphertext validation failed");
    EXPECT_EQ(Stored(other), kept) << "a refused envelope leaves the stored password alone";
  }
  // The share keys do not open a proxy envelope.
  EXPECT_FALSE(
      share.SetCiphertext(reinterpret_cast<const uint8_t*>(stored.data()), static_cast<uint32_t>(stored.size())));
  EXPECT_TRUE(share.IsDefault());
}

TEST_F(PasswordTest, IrreversibleRecordsAre36Bytes) {
  ASSERT_EQ(Run(account, u"Set \"pw\""), "(no error)");
  const std::string kept = Stored(account);
  // Records of 35, 37 and 1 bytes are refused. Exactly 36 bytes of 0x77 are stored as given, so
  // only the length is checked on this path.
  for (size_t bytes : {35u, 37u, 1u}) {
    const WString line = u"Crypt \"" + Utf8ToWide(std::string(2 * bytes, '7')) + u"\"";
    EXPECT_EQ(Run(account, line), "PasswordEvaluator: Input 'Crypt ********': Ciphertext validation failed");
    EXPECT_EQ(Stored(account), kept);
  }
  ASSERT_EQ(Run(account, u"Crypt \"" + Utf8ToWide(std::string(72, '7')) + u"\""), "(no error)");
  EXPECT_EQ(Stored(account), std::string(36, '\x77'));
}

// Python opens reversible envelopes with the build's keys and makes envelopes that
// "Crypt" takes; it recomputes the irreversible record from its salt.
TEST_F(PasswordTest, OutsideModelAgrees) {
  // The \x escapes become UTF-8 bytes C3 A9 and E2 82 AC in the stored plain text, as answers[0]
  // shows.
  ASSERT_EQ(Run(proxy, u"Set \"caf\\x00e9 \\x20ac\""), "(no error)");  // UTF-8 bytes
  ASSERT_EQ(Run(share, u"Set \"\""), "(no error)");
  ASSERT_EQ(Run(account, u"Set \"caf\\x00e9\""), "(no error)");
  const std::string proxyKeys = KeyHex(PasswordKeyId::kProxyMac) + " " + KeyHex(PasswordKeyId::kProxyCipher);
  const std::string shareKeys = KeyHex(PasswordKeyId::kShareMac) + " " + KeyHex(PasswordKeyId::kShareCipher);
  // The requests are "open mac cipher envelope" (plain-text hex, empty, or "integrity" on a key
  // mismatch), "seal mac cipher plaintext" (hex that Crypt should take), and "record mac record
  // plaintext" ("match" or "differ").
  const std::vector<std::string> answers = Oracle({
      "open " + proxyKeys + " " + StoredHex(proxy),
      "open " + shareKeys + " " + StoredHex(share),
      "open " + shareKeys + " " + StoredHex(proxy),
      "seal " + proxyKeys + " " + qtest::Hex(std::string("from python")),
      "seal " + shareKeys + " " + qtest::Hex(std::string("from python")),
      "record " + KeyHex(PasswordKeyId::kVirtAccountMac) + " " + StoredHex(account) + " " +
          qtest::Hex(std::string("caf\xC3\xA9")),
      "record " + KeyHex(PasswordKeyId::kVirtAccountMac) + " " + StoredHex(account) + " " +
          qtest::Hex(std::string("cafe")),
  });
  EXPECT_EQ(answers[0], qtest::Hex(std::string("caf\xC3\xA9 \xE2\x82\xAC")));
  EXPECT_EQ(answers[1], "");
  EXPECT_EQ(answers[2], "integrity");
  EXPECT_EQ(Run(proxy, u"Crypt \"" + Utf8ToWide(answers[3]) + u"\""), "(no error)");
  EXPECT_EQ(StoredHex(proxy), answers[3]);
  EXPECT_EQ(Run(share, u"Crypt \"" + Utf8ToWide(answers[4]) + u"\""), "(no error)");
  // An envelope sealed with the proxy keys must be refused by the share node.
  EXPECT_NE(Run(share, u"Crypt \"" + Utf8ToWide(answers[3]) + u"\""), "(no error)") << "proxy keys on a share";
  EXPECT_EQ(answers[5], "match");
  EXPECT_EQ(answers[6], "differ");
}

// Written settings replace the built-in proxy keys and the virtual-account MAC key. After that,
// only the written keys open the proxy envelope, and the built-in ones report "integrity".
TEST_F(PasswordTest, KeysComeFromTheMachinesSetting) {
  const std::string cipher = "0123456789abcdef";
  const std::string mac = "fedcba9876543210";
  WriteKeySetting(PasswordKeyId::kProxyCipher, cipher);
  WriteKeySetting(PasswordKeyId::kProxyMac, mac);
  WriteKeySetting(PasswordKeyId::kVirtAccountMac, mac);
  ASSERT_EQ(Run(proxy, u"Set \"pw\""), "(no error)");
  ASSERT_EQ(Run(account, u"Set \"pw\""), "(no error)");
  const std::vector<std::string> answers = Oracle({
      "open " + qtest::Hex(mac) + " " + qtest::Hex(cipher) + " " + StoredHex(proxy),
      "open " + KeyHex(PasswordKeyId::kProxyMac) + " " + KeyHex(PasswordKeyId::kProxyCipher) + " " + StoredHex(proxy),
      "record " + qtest::Hex(mac) + " " + StoredHex(account) + " " + qtest::Hex(std::string("pw")),
  });
  EXPECT_EQ(answers[0], qtest::Hex(std::string("pw")));
  EXPECT_EQ(answers[1], "integrity");
  EXPECT_EQ(answers[2], "match");
  // The share keys are still the built-in ones.
  ASSERT_EQ(Run(share, u"Set \"pw\""), "(no error)");
  EXPECT_EQ(Oracle({"open " + KeyHex(PasswordKeyId::kShareMac) + " " + KeyHex(PasswordKeyId::kShareCipher) + " " +
                    StoredHex(share)})[0],
            qtest::Hex(std::string("pw")));
}

TEST_F(PasswordTest, UnusableKeySettingFailsWithoutLosingTheValue) {
  ASSERT_EQ(Run(proxy, u"Set \"old\""), "(no error)");
  ASSERT_EQ(Run(account, u"Set \"old\""), "(no error)");
  const std::string proxyKept = Stored(proxy);
  const std::string accountKept = Stored(account);
  const std::string envelope = proxyKept;
  // A 15-byte key and a 17-byte key are both refused, so the length must be exactly 16.
  WriteKeySetting(PasswordKeyId::kProxyMac, std::string(15, 'k'));
  WriteKeySetting(PasswordKeyId::kVirtAccountMac, std::string(17, 'k'));

  try {
    proxy.SetPlaintext(reinterpret_cast<const uint8_t*>("new"), 3);
    ADD_FAILURE() << "no CryptBlockError";
  } catch (const CryptBlockError& error) {
    EXPECT_EQ(std::string(error.what()),
              "ReversiblePasswordEvaluator: [Error] Password key setting 'ProxyMacKey' is not 16 bytes long");
  }
  try {
    account.SetPlaintext(reinterpret_cast<const uint8_t*>("new"), 3);
    ADD_FAILURE() << "no IrreversiblePasswordError";
  } catch (const IrreversiblePasswordError& error) {
    EXPECT_EQ(std::string(error.what()),
              "IrreversiblePasswordEvaluator: [Error] Password key setting 'VirtAccountMacKey' is not 16 bytes long");
  }
  // The thrown errors above leave the stored values intact.
  EXPECT_EQ(Stored(proxy), proxyKept);
  EXPECT_EQ(Stored(account), accountKept);
  EXPECT_EQ(Run(proxy, u"Set \"new\""),
            "PasswordEvaluator: Input 'Set ********': ReversiblePasswordEvaluator: [Error] Password key setting "
            "'ProxyMacKey' is not 16 bytes long");
  // An envelope sealed under the old keys is refused now that the MAC key setting is unusable.
  EXPECT_FALSE(
      proxy.SetCiphertext(reinterpret_cast<const uint8_t*>(envelope.data()), static_cast<uint32_t>(envelope.size())));
  EXPECT_EQ(Stored(proxy), proxyKept);
  // A value of another type cannot be read.
  datavect<unsigned char> word;
  // Sixteen bytes stored as REG_SZ, the wrong value type, cannot be read, and the reported code
  // follows the message.
  ASSERT_EQ(word.Resize(16, 1), 0u);
  RUDuv::RegValueWriter writer(kPasswordKeysPath, "ShareCipherKey", word, REG_SZ);
  ASSERT_TRUE(writer.Succeeded());
  EXPECT_EQ(Run(share, u"Set \"x\""),
            "PasswordEvaluator: Input 'Set ********': ReversiblePasswordEvaluator: [Error] Password key setting "
            "'ShareCipherKey' cannot be read (error 1804)");
  EXPECT_TRUE(share.IsDefault());
  // A damaged registry is no missing setting: the default key is not used.
  const std::string hive = machine.Root() + "/registry/HKLM.hive";
  qtest::WriteFile(hive, qtest::ReadFile(hive).substr(0, 100));
  EXPECT_EQ(Run(proxy, u"Set \"new\""),
            "PasswordEvaluator: Input 'Set ********': ReversiblePasswordEvaluator: [Error] Password key setting "
            "'ProxyCipherKey' cannot be read (error 1015)");
  EXPECT_EQ(Stored(proxy), proxyKept);
}

TEST_F(PasswordTest, CopiesAndCodePages) {
  ASSERT_EQ(Run(proxy, u"Set \"pw\""), "(no error)");
  // Copy construction and assignment both carry the stored ciphertext across.
  ProxyPasswordEvaluator copy(proxy);
  EXPECT_EQ(Stored(copy), Stored(proxy));
  ProxyPasswordEvaluator assigned;
  assigned = proxy;
  EXPECT_EQ(Stored(assigned), Stored(proxy));
  VirtAccountPasswordEvaluator accountCopy(account);
  EXPECT_TRUE(accountCopy.IsDefault());

  Cp1252Password other;
  ASSERT_EQ(Run(other, u"Set \"old\""), "(no error)");
  const std::string kept = Stored(other);
  try {
    // The cast selects the base assignment, which throws when code pages differ and leaves the
    // target's bytes unchanged.
    static_cast<ReversiblePasswordEvaluator&>(other) = proxy;
    ADD_FAILURE() << "no WException";
  } catch (const WException& error) {
    EXPECT_EQ(Narrow(error.WideText().Str()), "PasswordEvaluator: unable to copy from object with different code page");
  }
  EXPECT_EQ(Stored(other), kept);
}

}  // namespace

}  // namespace password_evaluator_test
