// The seed corpora of the fuzz targets over the machine's own files, run through their
// probes under the sanitizers: hive files and file-security stores as the layer writes
// them, with the damaged descriptors that once read past their bytes, and INI texts;
// each with its truncations and single-byte changes. With QUARVEL_FUZZ_CORPUS set, every
// seed is also written to <that folder>/<target>/ for a fuzz run to start from.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/core/fuzz/fs_db_probe.h"
#include "platform/core/fuzz/hive_file_probe.h"
#include "platform/core/fuzz/ini_probe.h"
#include "platform/core/fuzz/machine_ini_probe.h"
#include "platform/core/fuzz/rewrite_journal_probe.h"
#include "testing/fuzz_corpus.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/ini.h"
#include "winplat/machine.h"
#include "winplat/testing.h"
#include "winplat/whole_files.h"

namespace fuzz_seed_corpora_test {
namespace {

using qtest::FuzzSeed;
using qtest::RunFuzzCorpus;

// The machine's file after a call that makes it.
std::string MachineFile(const std::string& relative) { return machinefileprobe::HostFile(winplat::RootFile(relative)); }

// The rest of a sealed file: what the probe seals under mode bit 0.
std::string Body(const std::string& file) { return file.substr(file.find('\n') + 1); }

TEST(FuzzSeedCorpora, HiveFile) {
  winplat::testing::FreshMachine machine;
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Seed\\Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  const BYTE value[] = {'v', 0};
  ASSERT_EQ(RegSetValueExA(key, "Name", 0, REG_SZ, value, sizeof value), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string hive = MachineFile("registry/HKLM.hive");
  ASSERT_FALSE(hive.empty());
  const std::string small =
      "[]\n@sd=8004:02001c000100000000001400ffffffff010100000000000512000000\n"
      "\"a\"=1:6100\n[A]\n@sd=0000\n[A\\%5Bb%5D]\n@sd=8004\n\"\"=4:01000000\n";
  const std::vector<FuzzSeed> seeds = {
      {3, Body(hive)},
      {0, hive},
      {1, small},
      {3, small},
      // The descriptors that once read past their bytes, behind a right size and CRC.
      {3, "[]\n@sd=0004:0200\n"},
      {3, "[]\n@sd=0004:0200100001000000000008000f000f00\n"},
  };
  RunFuzzCorpus("hive_file", seeds, hiveprobe::Probe, 11, 24);
  // The machine's own hive, put in place, takes the probe's key.
  EXPECT_EQ(qtest::Probed(hiveprobe::Probe, std::string(1, '\3') + Body(hive)), "");
  EXPECT_NE(MachineFile("registry/HKLM.hive").find("[FuzzProbe]"), std::string::npos);
}

TEST(FuzzSeedCorpora, FsDb) {
  winplat::testing::FreshMachine machine;
  winplat::KeySecurity security;
  security.control = SE_DACL_PRESENT | SE_DACL_PROTECTED;
  security.dacl = {{ACCESS_ALLOWED_ACE_TYPE, OBJECT_INHERIT_ACE, FILE_ALL_ACCESS, winplat::SidFromText("S-1-5-32-544")},
                   {ACCESS_DENIED_ACE_TYPE, 0, FILE_WRITE_DATA, winplat::SidFromText("S-1-5-32-545")}};
  ASSERT_EQ(winplat::StoreFileSecurity(u"C:\\Program Files\\Seed", security), 0u);
  winplat::KeySecurity open;
  open.control = SE_DACL_PRESENT;
  open.nullDacl = true;
  ASSERT_EQ(winplat::StoreFileSecurity(u"C:\\Seed \u00e9t\u00e9.txt", open), 0u);
  const std::string store = MachineFile("meta/fs.db");
  ASSERT_FALSE(store.empty());
  const std::vector<FuzzSeed> seeds = {
      {3, Body(store)},
      {0, store},
      {2, store},
      // A store as earlier versions wrote it, without the header.
      {2, Body(store)},
      // The descriptors that once read past their bytes: one damaged line stopped every
      // program that made a file in that folder.
      {2, "0004:0200\tC:\\x\n"},
      {3, "1004:0200\tC:\\x\n"},
      {3, "0004:0200100001000000000008000f000f00\tC:\\x\n"},
  };
  RunFuzzCorpus("fs_db", seeds, fsdbprobe::Probe, 7, 24);
}

TEST(FuzzSeedCorpora, Ini) {
  winplat::testing::FreshMachine machine;
  const std::vector<FuzzSeed> seeds = {
      {0, MachineFile("machine.ini")},
      {0,
       "; comment\n# another\nloose=before any section\n[Section]\nkey = value \nKEY=later\n"
       "novalue\n=empty key\n[ section ]\nmore=x=y\n[]\n[other]\r\nk=v\r\n[a]b]\nk=[v]\n"},
  };
  RunFuzzCorpus("ini", seeds, iniprobe::Probe, 13, 24);
}

// The machine's own machine.ini, those of other profiles as a machine is made from them,
// the damage that once went unnoticed: a NUL byte after "host=", no identity, an empty
// file, a key given twice, a group as the user; and the own file after a byte order
// mark, which was refused.
TEST(FuzzSeedCorpora, MachineIni) {
  winplat::testing::FreshMachine machine;
  const std::string own = MachineFile("machine.ini");
  ASSERT_FALSE(own.empty());
  std::vector<FuzzSeed> seeds = {{0, own}};
  for (const char* profile : {"win98", "xp-user+with-fat-d"}) {
    winplat::Ini ini;
    ini.Parse(winplat::BuiltinProfile(profile));
    ini.Set("machine", "profile", profile);
    seeds.push_back({0, ini.Format()});
  }
  const std::string identity = own.substr(own.find("[identity]"));
  seeds.push_back({0, "[machine]\nname=x\n\n" + identity.substr(0, identity.find("\n\n") + 1) +
                          "\n[drives]\nhost=" + std::string(1, '\0') + "\n"});
  seeds.push_back({0, "[machine]\nname=x\n[identity]\nuser=Nobody\n[codepages]\nansi=932\n[drives]\nhost=y:\n"});
  seeds.push_back({0, ""});
  seeds.push_back({0, own + "\n[Identity]\nUser=User\n"});
  std::string group = own;
  group.replace(group.find("user=Administrator"), 18, "user=Administrators");
  seeds.push_back({0, group});
  seeds.push_back({0, "\xEF\xBB\xBF" + own});
  RunFuzzCorpus("machine_ini", seeds, machineiniprobe::Probe, 11, 24);
  // The machine's own profile is back in force.
  EXPECT_EQ(MachineFile("machine.ini"), own);
  EXPECT_EQ(winplat::CheckProfile(), 0u);
}

// The file and the journal a rewrite from `old` to `text` leaves when it fails at `step`
// and at putting the old text back, as a kill at that step leaves them: the probe's
// input body.
std::string CutRewrite(const std::string& old, const std::string& text, const char* step) {
  const std::string path = winplat::RootFile(rewritejournalprobe::kFile);
  unlink(path.c_str());
  EXPECT_TRUE(winplat::WriteFileWhole(path, old, 0644));
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  winplat::Faults().Add("RewriteOpenFile", ERROR_GEN_FAILURE, 0, step);
  winplat::Faults().Add("RewriteOpenFile", ERROR_GEN_FAILURE, 0, "put back");
  EXPECT_NE(winplat::RewriteOpenFile(fd, old, text), 0);
  winplat::Faults().Clear();
  struct stat st;
  EXPECT_EQ(fstat(fd, &st), 0);
  close(fd);
  const std::string journal =
      winplat::RootFile("meta/rewrites/" + std::to_string(st.st_dev) + "." + std::to_string(st.st_ino));
  const std::string file = machinefileprobe::HostFile(path), kept = machinefileprobe::HostFile(journal);
  unlink(journal.c_str());
  return std::string{static_cast<char>(file.size() & 0xFF), static_cast<char>(file.size() >> 8)} + file + kept;
}

TEST(FuzzSeedCorpora, RewriteJournal) {
  winplat::testing::FreshMachine machine;
  const std::string shorter = "[S]\r\nk=v\r\n", longer = "[S]\r\nk=a longer value\r\nz=2\r\n";
  std::vector<FuzzSeed> seeds;
  for (const char* step : {"write", "truncate"}) seeds.push_back({1, CutRewrite(longer, shorter, step)});
  seeds.push_back({1, CutRewrite(shorter, longer, "write")});
  seeds.push_back({0, CutRewrite(longer, shorter, "truncate")});  // its own birth: another file's
  // The sizes that once added past 2^64, behind a file of one line.
  seeds.push_back({0, std::string("\x06\x00k=v\r\n") + "rewrite 5 18446744073709551613\nab"});
  RunFuzzCorpus("rewrite_journal", seeds, rewritejournalprobe::Probe, 7, 24);
}

}  // namespace
}  // namespace fuzz_seed_corpora_test
