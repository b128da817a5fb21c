// ConfigStore: the keypair record, its sealed file (checked with base64, stat and an
// opener in Python's cryptography package) and registry forms, and the change signal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cryptopp/filters.h>
#include <cryptopp/queue.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "VoRarEzu/text/text_convert.h"
#include "config/store/config_store.h"
#include "config/store/instance_names.h"
#include "testing/hex.h"
#include "testing/judges.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/files.h"
#include "winplat/testing.h"

namespace config_store_test {

namespace {

using qtest::Hex;
using qtest::Shell;
using winplat::testing::FreshMachine;

// Wide status text turned into UTF-8 so it compares with the plain expected strings.
std::string Narrow(const WString& text) {
  Utf8Text out;
  WideToUtf8(text, out);
  return out.Str();
}

// File names are passed as CodePageText in the machine's ANSI code page, as returned by GetACP.
CodePageText Ansi(const std::string& text) { return CodePageText(text.c_str(), text.size(), GetACP()); }

// Both blocks with distinct bytes.
KeypairBlocks SampleKeypair(size_t publicLength = 100, size_t privateLength = 300, BYTE seed = 1) {
  // Public bytes are seed+i and private bytes are seed*7+i*3, both wrapping at 256. With seed 1
  // the public block starts 1,2,3 and the private block 7,10,13. Another seed gives another
  // keypair, so a test can tell which record a store holds.
  KeypairBlocks keypair;
  keypair.publicBlob.resize(publicLength);
  keypair.privateRecord.resize(privateLength);
  for (size_t i = 0; i < publicLength; ++i) keypair.publicBlob[i] = static_cast<BYTE>(seed + i);
  for (size_t i = 0; i < privateLength; ++i) keypair.privateRecord[i] = static_cast<BYTE>(seed * 7 + i * 3);
  return keypair;
}

std::string Bytes(const CryptoPP::SecByteBlock& block) { return std::string(block.begin(), block.end()); }

// The record layout: big-endian lengths before each block.
std::string RecordOf(const KeypairBlocks& keypair) {
  std::string record;
  for (const auto* block : {&keypair.publicBlob, &keypair.privateRecord}) {
    const size_t n = block->size();
    record += static_cast<char>(n >> 24);
    record += static_cast<char>(n >> 16);
    record += static_cast<char>(n >> 8);
    record += static_cast<char>(n);
    record += Bytes(*block);
  }
  return record;
}

bool SameKeypair(const KeypairBlocks& a, const KeypairBlocks& b) {
  return a.publicBlob == b.publicBlob && a.privateRecord == b.privateRecord;
}

// An encode failure is reported with the store's Status text. The bytes written so far are still
// returned.
std::string Encoded(ConfigStore& store) {
  std::string out;
  CryptoPP::StringSink sink(out);
  EXPECT_TRUE(store.EncodeKeypair(sink)) << Narrow(store.Status());
  return out;
}

bool Decode(ConfigStore& store, const std::string& bytes) {
  CryptoPP::StringStore in(bytes);
  return store.DecodeKeypair(in);
}

class KeypairFile : public ::testing::Test {
 protected:
  // The host path of C:\<name>.
  std::string HostPath(const std::string& name) const { return m_machine.Root() + "/drive_c/" + name; }

  FreshMachine m_machine;
};

struct Passphrase {
  const char* label;
  WString text;
};

std::vector<Passphrase> Passphrases() {
  return {{"empty", u""},
          {"latin", u"p\u00e4ssw\u00f6rd \u00df"},
          // 150 characters of three UTF-8 bytes each: more than 2n + 100 bytes.
          {"cjk", WString(150, u'\u4e2d')}};
}

TEST(KeypairRecord, EncodeAndDecode) {
  FreshMachine machine;
  ConfigStore store(false);
  EXPECT_EQ(Narrow(store.Status()), "The operation completed successfully");
  std::string out;
  CryptoPP::StringSink sink(out);
  EXPECT_FALSE(store.EncodeKeypair(sink));
  EXPECT_EQ(Narrow(store.Status()), "cannot encode undefined keypair data");

  const KeypairBlocks keypair = SampleKeypair();
  store.SetKeypair(keypair);
  const std::string record = Encoded(store);
  EXPECT_EQ(record.size(), 100u + 300u + 8u);
  EXPECT_EQ(record, RecordOf(keypair));

  struct Case {
    const char* label;
    std::string bytes;
    const char* status;
  };
  // 104 is the public block and its length word (4+100), so the second length word is missing.
  const Case refused[] = {
      {"trailing byte", record + "x", "input configuration data is partially corrupted"},
      {"short record", record.substr(0, record.size() - 1), "unexpected end of packet"},
      {"no second block", record.substr(0, 104), "unexpected end of packet"},
      {"empty", "", "unexpected end of packet"},
  };
  ConfigStore other(false);
  other.SetKeypair(SampleKeypair(10, 20, 9));
  // Each refused decode must leave the store's earlier keypair (10, 20, seed 9) in place.
  for (const Case& c : refused) {
    EXPECT_FALSE(Decode(other, c.bytes)) << c.label;
    EXPECT_EQ(Narrow(other.Status()), c.status) << c.label;
    EXPECT_TRUE(SameKeypair(other.Keypair(), SampleKeypair(10, 20, 9))) << c.label;
  }
  EXPECT_TRUE(Decode(other, record));
  EXPECT_TRUE(SameKeypair(other.Keypair(), keypair));

  // A fresh store learns its keypair from a record.
  ConfigStore fresh(false);
  EXPECT_TRUE(Decode(fresh, record));
  EXPECT_FALSE(fresh.KeypairUndefined());
  EXPECT_TRUE(SameKeypair(fresh.Keypair(), keypair));

  // With the throw flag the same failure is thrown with the status text.
  ConfigStore throwing(true);
  try {
    throwing.EncodeKeypair(sink);
    ADD_FAILURE() << "no exception";
  } catch (const HalvernCfgException& e) {
    EXPECT_EQ(Narrow(e.Message()), "cannot encode undefined keypair data");
    EXPECT_STREQ(e.what(), "cannot encode undefined keypair data");
  }
}

TEST_F(KeypairFile, WrittenSealedAndReadBack) {
  const KeypairBlocks keypair = SampleKeypair();
  const std::string record = RecordOf(keypair);
  for (const Passphrase& p : Passphrases()) {
    SCOPED_TRACE(p.label);
    ConfigStore store(false);
    store.SetKeypair(keypair);
    const std::string name = std::string("key_") + p.label;
    // The passphrase is passed as a pointer and a count of UTF-16 units.
    ASSERT_TRUE(store.SaveKeypairToFile(p.text.data(), p.text.size(), Ansi("C:\\" + name))) << Narrow(store.Status());
    const std::string host = HostPath(name);

    // Base64 in lines of 72, as base64(1) writes it.
    EXPECT_EQ(
        Shell("base64 -d " + qtest::Quote(host) + " | base64 -w 72 | cmp - " + qtest::Quote(host) + " && echo same"),
        "same\n");
    // The record, opened by the seal's description.
    Utf8Text utf8;
    WideToUtf8(p.text, utf8);
    const std::string sealed = Shell("base64 -d " + qtest::Quote(host));
    // The opener prints a count and the record's hex. For the 408-byte record, 408 % 15 = 3 gives
    // 18 - 3 = 15.
    EXPECT_EQ(qtest::PythonLine("key_blob_seal.py", "open " + qtest::Field(utf8.Str()) + " " + Hex(sealed)),
              std::to_string(18 - record.size() % 15) + " " + Hex(record));
    // The saved file must be readable and writable only by its owner.
    EXPECT_EQ(Shell("stat -c %a " + qtest::Quote(host)), "600\n");

    // Read back, also with CR LF line ends.
    ConfigStore reader(false);
    ASSERT_TRUE(reader.LoadKeypairFromFile(p.text.data(), p.text.size(), Ansi("C:\\" + name)))
        << Narrow(reader.Status());
    EXPECT_TRUE(SameKeypair(reader.Keypair(), keypair));
    std::string text = qtest::ReadFile(host);
    std::string crlf;
    // Each LF becomes CR LF. TextToKeypair must still decode the text.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ConfigStore crlfReader(false);
    ASSERT_TRUE(
        crlfReader.TextToKeypair(p.text.data(), p.text.size(), reinterpret_cast<const BYTE*>(crlf.data()), crlf.size()))
        << Narrow(crlfReader.Status());
    EXPECT_TRUE(SameKeypair(crlfReader.Keypair(), keypair));

    // A wrong passphrase keeps the record held before.
    ConfigStore wrong(false);
    wrong.SetKeypair(SampleKeypair(5, 6, 3));
    const WString other = p.text + u"x";
    EXPECT_FALSE(wrong.LoadKeypairFromFile(other.data(), other.size(), Ansi("C:\\" + name)));
    EXPECT_EQ(Narrow(wrong.Status()), "Error decrypting keypair - invalid ciphertext or passphrase");
    EXPECT_TRUE(SameKeypair(wrong.Keypair(), SampleKeypair(5, 6, 3)));
  }
}

TEST_F(KeypairFile, LineLayoutAtTheLineBoundary) {
  // The record is the public block and 8 bytes of lengths; n plain bytes seal to
  // 46 + 15 * floor(n / 15) bytes: 46 bytes are 64 characters, 61 bytes 84, and 106
  // bytes exactly two full lines of 72.
  struct Case {
    size_t publicLength;
    const char* lines;
  };
  // Public length 0 gives an 8-byte record, 46 sealed bytes and 64 characters: 1 line. Length 7
  // gives 15 bytes and 61 sealed bytes: 84 characters, 2 lines. Lengths 52 and 66 give 60 and 74
  // bytes, both 106 sealed: exactly 144 characters, 2 lines with no empty third. Length 67 gives
  // 75 bytes and 121 sealed: 164 characters, 3 lines.
  const Case cases[] = {{0, "1\n"}, {7, "2\n"}, {52, "2\n"}, {66, "2\n"}, {67, "3\n"}};
  for (const Case& c : cases) {
    ConfigStore store(false);
    store.SetKeypair(SampleKeypair(c.publicLength, 0));
    std::string text;
    ASSERT_TRUE(store.KeypairToText(u"", 0, text));
    const std::string host = HostPath("layout");
    std::ofstream(host, std::ios::binary) << text;
    EXPECT_EQ(Shell("wc -l < " + qtest::Quote(host)), c.lines) << c.publicLength;
    EXPECT_EQ(
        Shell("base64 -d " + qtest::Quote(host) + " | base64 -w 72 | cmp - " + qtest::Quote(host) + " && echo same"),
        "same\n");
  }
}

TEST_F(KeypairFile, OwnerOnlyAndNoLinkFollowed) {
  ConfigStore store(false);
  store.SetKeypair(SampleKeypair());
  const std::string host = HostPath("replaced");
  // A file that already exists with mode 0644 must end as 0600 after the save replaces it.
  std::ofstream(host) << "old\n";
  ASSERT_EQ(chmod(host.c_str(), 0644), 0);
  ASSERT_TRUE(store.SaveKeypairToFile(u"", 0, Ansi("C:\\replaced")));
  EXPECT_EQ(Shell("stat -c %a " + qtest::Quote(host)), "600\n");

  // A link at the name is not written through.
  const std::string target = HostPath("target");
  std::ofstream(target) << "keep\n";
  // When the name is a symbolic link, the save fails with access denied, and the file the link
  // points at keeps its bytes.
  ASSERT_EQ(symlink(target.c_str(), HostPath("link").c_str()), 0);
  EXPECT_FALSE(store.SaveKeypairToFile(u"", 0, Ansi("C:\\link")));
  EXPECT_EQ(Narrow(store.Status()),
            "Error saving keypair to file. CreateFile() failed with the following error: "
            "Access is denied.");
  EXPECT_EQ(qtest::ReadFile(target), "keep\n");
}

TEST_F(KeypairFile, Failures) {
  ConfigStore store(false);
  store.SetKeypair(SampleKeypair());
  struct Case {
    const char* label;
    const char* file;
    const char* fault;
    const char* status;
  };
  const Case cases[] = {
      {"missing folder", "C:\\no\\such\\key", nullptr,
       "Error saving keypair to file. CreateFile() failed with the following error: The system cannot find the path "
       "specified."},
      {"short write", "C:\\short", "WriteFile",
       "Error saving keypair to file. WriteFile() failed with the following error: The disk is full, or the user's "
       "disk quota is used up."},
  };
  for (const Case& c : cases) {
    // The fault is set for a single WriteFile call. Clear at the end of each pass keeps faults
    // from reaching the next case.
    if (c.fault) winplat::Faults().Add(c.fault, winplat::kShortWriteFault, 1);
    EXPECT_FALSE(store.SaveKeypairToFile(u"", 0, Ansi(c.file))) << c.label;
    EXPECT_EQ(Narrow(store.Status()), c.status) << c.label;
    winplat::Faults().Clear();
  }

  ConfigStore reader(false);
  EXPECT_FALSE(reader.LoadKeypairFromFile(u"", 0, Ansi("C:\\absent")));
  EXPECT_EQ(Narrow(reader.Status()),
            "Error loading keypair from file - CreateFile() failed with the following error: "
            "The system cannot find the file specified.");
  // A failed load leaves a fresh store with no keypair.
  EXPECT_TRUE(reader.KeypairUndefined());
  ASSERT_TRUE(store.SaveKeypairToFile(u"", 0, Ansi("C:\\readable")));
  winplat::Faults().Add("ReadFile", ERROR_ACCESS_DENIED, 1);
  EXPECT_FALSE(reader.LoadKeypairFromFile(u"", 0, Ansi("C:\\readable")));
  EXPECT_EQ(Narrow(reader.Status()),
            "Error loading keypair from file - ReadFile() failed with the following error: "
            "Access is denied.");
  EXPECT_TRUE(reader.KeypairUndefined());

  // The file's protection names the call that could not build it; no file is made.
  winplat::Faults().Add("OpenProcessToken", ERROR_ACCESS_DENIED, 1);
  EXPECT_FALSE(store.SaveKeypairToFile(u"", 0, Ansi("C:\\unprotected")));
  EXPECT_EQ(Narrow(store.Status()),
            "Error saving keypair to file. OpenProcessToken() failed: Windows error 5: Access is denied.");
  EXPECT_NE(access(HostPath("unprotected").c_str(), F_OK), 0);

  // An undefined keypair writes no file.
  ConfigStore empty(false);
  EXPECT_FALSE(empty.SaveKeypairToFile(u"", 0, Ansi("C:\\none")));
  EXPECT_EQ(Narrow(empty.Status()), "cannot encode undefined keypair data");
  EXPECT_NE(access(HostPath("none").c_str(), F_OK), 0);

  // With the throw flag every failure arrives as HalvernCfgException.
  ConfigStore throwing(true);
  throwing.SetKeypair(SampleKeypair());
  EXPECT_THROW(throwing.SaveKeypairToFile(u"", 0, Ansi("C:\\no\\such\\key")), HalvernCfgException);
}

// Both store files on a disk that fills up: the save fails, the old file stays byte for
// byte and no temporary is left beside it.
TEST_F(KeypairFile, BothStoreFilesOnAFullDisk) {
  ConfigStore store(false);
  store.SetKeypair(SampleKeypair(2000, 3000));
  struct Case {
    const char* label;
    std::function<bool(const CodePageText&)> save;
    const char* prefix;
    std::vector<uint64_t> rooms;  // what the disk takes before it is full
  } cases[] = {
      {"settings",
       [&](const CodePageText& name) { return store.SaveToFile(name); },
       "Error saving settings to file. ",
       {0, 1000}},
      {"keypair",
       [&](const CodePageText& name) { return store.SaveKeypairToFile(u"", 0, name); },
       "Error saving keypair to file. ",
       {0, 4096}},
  };
  const std::string folder = HostPath("store");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  for (const Case& c : cases) {
    // Room 0 fills the disk at once, so creating the temporary fails (CreateFile). Rooms of 1000
    // or 4096 bytes let the temporary start, so the failure comes in WriteFile.
    for (const uint64_t room : c.rooms) {
      const CodePageText name = Ansi(std::string("C:\\store\\") + c.label);
      ASSERT_TRUE(c.save(name)) << c.label;
      const std::string good = qtest::ReadFile(folder + "/" + c.label);
      // The settings and the keypair seed both change, so the failed save would have written bytes
      // that differ from the good file.
      store.Root().server.acceptDelayMs += 1;
      store.SetKeypair(SampleKeypair(2000, 3000, static_cast<BYTE>(room + 2)));
      winplat::Faults().LimitDiskRoom(room);
      EXPECT_FALSE(c.save(name)) << c.label << " " << room;
      winplat::Faults().Clear();
      // A disk full at once refuses the temporary itself, which has security of its own.
      EXPECT_EQ(Narrow(store.Status()), std::string(c.prefix) + (room == 0 ? "CreateFile()" : "WriteFile()") +
                                            " failed with the following error: The disk is full, or the user's disk "
                                            "quota is used up.")
          << c.label << " " << room;
      EXPECT_EQ(qtest::ReadFile(folder + "/" + c.label), good) << c.label << " " << room;
      // The folder must hold only the target file, so no temporary remains after the failure.
      EXPECT_EQ(Shell("ls -A " + qtest::Quote(folder)), std::string(c.label) + "\n") << c.label << " " << room;
      // The file is removed so the next room starts with a save that creates it anew.
      ASSERT_EQ(unlink((folder + "/" + c.label).c_str()), 0);
    }
  }
}

TEST_F(KeypairFile, LargeRecordsAndLongFiles) {
  // A record over 20,480 bytes is refused on both paths.
  ConfigStore big(false);
  big.SetKeypair(SampleKeypair(10000, 10473));
  std::string text;
  EXPECT_FALSE(big.KeypairToText(u"", 0, text));
  EXPECT_EQ(Narrow(big.Status()), "Encoded keypair length exceeds buffer size");
  EXPECT_FALSE(big.SaveKeypairToRegistry());
  EXPECT_EQ(Narrow(big.Status()), "Encoded keypair length exceeds buffer size");
  // The refused registry save writes no Keypair value.
  EXPECT_FALSE(winplat::Registry().GetValue("HKLM\\SOFTWARE\\Quarvel\\Halvern", "Keypair").has_value());

  // The largest record fits, and its file (over 27,000 bytes) reads back whole.
  ConfigStore largest(false);
  const KeypairBlocks keypair = SampleKeypair(10000, 10472);
  largest.SetKeypair(keypair);
  ASSERT_TRUE(largest.SaveKeypairToFile(u"", 0, Ansi("C:\\large"))) << Narrow(largest.Status());
  ConfigStore reader(false);
  ASSERT_TRUE(reader.LoadKeypairFromFile(u"", 0, Ansi("C:\\large"))) << Narrow(reader.Status());
  EXPECT_TRUE(SameKeypair(reader.Keypair(), keypair));

  // Only the first 40,960 bytes of a file are read: Base64 after them would spoil the text.
  text.clear();
  ASSERT_TRUE(largest.KeypairToText(u"", 0, text));
  ASSERT_LT(text.size(), ConfigStore::kKeypairFileLimit);
  text.append(ConfigStore::kKeypairFileLimit - text.size(), '\n');
  std::ofstream(HostPath("padded"), std::ios::binary) << text << "QUFBQUFB\n";
  ConfigStore padded(false);
  ASSERT_TRUE(padded.LoadKeypairFromFile(u"", 0, Ansi("C:\\padded"))) << Narrow(padded.Status());
  EXPECT_TRUE(SameKeypair(padded.Keypair(), keypair));
  std::ofstream(HostPath("spoiled"), std::ios::binary) << text.substr(0, text.size() - 1) << "QUFBQUFB\n";
  EXPECT_FALSE(padded.LoadKeypairFromFile(u"", 0, Ansi("C:\\spoiled")));
}

TEST(KeypairRegistry, PlainRecordInKeypairValue) {
  FreshMachine machine;
  SetInstanceName(Ansi(""));
  ConfigStore store(false);
  const KeypairBlocks keypair = SampleKeypair();
  store.SetKeypair(keypair);
  ASSERT_TRUE(store.SaveKeypairToRegistry()) << Narrow(store.Status());
  auto value = winplat::Registry().GetValue("HKLM\\SOFTWARE\\Quarvel\\Halvern", "Keypair");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->type, static_cast<DWORD>(REG_BINARY));
  // The registry holds the plain record, with no seal and no Base64: the same bytes RecordOf
  // builds.
  EXPECT_EQ(std::string(value->data.begin(), value->data.end()), RecordOf(keypair));

  ConfigStore reader(false);
  ASSERT_TRUE(reader.LoadKeypairFromRegistry()) << Narrow(reader.Status());
  EXPECT_TRUE(SameKeypair(reader.Keypair(), keypair));

  // A value longer than the buffer is refused; the record stays.
  winplat::Registry().SetValue("HKLM\\SOFTWARE\\Quarvel\\Halvern", "Keypair", REG_BINARY, std::vector<BYTE>(20481, 0));
  EXPECT_FALSE(reader.LoadKeypairFromRegistry());
  EXPECT_EQ(Narrow(reader.Status()),
            "Error retrieving keypair from registry. RegQueryValueEx() failed with the "
            "following error: More data is available than the buffer holds.");
  EXPECT_TRUE(SameKeypair(reader.Keypair(), keypair));
}

// Returns false when the SignalingChanges value is missing or is not exactly one byte long.
bool SignalByte(BYTE& value) {
  auto stored = winplat::Registry().GetValue("HKLM\\SOFTWARE\\Quarvel\\Halvern", "SignalingChanges");
  if (!stored || stored->data.size() != 1) return false;
  value = stored->data[0];
  return true;
}

TEST(ChangeSignal, RegistryByteAndEvent) {
  FreshMachine machine;
  SetInstanceName(Ansi(""));
  ConfigStore store(false);
  bool pending = true;
  // Before any signal the value does not exist, so the query fails with file-not-found.
  EXPECT_FALSE(store.QueryChangeSignal(pending));
  EXPECT_EQ(Narrow(store.Status()),
            "Querying config-change signal failed - RegQueryValueEx() failed with the "
            "following error: The system cannot find the file specified.");

  // No process has made the event: no error.
  ASSERT_TRUE(store.SignalChanges()) << Narrow(store.Status());
  BYTE value = 0;
  ASSERT_TRUE(SignalByte(value));
  EXPECT_EQ(value, 0xFF);
  ASSERT_TRUE(store.QueryChangeSignal(pending));
  EXPECT_TRUE(pending);

  ASSERT_TRUE(store.ResetChangeSignal());
  ASSERT_TRUE(SignalByte(value));
  EXPECT_EQ(value, 0x00);
  ASSERT_TRUE(store.QueryChangeSignal(pending));
  EXPECT_FALSE(pending);

  // An event made by the server ends signalled; the store does not keep it open.
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, "Global\\QuarvelHalvernConfigChangeEvent");
  ASSERT_NE(event, nullptr);
  ASSERT_TRUE(store.SignalChanges());
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);

  // A denied event is reported after the byte was written.
  ResetEvent(event);
  store.ResetChangeSignal();
  // With no count, the fault lasts until Clear. The byte is still written as 0xFF before the event
  // failure is reported.
  winplat::Faults().Add("OpenEventA", ERROR_ACCESS_DENIED);
  EXPECT_FALSE(store.SignalChanges());
  EXPECT_EQ(Narrow(store.Status()),
            "Error signaling changes - OpenEvent() failed with the following error: Access is denied.");
  ASSERT_TRUE(SignalByte(value));
  EXPECT_EQ(value, 0xFF);
  winplat::Faults().Clear();
  CloseHandle(event);
}

TEST(ChangeSignal, NonAdministrator) {
  // This user cannot create the registry key, so each registry step fails with the key's error.
  FreshMachine machine("xp-user");
  SetInstanceName(Ansi(""));
  const std::string keyError =
      "Error creating Halvern registry key: RegCreateKeyEx() for SOFTWARE\\Quarvel failed: Windows error 5: Access "
      "is denied.";
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, "Global\\QuarvelHalvernConfigChangeEvent");
  ASSERT_NE(event, nullptr);
  {
    // The event is still set when the key cannot be made.
    ConfigStore store(false);
    // Even though the key cannot be made, the event is still set. When both fail, Status joins the
    // two messages with a newline.
    EXPECT_FALSE(store.SignalChanges());
    EXPECT_EQ(Narrow(store.Status()), keyError);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    winplat::Faults().Add("OpenEventA", ERROR_ACCESS_DENIED);
    EXPECT_FALSE(store.SignalChanges());
    EXPECT_EQ(Narrow(store.Status()),
              keyError + "\nError signaling changes - OpenEvent() failed with the following error: Access is denied.");
    winplat::Faults().Clear();
  }
  CloseHandle(event);

  // With the throw flag every registry operation throws the key's failure.
  ConfigStore throwing(true);
  throwing.SetKeypair(SampleKeypair());
  bool pending = false;
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"SaveKeypairToRegistry", [&] { throwing.SaveKeypairToRegistry(); }},
      {"LoadKeypairFromRegistry", [&] { throwing.LoadKeypairFromRegistry(); }},
      {"SignalChanges", [&] { throwing.SignalChanges(); }},
      {"ResetChangeSignal", [&] { throwing.ResetChangeSignal(); }},
      {"QueryChangeSignal", [&] { throwing.QueryChangeSignal(pending); }},
  };
  for (const auto& [label, operation] : operations) {
    try {
      operation();
      ADD_FAILURE() << label << ": no exception";
    } catch (const HalvernCfgException& e) {
      EXPECT_EQ(Narrow(e.Message()), keyError) << label;
    }
  }
}

}  // namespace

}  // namespace config_store_test
