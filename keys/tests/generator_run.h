// KeypairGenerator run as a child process in a scratch folder on a fresh machine: the
// fixture of the tests that run it, and readers of its files.
#pragma once

#include <cryptopp/filters.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "SSH2/quassh/ssh_wire.h"
#include "VoRarEzu/containers/datavect.h"
#include "key_fixtures.h"
#include "keys/keypair_keys.h"
#include "testing/judges.h"
#include "testing/source_tree.h"
#include "winplat/testing.h"
#include "winwrap/registry.h"

namespace generator_run {

using namespace keytest;

// The eight files, sorted.
inline const std::vector<std::string> kAllFiles = {"A_HalvernKeypair",   "A_HcfgHexPublicKey", "A_SSH2PublicKey",
                                                   "A_TrevalaneKeypair", "B_HalvernKeypair",   "B_HcfgHexPublicKey",
                                                   "B_SSH2PublicKey",    "B_TrevalaneKeypair"};

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A reader over bytes with the SSH wire types.
class Fields {
 public:
  explicit Fields(const std::string& bytes)
      : m_in(reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size(), true) {}
  CryptoPP::byte Byte() {
    CryptoPP::byte b = 0;
    SSH::GetByte(m_in, b);
    return b;
  }
  std::uint64_t UInt64() {
    std::uint64_t v = 0;
    SSH::GetUInt64(m_in, v);
    return v;
  }
  std::string String() {
    std::string s;
    SSH::GetByteString(m_in, s);
    return s;
  }
  std::size_t Left() { return static_cast<std::size_t>(m_in.MaxRetrievable()); }

 private:
  CryptoPP::StringSource m_in;
};

// The public-key blob of an SSH2 public-key file, as ssh-keygen reads it.
inline std::string Ssh2FileBlob(const std::string& path) {
  const std::string line = Chomp(Shell("ssh-keygen -i -m RFC4716 -f " + qtest::Quote(path) + " 2>/dev/null"));
  EXPECT_EQ(Lines(line).size(), 1u) << line;
  EXPECT_EQ(line.substr(0, 8), "ssh-dss ") << line;
  return Shell("echo " + qtest::Quote(line.substr(line.find(' ') + 1)) + " | base64 -d");
}

// The public-key blob each of the eight files of `folder` holds: the SSH2 file's as
// ssh-keygen reads it, the hex record's, the client keypair file's, and the server
// keypair's as Python opens its seal; "unreadable" for a file that does not parse.
inline std::map<std::string, std::string> PublicKeys(const std::string& folder) {
  std::map<std::string, std::string> keys;
  for (const std::string& name : kAllFiles) {
    const std::string path = folder + "/" + name;
    try {
      if (name.find("SSH2") != std::string::npos) {
        keys[name] = Ssh2FileBlob(path);
      } else if (name.find("Hex") != std::string::npos) {
        Fields record(Shell("basenc -d --base16 " + qtest::Quote(path)));
        record.Byte(), record.Byte(), record.UInt64(), record.String();
        keys[name] = record.String();
      } else if (name.find("Trevalane") != std::string::npos) {
        Fields file(FileBytes(path));
        file.Byte(), file.String();
        keys[name] = file.String();
      } else {
        const std::string opened = PythonOpen("", Shell("base64 -d " + qtest::Quote(path)));
        keys[name] = opened == "invalid" ? opened : Fields(opened).String();
      }
    } catch (const std::exception&) {
      keys[name] = "unreadable";
    }
  }
  return keys;
}

struct Outcome {
  int exitCode = -1;
  std::string out, err;
};

class Generator : public ::testing::Test {
 protected:
  void SetUp() override {
    m_program = qtest::BuildFile("keys/main/KeypairGenerator");
    ASSERT_EQ(::access(m_program.c_str(), X_OK), 0) << m_program;
    ASSERT_EQ(::mkdir(Work().c_str(), 0755), 0);
  }

  std::string Work() const { return m_dir.File("work"); }
  std::string Path(const std::string& name) const { return Work() + "/" + name; }
  std::string Read(const std::string& name) const { return FileBytes(Path(name)); }
  std::string Hive() const { return m_machine.Root() + "/registry/HKLM.hive"; }

  // The program in the working folder under umask 022; the streams go outside it.
  Outcome Start(const std::string& arguments = "") {
    int status = -1;
    winplat::testing::RunCommand("cd " + qtest::Quote(Work()) + " && umask 022 && " + qtest::Quote(m_program) + " " +
                                     arguments + " >" + qtest::Quote(m_dir.File("stdout")) + " 2>" +
                                     qtest::Quote(m_dir.File("stderr")),
                                 &status);
    Outcome run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = FileBytes(m_dir.File("stdout"));
    run.err = FileBytes(m_dir.File("stderr"));
    return run;
  }

  // A run that must succeed.
  Outcome Generate() {
    Outcome run = Start();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return run;
  }

  // The names in the working folder, sorted.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(Work().c_str())) {
      while (dirent* entry = ::readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
      ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  void SetBlobKey(const std::string& bytes) {
    datavect<unsigned char> data;
    data.Assign(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    RUDuv::RegValueWriter writer(kKeypairKeysPath, kBuiltInBlobKeyName, data, REG_BINARY);
    ASSERT_TRUE(writer.Succeeded());
  }

  // The public-key blob of a keypair as ssh-keygen reads it from the SSH2 file.
  std::string BlobFromSsh2File(char letter) { return Ssh2FileBlob(Path(std::string(1, letter) + "_SSH2PublicKey")); }

  winplat::testing::FreshMachine m_machine;
  TempDir m_dir;
  std::string m_program;
};

// The files of an earlier run, by name.
inline std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : kAllFiles) files[name] = FileBytes(folder + "/" + name);
  return files;
}

}  // namespace generator_run
