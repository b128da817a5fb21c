// The seed corpora of the fuzz targets over outside input, run through their probes
// under the sanitizers: keys made by ssh-keygen in the import's four forms, sealed key
// blobs and password envelopes, keypair files and records, and scripts of instructions
// and queries; each with its truncations and single-byte changes. With
// QUARVEL_FUZZ_CORPUS set, every seed is also written to <that folder>/<target>/ for a
// fuzz run to start from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/crypto/nocrt_random.h"
#include "config/fuzz/key_import_probe.h"
#include "config/fuzz/keypair_file_probe.h"
#include "config/fuzz/language_probe.h"
#include "config/fuzz/seal_open_probe.h"
#include "testing/fuzz_corpus.h"
#include "testing/hex.h"
#include "testing/judges.h"
#include "testing/keygen_keys.h"
#include "testing/temp_dir.h"
#include "winplat/testing.h"

namespace fuzz_seed_corpora_test {

namespace {

using qtest::RunFuzzCorpus;
using Seed = qtest::FuzzSeed;

// Copies the block's bytes, embedded zeros included, into a string, so that a sealed blob can be
// used as seed text.
std::string Str(const CryptoPP::SecByteBlock& block) {
  return std::string(reinterpret_cast<const char*>(block.data()), block.size());
}

// Each test gets a fresh machine and a temporary folder named "seeds". SetUp starts the random
// source before each test and asserts that it started, and TearDown releases it.
class FuzzSeedCorpora : public ::testing::Test {
 protected:
  void SetUp() override {
    CodecLog log;
    ASSERT_TRUE(NoCrtRandom::Init(log));
  }
  void TearDown() override { NoCrtRandom::Release(); }
  winplat::testing::FreshMachine m_machine;
  qtest::TempDir m_dir{"seeds"};
};

TEST_F(FuzzSeedCorpora, KeyImport) {
  std::vector<Seed> seeds;
  // One 1024-bit key of each type gives six seeds in five modes. The SSH2 export goes in twice
  // (modes 1 and 15), and the raw blob goes in once as hex and once as bytes.
  for (const char* type : {"rsa", "dsa"}) {
    const qtest::KeygenKey key = qtest::MakeKeygenKey(m_dir, type, type, 1024, "seed key");
    // ssh-keygen -e -m RFC4716 exports the public key file in the RFC 4716 (SSH2) text form.
    const std::string ssh2 = qtest::Shell("ssh-keygen -e -m RFC4716 -f " + qtest::Quote(key.pubPath));
    // The blob wrapped as a ClientPublicKey and encoded as hex is a second hex form for mode 4.
    const std::string record =
        ClientPublicKey(
            CryptoPP::SecByteBlock(reinterpret_cast<const CryptoPP::byte*>(key.blob.data()), key.blob.size()))
            .GetEncodedHex();
    seeds.push_back({1, ssh2});
    seeds.push_back({2, qtest::ReadFile(key.pubPath)});
    seeds.push_back({4, qtest::Hex(key.blob)});
    seeds.push_back({4, record});
    seeds.push_back({8, key.blob});
    seeds.push_back({15, ssh2});
  }
  RunFuzzCorpus("key_import", seeds, keyimportprobe::Probe, 13, 24);
}

TEST_F(FuzzSeedCorpora, SealOpen) {
  std::vector<Seed> seeds;
  // Plaintexts of n bytes of 'p' are sealed with the probe's key text, and each sealed blob is
  // given under both modes 0 and 2.
  for (const size_t n : {0, 1, 14, 15, 16, 31, 100}) {
    const CryptoPP::SecByteBlock plain(reinterpret_cast<const CryptoPP::byte*>(std::string(n, 'p').data()), n);
    const std::string sealed = Str(SealKeyBlob(plain, sealprobe::KeyText()));
    seeds.push_back({0, sealed});
    seeds.push_back({2, sealed});
  }
  // Envelopes of 0 to 40 bytes of 'e' are encrypted through a FixedKeyBlock. Mode 1 gets the whole
  // envelope, and mode 3 gets it without its first kSha1DigestLength bytes.
  for (const uint32_t n : {0u, 1u, 7u, 8u, 9u, 16u, 40u}) {
    CodecLog log;
    sealprobe::FixedKeyBlock block;
    block.Plain().Resize(n, 'e');
    ASSERT_TRUE(block.SetCryptFromPlain(log));
    const std::string envelope = sealprobe::Bytes(block.Crypt());
    seeds.push_back({1, envelope});
    seeds.push_back({3, envelope.substr(kSha1DigestLength)});
  }
  RunFuzzCorpus("seal_open", seeds, sealprobe::Probe, 7, 24);
}

TEST_F(FuzzSeedCorpora, KeypairFile) {
  std::vector<Seed> seeds;
  // Blobs of three sizes are filled with patterns that wrap at 256. For example, at i = 40 the
  // public byte is 280 % 256 = 24.
  for (const size_t n : {1, 60, 400}) {
    KeypairBlocks keypair;
    keypair.publicBlob.resize(n);
    keypair.privateRecord.resize(2 * n);
    for (size_t i = 0; i < n; ++i) keypair.publicBlob[i] = static_cast<CryptoPP::byte>(i * 7);
    for (size_t i = 0; i < 2 * n; ++i) keypair.privateRecord[i] = static_cast<CryptoPP::byte>(i * 3 + 1);
    ConfigStore store(false);
    store.SetKeypair(keypair);
    std::string text;
    ASSERT_TRUE(store.KeypairToText(u"", 0, text));
    const std::string record = keypairprobe::RecordOf(store);
    // The keypair file text goes in under mode 0, and the store's record goes in under both modes
    // 1 and 2.
    seeds.push_back({0, text});
    seeds.push_back({1, record});
    seeds.push_back({2, record});
  }
  RunFuzzCorpus("keypair_file", seeds, keypairprobe::Probe, 19, 24);
}

TEST_F(FuzzSeedCorpora, Language) {
  // The language target reads the whole input as text; its mode byte is the first
  // character of the first line.
  const std::vector<std::string> scripts = {
      "server.acceptDelayMs 350\nq server.acceptDelayMs\nserver.acceptDelayMs x\n",
      "server.bindings.New.interface 10.0.0.1\nserver.bindings.New.port 2222\nserver.bindings.NewCommit\n"
      "q server.bindings\n",
      "proxyProfiles.New.profileName \"p\"\nproxyProfiles.NewCommit\nproxyProfiles.1.proxyPassword.Set \"pw\"\n"
      "q proxyProfiles.1.proxyPassword\nproxyProfiles.1.proxyPassword.Sett \"pw\"\n"
      "proxyProfiles.1.proxyPassword \"pw\"\nq proxyProfiles.1.proxyPassword.Set \"pw\"\n",
      "With access {\nSetDefaults\n}\nq access\n",
      "logFileEventList.AllTrace on\neventLogLevel 9\nlogToEventLog true\nq eventLogLevel\n",
      "connectRules.dnsNameRules.New.dnsNameRule.dnsName \"a.b\"\nconnectRules.dnsNameRules.NewCommit\n"
      "q connectRules\n",
      "access.virtAccounts.NewClear\nAllErrors off\nErase 1\nSetDefaults\n",
      "domainOrder.Clear\ndomainOrder.NewClear\nq domainOrder\nq server.acceptDelayMs\n",
  };
  std::vector<Seed> seeds;
  // The first character becomes the mode and the rest is the input. For example, the first script
  // gives mode 's' and input starting "erver.acceptDelayMs".
  for (const std::string& script : scripts) seeds.push_back({static_cast<uint8_t>(script[0]), script.substr(1)});
  RunFuzzCorpus("language", seeds, languageprobe::Probe, 23, 6);
}

}  // namespace

}  // namespace fuzz_seed_corpora_test
