#pragma once
// Helpers of the key tests: byte blocks, suites sharing keys made by ssh-keygen, and the
// Python judges of the sealed blobs and private encodings.

#include <cryptopp/cryptlib.h>
#include <cryptopp/secblock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/hex.h"
#include "testing/judges.h"
#include "testing/keygen_keys.h"
#include "testing/temp_dir.h"

namespace keytest {

using qtest::Chomp;
using qtest::Hex;
using qtest::ReadFile;
using qtest::Shell;
using qtest::TempDir;
using qtest::Unhex;
using qtest::WriteFile;

inline CryptoPP::SecByteBlock Block(const std::string& bytes) {
  return CryptoPP::SecByteBlock(reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size());
}

inline std::string Str(const CryptoPP::SecByteBlock& block) {
  return std::string(reinterpret_cast<const char*>(block.data()), block.size());
}

// A key pair made by ssh-keygen, its blob as a block.
struct GeneratedKey {
  std::string privatePath;
  std::string pubPath;
  std::string comment;
  CryptoPP::SecByteBlock blob;
};

// A suite whose cases share key pairs that ssh-keygen makes once, in its set-up, into a
// scratch folder of the program's machine.
class KeygenSuite : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    s_keys.clear();
    s_dir.reset();
  }
  static const GeneratedKey& MakeKey(const std::string& name, const std::string& type, int bits,
                                     const std::string& comment) {
    if (!s_dir) s_dir = std::make_unique<TempDir>("keys");
    const qtest::KeygenKey key = qtest::MakeKeygenKey(*s_dir, name, type, bits, comment);
    s_keys.push_back(
        std::make_unique<GeneratedKey>(GeneratedKey{key.privatePath, key.pubPath, key.comment, Block(key.blob)}));
    return *s_keys.back();
  }

  static inline std::unique_ptr<TempDir> s_dir;

 private:
  static inline std::vector<std::unique_ptr<GeneratedKey>> s_keys;
};

// Expects `call` to throw CryptoPP::InvalidDataFormat with this text.
inline void ExpectDataFormat(const std::function<void()>& call, const char* text, const std::string& what) {
  try {
    call();
    ADD_FAILURE() << what << ": no exception";
  } catch (const CryptoPP::InvalidDataFormat& e) {
    EXPECT_STREQ(e.what(), text) << what;
  }
}

// The plain bytes of a sealed blob as the Python model opens them; "invalid" when it refuses.
template <qtest::ByteRange Sealed>
std::string PythonOpen(const std::string& keyText, const Sealed& sealed) {
  const std::string answer =
      qtest::PythonLine("key_blob_seal.py", "open " + qtest::Field(keyText) + " " + qtest::Field(sealed));
  if (answer == "invalid") return answer;
  return Unhex(answer.substr(answer.find(' ') + 1));
}

// What python3-cryptography says of a private encoding and its public blob.
template <qtest::ByteRange Der, qtest::ByteRange Blob>
std::string PythonKeyCheck(const Der& der, const Blob& blob) {
  return qtest::PythonLine("private_key_check.py", Hex(der) + " " + Hex(blob));
}

}  // namespace keytest
