// The seed corpus of the settings decoder's fuzz target, run through its entry function
// under the sanitizers: reference-writer streams of several versions, their truncations
// and single-byte changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/crypto/nocrt_random.h"
#include "config/fuzz/settings_decode_probe.h"
#include "testing/fuzz_corpus.h"
#include "testing/hex.h"
#include "testing/judges.h"
#include "winplat/testing.h"

namespace settings_seed_corpus_test {

namespace {

std::vector<std::string> SeedStreams() {
  const std::vector<std::string> requests = {
      "{\"version\":\"4.15\"}",
      "{\"version\":\"4.06\",\"tree\":{\"winAccounts\":[{\"winAccount\":\"u\"}],\"virtAccounts\":[{\"virtAccount\":"
      "\"v\",\"group\":\"Virtual Users\"}]}}",
      "{\"version\":\"3.94\",\"tree\":{\"winGroups\":[{\"group\":\"A\"},{\"group\":\"B\"}],\"everyoneName\":\"B\"}}",
      "{\"version\":\"3.26\",\"tree\":{\"proxyProfiles\":[{\"profileName\":\"\"}],\"oldHosts\":[{\"ip\":0,"
      "\"sigBits\":0}]}}",
      "{\"version\":\"3.00\",\"tree\":{\"winAccounts\":[{\"oldName\":\"d\\\\u\"}],\"oldHosts\":[{\"ip\":0,"
      "\"sigBits\":40}]}}",
  };
  int status = -1;
  std::vector<std::string> streams = qtest::Python("settings_writer.py", requests, &status);
  EXPECT_EQ(status, 0);
  for (std::string& stream : streams) stream = qtest::Unhex(stream);
  return streams;
}

std::string Check(const std::string& input) {
  return settingsprobe::Probe(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

class SettingsSeedCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    CodecLog log;
    ASSERT_TRUE(NoCrtRandom::Init(log));
  }
  void TearDown() override { NoCrtRandom::Release(); }
  winplat::testing::FreshMachine m_machine;
};

TEST_F(SettingsSeedCorpus, StreamsTruncationsAndByteChanges) {
  const std::vector<std::string> streams = SeedStreams();
  ASSERT_EQ(streams.size(), 5u);
  int index = 0;
  for (const std::string& stream : streams) {
    qtest::KeepFuzzSeed("settings_decode", stream, index++);
    ASSERT_EQ(Check(stream), "");
    // Truncations: every length near the ends, then a stride.
    for (size_t n = 0; n < stream.size(); n += (n < 48 || n + 48 > stream.size()) ? 1 : 29)
      ASSERT_EQ(Check(stream.substr(0, n)), "") << "truncated to " << n;
    // Single-byte changes: a high bit flipped, then the byte set to 0xFF, at a stride.
    for (size_t i = 0; i < stream.size(); i += (i < 24 ? 1 : 17)) {
      std::string changed = stream;
      changed[i] = static_cast<char>(changed[i] ^ 0x80);
      ASSERT_EQ(Check(changed), "") << "bit 7 of byte " << i;
      changed[i] = '\xff';
      ASSERT_EQ(Check(changed), "") << "byte " << i << " set to ff";
    }
  }
}

}  // namespace

}  // namespace settings_seed_corpus_test
