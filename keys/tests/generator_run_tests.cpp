// KeypairGenerator run as a child process in a scratch folder on a fresh machine;
// its files are judged by ssh-keygen, basenc, base64, stat, openssl and Python.
#include "generator_run.h"
#include "key_fixtures.h"
#include "keys/keypair_keys.h"
#include "testing/judges.h"
#include "testing/sample_data.h"
#include "testing/source_tree.h"

#include "SSH2/quassh/signer.h"
#include "SSH2/quassh/ssh_wire.h"
#include "VoRarEzu/containers/datavect.h"
#include "winplat/file_system.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/testing.h"
#include "winwrap/registry.h"

#include <cryptopp/filters.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

namespace generator_run_tests {

using namespace keytest;
using namespace generator_run;

namespace {

// A 50-character blob key written to the registry by several tests; the 49-character prefix of it
// is the value that the FailuresStopTheRun test expects the program to refuse.
const std::string kKnownKey = "Zq8#nV2!pL5@wR7$tY9%uI1^oP3&aS4*dF6(gH8)jK0_lM2+xC";

// The exact standard output expected when the program gets any argument at all; it must match byte
// for byte, including the trailing space after "Return codes:".
const char kUsage[] =
    "Quarvel keypair generator built for Dorsel\n"
    "\n"
    "Description:\n"
    "Generates two 1024-bit DSA keypairs. Each keypair is exported in Halvern\n"
    "and Trevalane format. The public key of each keypair is also exported in\n"
    "plain-hex and SSH2 encoding.\n"
    "\n"
    "Output files:\n"
    "A_HalvernKeypair, A_TrevalaneKeypair, A_HcfgHexPublicKey, A_SSH2PublicKey,\n"
    "B_HalvernKeypair, B_TrevalaneKeypair, B_HcfgHexPublicKey, B_SSH2PublicKey.\n"
    "Existing files are overwritten.\n"
    "\n"
    "Return codes: \n"
    "  1 - failure\n"
    "  0 - success\n";

// Microseconds since 0001-01-01 UTC.
std::int64_t NowTicks() {
  // Wall-clock time since the Unix epoch in microseconds; the hex record's timestamp is compared
  // against this.
  const auto since1970 =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
  // Moves the Unix epoch back to 0001-01-01: 62135596800 seconds lie between the two epochs, and
  // multiplying by 1000000 turns them into microseconds.
  return since1970.count() + 62135596800LL * 1000000;
}

// Octal permission bits as stat prints them, such as "600", with the trailing newline removed.
std::string Mode(const std::string& path) { return Chomp(Shell("stat -c %a " + qtest::Quote(path))); }

TEST_F(Generator, AnyArgumentPrintsTheUsageText) {
  // "''" passes a single empty argument and "a b" passes two arguments; each of them, like "-h
  // --help", must get the usage text.
  for (const char* arguments : {"x", "''", "a b", "-h --help"}) {
    const Outcome run = Start(arguments);
    EXPECT_EQ(run.exitCode, 1) << arguments;
    EXPECT_EQ(run.out, kUsage) << arguments;
    EXPECT_EQ(run.err, "") << arguments;
    // Printing the usage must not create anything in the working folder.
    EXPECT_TRUE(Listing().empty()) << arguments;
  }
}

TEST_F(Generator, RunPrintsProgressAndWritesEightFiles) {
  const Outcome run = Generate();
  const std::vector<std::string> lines = Lines(run.out);
  // Two blocks of seven lines for A and B, with a blank line between them: 7 + 1 + 7 = 15.
  ASSERT_EQ(lines.size(), 15u) << run.out;
  std::string md5[2], bb[2];
  for (int k = 0; k < 2; ++k) {
    const std::string letter(1, k == 0 ? 'A' : 'B');
    const std::vector<std::string>::const_iterator first = lines.begin() + 8 * k;
    if (k == 1) {
      EXPECT_EQ(first[-1], "");
    }
    EXPECT_EQ(first[0], "Generating keypair " + letter + ": algorithm=ssh-dss, size=1024");
    EXPECT_TRUE(std::regex_match(first[1], std::regex("MD5: [0-9a-f]{2}(:[0-9a-f]{2}){15}"))) << first[1];
    EXPECT_TRUE(std::regex_match(first[2], std::regex("BB:  [a-z-]{65}"))) << first[2];
    // substr(5) drops "MD5: " and, on the next line, "BB:  " (two spaces); both prefixes are five
    // characters.
    md5[k] = first[1].substr(5);
    bb[k] = first[2].substr(5);
    EXPECT_EQ(first[3], "Saving Halvern encoded keypair to:     " + letter + "_HalvernKeypair");
    EXPECT_EQ(first[4], "Saving Trevalane encoded keypair to:   " + letter + "_TrevalaneKeypair");
    EXPECT_EQ(first[5], "Saving hcfg hex encoded public key to: " + letter + "_HcfgHexPublicKey");
    EXPECT_EQ(first[6], "Saving SSH2 encoded public key to:     " + letter + "_SSH2PublicKey");

    // ssh-keygen reads the SSH2 file and prints the same fingerprints.
    const std::string pub = m_dir.File(letter + ".pub");
    Shell("ssh-keygen -i -m RFC4716 -f " + qtest::Quote(Path(letter + "_SSH2PublicKey")) + " >" + qtest::Quote(pub));
    // ssh-keygen must give the same fingerprints as the program printed; it adds its own "MD5:"
    // prefix and reports "no comment" because the SSH2 file has no Comment header.
    EXPECT_EQ(Chomp(Shell("ssh-keygen -l -E md5 -f " + qtest::Quote(pub))), "1024 MD5:" + md5[k] + " no comment (DSA)");
    EXPECT_EQ(Chomp(Shell("ssh-keygen -B -f " + qtest::Quote(pub))), "1024 " + bb[k] + " no comment (DSA)");
  }
  EXPECT_NE(md5[0], md5[1]);
  EXPECT_NE(bb[0], bb[1]);
  // Exactly the eight files, with no temporaries left behind.
  EXPECT_EQ(Listing(), kAllFiles);
  for (const std::string& name : kAllFiles) {
    const bool secret = name.find("Keypair") != std::string::npos;
    // Under umask 022 the keypair files hold private keys and must be 600, while the public-key
    // files get 644.
    EXPECT_EQ(Mode(Path(name)), secret ? "600" : "644") << name;
  }
}

TEST_F(Generator, Ssh2FileLayout) {
  Generate();
  for (char letter : {'A', 'B'}) {
    const std::string file = Read(std::string(1, letter) + "_SSH2PublicKey");
    // The blob is taken from ssh-keygen's reading of the file, so the layout check below does not
    // depend on the program's own encoder.
    const std::string blob = BlobFromSsh2File(letter);
    const std::string blobFile = m_dir.File("blob");
    WriteFile(blobFile, blob);
    // base64 -w 72 wraps at 72 columns and ends with a newline, so the file must be exactly the
    // BEGIN line, this body and the END line, with no headers.
    const std::string expectedBody = Shell("base64 -w 72 " + qtest::Quote(blobFile));
    EXPECT_EQ(file, "---- BEGIN SSH2 PUBLIC KEY ----\n" + expectedBody + "---- END SSH2 PUBLIC KEY ----\n");
    EXPECT_EQ(file.find('\r'), std::string::npos);
    EXPECT_EQ(file.find("Comment:"), std::string::npos);
  }
}

TEST_F(Generator, HexFileIsTheClientPublicKeyRecord) {
  // The timestamp in the record must fall within a minute either side of the run.
  const std::int64_t before = NowTicks();
  Generate();
  const std::int64_t after = NowTicks();
  for (char letter : {'A', 'B'}) {
    const std::string name = std::string(1, letter) + "_HcfgHexPublicKey";
    const std::string text = Read(name);
    EXPECT_TRUE(std::regex_match(text, std::regex("[0-9A-F]+"))) << text;
    Fields record(Shell("basenc -d --base16 " + qtest::Quote(Path(name))));
    EXPECT_EQ(record.Byte(), 0);  // version
    EXPECT_EQ(record.Byte(), 0);  // level
    const std::int64_t inserted = static_cast<std::int64_t>(record.UInt64());
    EXPECT_GE(inserted, before - 60LL * 1000000);
    EXPECT_LE(inserted, after + 60LL * 1000000);
    // An empty string comes before the public-key blob, and nothing may follow the blob.
    EXPECT_EQ(record.String(), "");
    EXPECT_EQ(record.String(), BlobFromSsh2File(letter));
    EXPECT_EQ(record.Left(), 0u);
  }
}

TEST_F(Generator, ClientKeypairFileOpensUnderTheBlobKeySetting) {
  // The blob key must be in the registry before the run, because the client keypair file is sealed
  // under it.
  SetBlobKey(kKnownKey);
  Generate();
  for (char letter : {'A', 'B'}) {
    const std::string prefix(1, letter);
    Fields file(Read(prefix + "_TrevalaneKeypair"));
    Fields hex(Shell("basenc -d --base16 " + qtest::Quote(Path(prefix + "_HcfgHexPublicKey"))));
    // Skips the two leading bytes to reach the hex record's timestamp, which the keypair file's
    // own timestamp must not exceed.
    hex.Byte(), hex.Byte();
    const std::uint64_t inserted = hex.UInt64();

    EXPECT_EQ(file.Byte(), 1);
    EXPECT_EQ(file.String(), "");
    const std::string blob = file.String();
    EXPECT_EQ(blob, BlobFromSsh2File(letter));
    // The sealed private key sits between the blob and the three trailing fields.
    const std::string sealed = file.String();
    EXPECT_EQ(file.Byte(), 0);  // no passphrase
    EXPECT_EQ(file.Byte(), 1);
    EXPECT_LE(file.UInt64(), inserted);
    EXPECT_EQ(file.Left(), 0u);

    const std::string der = PythonOpen(kKnownKey, sealed);
    ASSERT_NE(der, "invalid");
    // The sealed size follows the DER size in steps of 15; for example, a 448-byte DER gives 46 +
    // 15 * 29 = 481.
    EXPECT_EQ(sealed.size(), 46 + 15 * (der.size() / 15));
    EXPECT_EQ(PythonKeyCheck(der, blob), "dsa 1024 160");
    // The DER is SEQUENCE { 0, p, q, g, y, x }: version 0 right after the header.
    const std::size_t header = (static_cast<unsigned char>(der[1]) & 0x80) ? 2 + (der[1] & 0x7F) : 2;
    // A short-form length byte makes the header two bytes long; a long form such as 0x82 makes it
    // 2 + 2 = 4 bytes. The three bytes after the header are INTEGER, length 1, value 0.
    EXPECT_EQ(Hex(der.substr(header, 3)), "020100");
    // A key of the same 50-character length but with different bytes must fail to open the seal.
    EXPECT_EQ(PythonOpen(kKnownKey.substr(1) + "x", sealed), "invalid");
  }
}

TEST_F(Generator, ServerKeypairFileOpensUnderTheEmptyKeyText) {
  Generate();
  for (char letter : {'A', 'B'}) {
    const std::string path = Path(std::string(1, letter) + "_HalvernKeypair");
    const std::string text = FileBytes(path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> lines = Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Only base64 characters are allowed, each line is exactly 72 characters, and the last line
      // may be shorter.
      EXPECT_TRUE(std::regex_match(lines[i], std::regex("[A-Za-z0-9+/=]+"))) << lines[i];
      if (i + 1 < lines.size())
        EXPECT_EQ(lines[i].size(), 72u) << i;
      else
        EXPECT_LE(lines[i].size(), 72u);
    }

    const std::string sealed = Shell("base64 -d " + qtest::Quote(path));
    const std::string opened = PythonOpen("", sealed);
    ASSERT_NE(opened, "invalid");
    // The seal opens only under the empty key text; any other text, here "x", must be refused.
    EXPECT_EQ(PythonOpen("x", sealed), "invalid");
    Fields keypair(opened);
    const std::string blob = keypair.String();
    const std::string record = keypair.String();
    EXPECT_EQ(keypair.Left(), 0u);
    EXPECT_EQ(blob, BlobFromSsh2File(letter));

    ASSERT_GT(record.size(), 15u);
    // The first 15 bytes are an 8-byte big-endian length 7 followed by the 7 bytes of "ssh-dss";
    // the DER follows them.
    EXPECT_EQ(Hex(record.substr(0, 15)), "0000000000000007" + Hex(std::string("ssh-dss")));
    const std::string der = record.substr(15);
    EXPECT_EQ(PythonKeyCheck(der, blob), "dsa 1024 160");
    const std::string derFile = m_dir.File("key.der");
    WriteFile(derFile, der);
    EXPECT_NE(Shell("openssl pkey -inform DER -in " + qtest::Quote(derFile) + " -noout -text")
                  .find("Private-Key: (1024 bit)"),
              std::string::npos);
    // PKCS #8: the algorithm is id-dsa (1.2.840.10040.4.1).
    EXPECT_NE(Shell("openssl asn1parse -inform DER -in " + qtest::Quote(derFile)).find(":dsaEncryption"),
              std::string::npos);

    // The server's signer reads the record and gives it back byte for byte.
    Signer signer;
    // The round trip through the server's signer shows that the record it would load re-encodes to
    // the same private and public bytes.
    CryptoPP::StringSource source(record, true);
    signer.LoadFromBlob(source);
    std::string encoded, publicBlob;
    CryptoPP::StringSink encodedSink(encoded), publicSink(publicBlob);
    signer.EncodePrivateKey(encodedSink);
    signer.EncodePublicKey(publicSink);
    EXPECT_EQ(encoded, record);
    EXPECT_EQ(publicBlob, blob);
  }
}

// Every name is taken beforehand by an old 0644 file.
TEST_F(Generator, ExistingFilesAreReplaced) {
  for (const std::string& name : kAllFiles) {
    WriteFile(Path(name), "old content of " + name + "\n");
    ::chmod(Path(name).c_str(), 0644);
  }
  Generate();
  EXPECT_EQ(Listing(), kAllFiles);
  for (const std::string& name : kAllFiles) {
    EXPECT_EQ(Read(name).find("old content"), std::string::npos) << name;
    const bool secret = name.find("Keypair") != std::string::npos;
    // Replaced keypair files must end up 600 even though the files they replace were 644.
    EXPECT_EQ(Mode(Path(name)), secret ? "600" : "644") << name;
  }
  // A fresh client keypair file starts with byte 1 and then an empty string, whose four-byte
  // length is zero.
  EXPECT_EQ(Read("A_TrevalaneKeypair").substr(0, 5), std::string("\x01\0\0\0\0", 5));
}

// Two runs at once on one machine, each in a folder of its own, twice (the second time
// over the first's files): the machine's security store ends with the same entry for a
// private file in either folder, one that no one but its owners may use, and with no
// entry for a public file or a temporary.
TEST_F(Generator, TwoRunsAtOnceLeaveACorrectStore) {
  // Two folders of their own, so the two concurrent runs never share file names.
  const std::string folders[] = {m_dir.File("one"), m_dir.File("two")};
  for (const std::string& folder : folders) ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  std::string both;
  for (int i = 0; i < 2; ++i)
    both += "(cd " + qtest::Quote(folders[i]) + " && exec " + qtest::Quote(m_program) + " >/dev/null 2>" +
            qtest::Quote(folders[i] + ".err") + ") & p" + std::to_string(i) + "=$!; ";
  // Each background job's status is collected separately, so "0 0" means both runs succeeded.
  both += "wait $p0; a=$?; wait $p1; echo $a $?";
  // The well-known SIDs for Everyone, Authenticated Users and Users; none of them may appear in a
  // private file's DACL.
  const std::set<std::string> everyone = {"S-1-1-0", "S-1-5-11", "S-1-5-32-545"};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "new files" : "over the earlier files");
    // The second round runs the same command over the first round's files.
    EXPECT_EQ(winplat::testing::RunCommand(both), "0 0\n");
    winplat::ResetInProcessState();  // the store as the runs left it
    for (const std::string& name : kAllFiles) {
      std::optional<winplat::KeySecurity> found[2];
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(FileBytes(folders[i] + ".err"), "");
        found[i] = winplat::StoredFileSecurity(winplat::WindowsPathOfHost(folders[i] + "/" + name));
      }
      const bool secret = name.find("Keypair") != std::string::npos;
      // Only keypair files get an entry in the store; a public file must have none.
      ASSERT_EQ(found[0].has_value(), secret) << name;
      // The same file name in either folder must end with an identical security entry.
      EXPECT_EQ(found[0], found[1]) << name;
      if (!secret) continue;
      EXPECT_FALSE(found[0]->dacl.empty()) << name;
      for (const winplat::Ace& ace : found[0]->dacl)
        EXPECT_EQ(everyone.count(winplat::SidText(ace.sid)), 0u) << name << " " << winplat::SidText(ace.sid);
    }
    std::vector<winplat::FileSecurityEntry> entries;
    std::string problem;
    ASSERT_TRUE(winplat::ParseFileSecurityStore(FileBytes(m_machine.Root() + "/meta/fs.db"), entries, problem))
        << problem;
    for (const auto& entry : entries)
      EXPECT_EQ(entry.path.find(u'~'), std::u16string::npos) << winplat::WideToHost(entry.path);
  }
}

// Each case damages one thing, then checks the exit code, the exact error, how many progress lines
// were printed and what remains in the folder.
TEST_F(Generator, FailuresStopTheRun) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    std::size_t lines;
    std::string error;
    std::vector<std::string> files;
  } cases[] = {
      {"49-byte BuiltInBlobKey",
       [this] { SetBlobKey(kKnownKey.substr(0, 49)); },
       1,
       "ERROR: invalid BuiltInBlobKey setting\n",
       {}},
      {"damaged hive",
       [this] { WriteFile(Hive(), FileBytes(Hive()).substr(0, 200)); },
       1,
       "ERROR: invalid BuiltInBlobKey setting: cannot be read (error 1015)\n",
       {}},
      {"folder at A_HalvernKeypair",
       [this] { ::mkdir(Path("A_HalvernKeypair").c_str(), 0755); },
       4,
       "ERROR: Error saving keypair to file. CreateFile() failed with the following error: Access is denied.\n",
       {"A_HalvernKeypair"}},
      {"link at A_TrevalaneKeypair",
       [this] {
         WriteFile(m_dir.File("target"), "keep\n");
         ASSERT_EQ(::symlink(m_dir.File("target").c_str(), Path("A_TrevalaneKeypair").c_str()), 0);
       },
       5,
       "ERROR: CreateFileA() failed: Windows error: 5: Access is denied.\n",
       {"A_TrevalaneKeypair"}},
  };
  // The hive is saved after a valid key is written, so each case starts from a readable hive
  // holding the known key.
  SetBlobKey(kKnownKey);
  const std::string hive = FileBytes(Hive());
  for (const Case& c : cases) {
    // A fresh working folder, so files or folders from the previous case do not carry over.
    Shell("rm -rf " + qtest::Quote(Work()) + " && mkdir " + qtest::Quote(Work()));
    // Restores the hive, since the damaged-hive case truncates it to 200 bytes.
    WriteFile(Hive(), hive);
    // Puts the valid key back, undoing the 49-character key of an earlier case.
    SetBlobKey(kKnownKey);
    // Four progress lines means the run stopped at the Halvern save, five means at the Trevalane
    // save; in the second case the Halvern file written just before has been removed again.
    c.setUp();
    const Outcome run = Start();
    EXPECT_EQ(run.exitCode, 1) << c.what;
    EXPECT_EQ(run.err, c.error) << c.what;
    EXPECT_EQ(Lines(run.out).size(), c.lines) << c.what << "\n" << run.out;
    EXPECT_EQ(Listing(), c.files) << c.what;
  }
  // The link and its target are untouched; the file written before the failure is gone
  // with the run.
  EXPECT_EQ(FileBytes(m_dir.File("target")), "keep\n");
  struct stat link {};
  // lstat checks the link itself rather than its target; the folder still holds the last case, the
  // link case.
  ASSERT_EQ(::lstat(Path("A_TrevalaneKeypair").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
}

// A machine.ini that cannot be used stops the run before anything is written, with the
// file and why on standard error and the code as the exit status; a file-security store
// cut to nothing is refused as damaged. Each damaged file is kept as it was.
TEST_F(Generator, DamagedMachineFilesStopTheRun) {
  const std::string ini = m_machine.Root() + "/machine.ini";
  const std::string store = m_machine.Root() + "/meta/fs.db";
  const std::string good = FileBytes(ini);
  const std::string damaged = "winplat: the machine's profile " + ini + " is damaged (";
  const std::string end = "); it is not used (error 1015)\n";
  // The match starts at the newline that ends the line before user=Administrator.
  const size_t user = good.find("\nuser=Administrator\n");
  ASSERT_NE(user, std::string::npos);
  const std::string userLine = std::to_string(std::count(good.begin(), good.begin() + user, '\n') + 2);
  // Inserting "user=User" first makes it line userLine and pushes Administrator to userLine + 1,
  // which is the line the error names.
  const std::string twice = good.substr(0, user) + "\nuser=User" + good.substr(user);
  // "\nuser=Administrator" is 19 characters, so the value is replaced while the line's newline is
  // kept.
  const std::string group = good.substr(0, user) + "\nuser=Power Users" + good.substr(user + 19);
  struct Case {
    const char* what;
    std::string file;
    std::function<void()> damage;
    int exitCode;
    std::string error;
  } cases[] = {
      {"a folder in place of machine.ini", ini,
       [&] {
         ::unlink(ini.c_str());
         ::mkdir(ini.c_str(), 0755);
       },
       5, "winplat: cannot read the machine's profile " + ini + ": Is a directory (error 5)\n"},
      {"an empty machine.ini", ini, [&] { WriteFile(ini, ""); }, 1015 & 0xFF, damaged + "no [machine] section" + end},
      {"random bytes as machine.ini", ini, [&] { WriteFile(ini, qtest::RandomBytes(3000, 3)); }, 1015 & 0xFF,
       damaged + "line 1: a control byte" + end},
      {"a NUL byte after host=", ini, [&] { WriteFile(ini, good + "\n[drives]\nhost=" + std::string(1, '\0') + "\n"); },
       1015 & 0xFF, ""},
      {"a key given twice in machine.ini", ini, [&] { WriteFile(ini, twice); }, 1015 & 0xFF,
       damaged + "line " + std::to_string(std::stoi(userLine) + 1) +
           ": [identity] user= is given twice (first on line " + userLine + ")" + end},
      {"a group as the user in machine.ini", ini, [&] { WriteFile(ini, group); }, 1015 & 0xFF,
       damaged + "[identity] user=Power Users is a group, not a user account" + end},
      {"an empty file-security store", store,
       [&] {
         ::mkdir((m_machine.Root() + "/meta").c_str(), 0755);
         // The meta folder is created first in case it is missing, so that only the store itself
         // is empty.
         WriteFile(store, "");
       },
       1,
       "ERROR: Error saving keypair to file. CreateFile() failed with the following error: A file of the machine "
       "(machine.ini, a registry hive or the file-security store) is damaged; it is not used.\n"},
  };
  const auto kept = [](const std::string& path) {
    // A folder cannot be read as bytes, so it is recorded as "a folder" when comparing before and
    // after.
    return std::filesystem::is_directory(path) ? std::string("a folder") : FileBytes(path);
  };
  for (const Case& c : cases) {
    c.damage();
    const std::string before = kept(c.file);
    const Outcome run = Start();
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
    // For the NUL-byte case only the prefix is checked, since the line number is not fixed in the
    // case table.
    if (c.error.empty())
      EXPECT_EQ(run.err.rfind(damaged + "line ", 0), 0u) << c.what << ": " << run.err;
    else
      EXPECT_EQ(run.err, c.error) << c.what;
    // Exit codes are 8 bits wide, so 1015 & 0xFF = 247 is the expected status. In every case
    // nothing is written.
    EXPECT_TRUE(Listing().empty()) << c.what;
    EXPECT_EQ(kept(c.file), before) << c.what;
    // Each case's damage is removed; machine.ini is rewritten from the good copy, and the store is
    // simply removed.
    std::filesystem::remove_all(c.file);
    if (c.file == ini) WriteFile(ini, good);
  }
}

TEST_F(Generator, AFailedRunKeepsTheEarlierSet) {
  Generate();
  const std::map<std::string, std::string> earlier = Contents(Work());
  // A run under a file-size limit of nothing, started by `start` ("exec" and the
  // program). Standard error through a pipe, which the limit does not reach.
  const auto limited = [this](const std::string& start) {
    Outcome run;
    // The ulimit applies only inside the subshell; stderr goes to the pipe, and the echo appends
    // the exit status as the last line.
    run.err = Shell("cd " + qtest::Quote(Work()) + " && umask 022 && (ulimit -f 0; " + start + " " +
                    qtest::Quote(m_program) + ") 2>&1 >/dev/null; echo $?");
    // Finds the newline before the status line: "ERROR...\n1\n" gives status "1". With empty
    // stderr rfind returns npos, and adding 1 wraps it to 0.
    const size_t end = run.err.rfind('\n', run.err.size() - 2) + 1;
    run.exitCode = std::stoi(run.err.substr(end));
    run.err.erase(end);
    return run;
  };
  // The first file's security takes its room in the machine's store when the file is
  // made: the first write refused is the store's.
  const std::string tooLarge =
      "ERROR: Error saving keypair to file. CreateFile() failed with the following error: The file would grow "
      "beyond the size limit.\n";
  struct Case {
    const char* what;
    std::function<Outcome()> run;
    std::string error;
  } cases[] = {
      {"a folder at the last name",
       [this] {
         ::rename(Path("B_SSH2PublicKey").c_str(), m_dir.File("aside").c_str());
         ::mkdir(Path("B_SSH2PublicKey").c_str(), 0755);
         // The last file is moved aside and replaced by a folder, then restored after the run, so
         // the earlier set can still be compared whole.
         Outcome run = Start();
         ::rmdir(Path("B_SSH2PublicKey").c_str());
         ::rename(m_dir.File("aside").c_str(), Path("B_SSH2PublicKey").c_str());
         return run;
       },
       "ERROR: CreateFileA() failed: Windows error: 5: Access is denied.\n"},
      {"a file-size limit, its signal ignored", [&] { return limited("trap '' XFSZ; exec"); }, tooLarge},
      // The program is not ended by the limit's signal: its write fails, as on Windows.
      {"a file-size limit, its signal as the host has it", [&] { return limited("exec env --default-signal=XFSZ"); },
       tooLarge},
  };
  for (const Case& c : cases) {
    // Every way of failing must leave the earlier set exactly as it was.
    const Outcome run = c.run();
    EXPECT_EQ(run.exitCode, 1) << c.what;
    EXPECT_EQ(run.err, c.error) << c.what;
    EXPECT_EQ(Listing(), kAllFiles) << c.what;  // no temporary left
    EXPECT_EQ(Contents(Work()), earlier) << c.what;
  }
}

TEST_F(Generator, AFullDiskKeepsTheEarlierSet) {
  // A file system of 16 pages in a mount namespace of our own: the earlier set takes 8,
  // a filler all but 3; the new run's fourth temporary finds the disk full.
  const std::string probe = "unshare -rm sh -c " +
                            qtest::Quote("mount -t tmpfs -o size=65536 tmpfs " + qtest::Quote(Work())) + " 2>/dev/null";
  // The probe only checks that an unprivileged user and mount namespace can mount a tmpfs here.
  if (qtest::Run(probe).status != 0) GTEST_SKIP() << "mounting a tmpfs in a user namespace is not allowed here";
  Generate();
  const std::map<std::string, std::string> earlier = Contents(Work());
  const std::string saved = m_dir.File("saved"), after = m_dir.File("after");
  // The earlier set is moved aside, because the tmpfs exists only inside the namespace; it is
  // copied in there, and the results are copied out to `after`.
  ASSERT_EQ(::rename(Work().c_str(), saved.c_str()), 0);
  ASSERT_EQ(::mkdir(Work().c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(after.c_str(), 0755), 0);
  // 65536 / 4096 = 16 pages. dd fills the disk and fails when it is full (hence || true), and
  // truncating by 12288 frees exactly 3 pages. set +e lets the program's failure reach the echo,
  // and removing the filler first keeps it out of the copy.
  const std::string script = "set -e; mount -t tmpfs -o size=65536 tmpfs " + qtest::Quote(Work()) + "; cp " +
                             qtest::Quote(saved) + "/* " + qtest::Quote(Work()) + "; cd " + qtest::Quote(Work()) +
                             "; dd if=/dev/zero of=filler bs=4096 2>/dev/null || true; truncate -s -12288 filler; " +
                             "set +e; umask 022; " + qtest::Quote(m_program) + " >" +
                             qtest::Quote(m_dir.File("stdout")) + " 2>" + qtest::Quote(m_dir.File("stderr")) +
                             "; echo $?; rm filler; cp -a . " + qtest::Quote(after);
  // The status is the only thing echoed to standard output inside the namespace.
  const std::string status = Chomp(Shell("unshare -rm sh -c " + qtest::Quote(script)));
  EXPECT_EQ(status, "1");
  // The test only checks that the code 112 appears somewhere in standard error.
  EXPECT_NE(FileBytes(m_dir.File("stderr")).find("112"), std::string::npos) << FileBytes(m_dir.File("stderr"));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(after)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, kAllFiles);
  // The copy taken inside the namespace must match the earlier set byte for byte.
  EXPECT_EQ(Contents(after), earlier);
}

}  // namespace

}  // namespace generator_run_tests
