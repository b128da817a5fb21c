// Import of public-key files in their four forms.
#include "key_fixtures.h"
#include "keys/key_import.h"
#include "testing/judges.h"

#include "winplat/clock.h"
#include "winplat/testing.h"
#include "winwrap/win_error_info.h"

#include <gtest/gtest.h>

namespace import_tests {

using namespace keytest;

namespace {

// Notes every observer call: "1" to "4" asked, "5" to "8" tried, "9+"/"9-" ended.
class RecordingObserver : public KeyImportObserver {
 public:
  // The default "1234" allows all four forms, so every MayTry call answers true unless a case
  // passes a narrower set.
  explicit RecordingObserver(const std::string& allowed = "1234") : m_allowed(allowed) {}
  bool MayTrySsh2File() override { return Ask('1'); }
  bool MayTryOneLine() override { return Ask('2'); }
  bool MayTryHex() override { return Ask('3'); }
  bool MayTryRawBlob() override { return Ask('4'); }
  void TryingSsh2File() override { m_calls += "5 "; }
  void TryingOneLine() override { m_calls += "6 "; }
  void TryingHex() override { m_calls += "7 "; }
  void TryingRawBlob() override { m_calls += "8 "; }
  // The end mark is appended without a trailing blank, so a complete record looks like "1 5 9+",
  // with single blanks only between entries.
  void ImportEnded(bool result) override { m_calls += result ? "9+" : "9-"; }

  // The record is public so a case can compare the whole sequence at once. Each question or
  // attempt appends its digit and a blank.
  std::string m_calls;

 private:
  // The question is recorded before the answer is worked out, so a refused form still leaves its
  // digit. For example, with allowed "3" and a one-line file the record is "1 2 3 7 4 9-".
  bool Ask(char slot) {
    m_calls += std::string(1, slot) + " ";
    return m_allowed.find(slot) != std::string::npos;
  }
  std::string m_allowed;
};

// The emulated machine's name of a host file.
CodePageText MachinePath(const std::string& hostPath) {
  const std::string path = winplat::testing::AnsiPath(hostPath);
  // The host path is turned into the ANSI path the emulated machine sees, and its bytes are
  // wrapped as code-page text, the file-name type that ImportFile takes.
  return CodePageText(path.data(), path.size(), 1252);
}

class KeyImport : public KeygenSuite {
 protected:
  // One 2048-bit RSA pair is made for the whole suite, so every case imports the same blob and
  // compares against s_rsa.
  static void SetUpTestSuite() { s_rsa = &MakeKey("rsa", "rsa", 2048, "imported key"); }
  // Freezing the emulated clock makes the insert time that the import stamps equal to the
  // DateTime::Now(1) that the case reads later.
  void SetUp() override { winplat::Clock().SetUnix(1700000000); }

  // Each call writes into the shared scratch folder and overwrites any earlier file of that name,
  // so the loops can reuse "key".
  CodePageText File(const std::string& name, const std::string& bytes) {
    WriteFile(s_dir->File(name), bytes);
    return MachinePath(s_dir->File(name));
  }

  // As a member, the machine is rebuilt for every case, so one case's files and settings do not
  // reach the next.
  winplat::testing::FreshMachine m_machine;
  static inline const GeneratedKey* s_rsa;
};

}  // namespace

// Each form is reached only after every earlier form was asked about and tried. The record shows
// this: an SSH2 file stops at "1 5 9+", while a raw blob runs through all four forms.
TEST_F(KeyImport, FormsInOrder) {
  std::string ssh2 = Shell("ssh-keygen -e -m RFC4716 -f " + qtest::Quote(s_rsa->pubPath));
  // This keeps the header value exactly as ssh-keygen wrote it, quotes included, up to the end of
  // its line; the import is expected to keep it unchanged.
  std::string ssh2Comment = ssh2.substr(ssh2.find("Comment: ") + 9);
  ssh2Comment = ssh2Comment.substr(0, ssh2Comment.find('\n'));
  struct Case {
    const char* name;
    std::string bytes;
    const char* calls;
    std::string comment;
  } cases[] = {
      {"ssh2", ssh2, "1 5 9+", ssh2Comment},
      {"one line", ReadFile(s_rsa->pubPath), "1 5 2 6 9+", "imported key"},
      {"hex", Shell("cut -d' ' -f2 " + qtest::Quote(s_rsa->pubPath) + " | base64 -d | basenc --base16 -w 33"),
       "1 5 2 6 3 7 9+", ""},
      {"raw blob", Str(s_rsa->blob), "1 5 2 6 3 7 4 8 9+", ""},
  };
  for (const Case& c : cases) {
    KeypairList list;
    RecordingObserver observer;
    // A new list and a new observer for each form keep the record and the count per case.
    EXPECT_TRUE(list.ImportFile(File("key", c.bytes), observer)) << c.name;
    EXPECT_EQ(observer.m_calls, c.calls) << c.name;
    ASSERT_EQ(list.Count(), 1u) << c.name;
    const ClientPublicKey& key = list[0];
    EXPECT_EQ(Str(key.GetBlob()), Str(s_rsa->blob)) << c.name;
    EXPECT_EQ(key.GetComment().Str(), c.comment) << c.name;
    // Every freshly imported record has format level 0 and no extra bytes.
    EXPECT_EQ(key.GetFormatLevel(), 0) << c.name;
    EXPECT_EQ(key.GetExtraBytes().MaxRetrievable(), 0u) << c.name;
    EXPECT_EQ(key.GetInsertTime().Value(), DateTime::Now(1).Value()) << c.name;
  }
}

TEST_F(KeyImport, FailuresAndObserverChoices) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string allowed;
    const char* calls;
    bool ok;
  } cases[] = {
      {"empty file", "", "1234", "1 5 2 6 3 7 4 8 9-", false},
      {"hex only allowed", ReadFile(s_rsa->pubPath), "3", "1 2 3 7 4 9-", false},
      {"nothing allowed", Str(s_rsa->blob), "", "1 2 3 4 9-", false},
      {"raw only allowed", Str(s_rsa->blob), "4", "1 2 3 4 8 9+", true},
  };
  // With "hex only allowed" the one-line file is asked about as forms 1 and 2 but not tried; hex
  // is tried and fails; form 4 is asked about and refused, so the record reads "1 2 3 7 4 9-".
  for (const Case& c : cases) {
    KeypairList list;
    RecordingObserver observer(c.allowed);
    if (c.ok) {
      EXPECT_TRUE(list.ImportFile(File("key", c.bytes), observer)) << c.name;
    } else {
      try {
        // The record still ends in "9-" when ImportFile throws, so ImportEnded(false) runs before
        // the InvalidDataFormat error leaves the call.
        list.ImportFile(File("key", c.bytes), observer);
        ADD_FAILURE() << c.name << ": no exception";
      } catch (const CryptoPP::InvalidDataFormat& e) {
        EXPECT_STREQ(e.what(), "unrecognized or invalid import format") << c.name;
      }
    }
    EXPECT_EQ(observer.m_calls, c.calls) << c.name;
    // A failed import leaves the list empty.
    EXPECT_EQ(list.Count(), c.ok ? 1u : 0u) << c.name;
  }
}

TEST_F(KeyImport, FileSizeLimit) {
  std::string hex = Shell("cut -d' ' -f2 " + qtest::Quote(s_rsa->pubPath) + " | base64 -d | basenc --base16 -w 64");
  // Newlines pad the file to exactly 262144 bytes; the hex reader reads past them, so a file at
  // the limit still imports.
  std::string full = hex + std::string(262144 - hex.size(), '\n');
  KeypairList list;
  RecordingObserver observer;
  EXPECT_TRUE(list.ImportFile(File("full", full), observer));
  EXPECT_EQ(Str(list[0].GetBlob()), Str(s_rsa->blob));

  RecordingObserver refused;
  try {
    // One byte over the limit is refused.
    list.ImportFile(File("over", full + "\n"), refused);
    ADD_FAILURE() << "no exception";
  } catch (const CryptoPP::InvalidDataFormat& e) {
    EXPECT_STREQ(e.what(), "the file is too big");
  }
  // The size is checked before any observer call, including ImportEnded.
  EXPECT_EQ(refused.m_calls, "");  // no form was tried
  EXPECT_EQ(list.Count(), 1u);

  RecordingObserver missing;
  // A missing file raises the file-layer exception from opening it, again before any observer
  // call.
  EXPECT_THROW(list.ImportFile(MachinePath(s_dir->File("no-such-file")), missing), RUDuv::FileException);
  EXPECT_EQ(missing.m_calls, "");
}

TEST_F(KeyImport, SameFileTwiceAppendsTwoRecords) {
  KeypairList list;
  // The base observer's own answers are enough for the one-line form to be tried.
  KeyImportObserver defaults;
  CodePageText file = File("twice", ReadFile(s_rsa->pubPath));
  EXPECT_TRUE(list.ImportFile(file, defaults));
  EXPECT_TRUE(list.ImportFile(file, defaults));
  ASSERT_EQ(list.Count(), 2u);
  // Importing the same file twice gives two equal records; no duplicate check is applied.
  EXPECT_EQ(Str(list[0].GetEncoded()), Str(list[1].GetEncoded()));
}

}  // namespace import_tests
