#pragma once
// Keys made by ssh-keygen at test time, shared by the key tests.

#include "SSH2/quassh/tests/test_bytes.h"

#include <cryptopp/secblock.h>

#include <cstdlib>
#include <string>

namespace keytest {

using sshtest::Bytes;
using sshtest::Chomp;
using sshtest::Hex;

// Standard output of a shell command; throws when it fails.
inline std::string Shell(const std::string& command) { return sshtest::Run(command); }

inline CryptoPP::SecByteBlock Block(const std::string& bytes) {
  return CryptoPP::SecByteBlock(reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size());
}

inline std::string Str(const CryptoPP::SecByteBlock& block) {
  return std::string(reinterpret_cast<const char*>(block.data()), block.size());
}

// A scratch folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/quarvel-keys-XXXXXX";
    if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    m_path = name;
  }
  ~TempDir() { std::system(("rm -rf '" + m_path + "'").c_str()); }
  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// A key pair made by ssh-keygen: its .pub file and its blob.
struct GeneratedKey {
  std::string privatePath;
  std::string pubPath;
  std::string comment;
  CryptoPP::SecByteBlock blob;
};

inline GeneratedKey MakeKey(const TempDir& dir, const std::string& name, const std::string& type, int bits,
                            const std::string& comment) {
  GeneratedKey key;
  key.privatePath = dir.File(name);
  key.pubPath = key.privatePath + ".pub";
  key.comment = comment;
  std::string bitsOption = bits ? " -b " + std::to_string(bits) : "";
  Shell("ssh-keygen -q -t " + type + bitsOption + " -N '' -C '" + comment + "' -f '" + key.privatePath + "'");
  key.blob = Block(Shell("cut -d' ' -f2 '" + key.pubPath + "' | base64 -d"));
  return key;
}

inline std::string ReadFile(const std::string& path) { return Shell("cat '" + path + "'"); }

inline void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace keytest
