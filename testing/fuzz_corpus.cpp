/*
 * Runs each fuzz target's seed corpus through its probe inside a GoogleTest case. Each seed is
 * first written out by KeepFuzzSeed, then probed whole, then truncated, then with single bytes
 * changed. Probed turns a std::string into the probe's pointer-and-length form. The mode byte goes
 * before every variant, so only the body is ever cut or changed.
 */
#include "testing/fuzz_corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "testing/temp_dir.h"

namespace qtest {

void KeepFuzzSeed(const std::string& target, const std::string& input, int index) {
  const char* folder = std::getenv("QUARVEL_FUZZ_CORPUS");
  if (folder == nullptr || *folder == '\0') return;
  const std::string dir = std::string(folder) + "/" + target;
  std::filesystem::create_directories(dir);
  WriteFile(dir + "/seed-" + std::to_string(index), input);
}

std::string Probed(const FuzzProbe& probe, const std::string& input) {
  return probe(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

void RunFuzzCorpus(const std::string& target, const std::vector<FuzzSeed>& seeds, const FuzzProbe& probe, size_t stride,
                   size_t ends) {
  int index = 0;
  for (const FuzzSeed& seed : seeds) {
    const std::string mode(1, static_cast<char>(seed.mode));
    auto check = [&](const std::string& body, const std::string& what) {
      EXPECT_EQ(Probed(probe, mode + body), "")
          << target << " seed " << index << " (mode " << int(seed.mode) << ") " << what;
    };
    KeepFuzzSeed(target, mode + seed.body, index);
    const std::string& body = seed.body;
    // The stride grows with the body, so long seeds give about as many inputs as short ones: with
    // stride 4, a 240-byte body steps by max(4, 10) = 10 and a 48-byte body by 4.
    const size_t step = std::max(stride, body.size() / 24);
    check(body, "as made");
    // The length moves one at a time while within `ends` of either end, else by `step`. It stays
    // below the full size, which the "as made" check has already covered.
    for (size_t n = 0; n < body.size(); n += (n < ends || n + ends > body.size()) ? 1 : step)
      check(body.substr(0, n), "truncated to " + std::to_string(n));
    const size_t near = ends / 3;
    for (size_t i = 0; i < body.size(); i += (i < near || i + near > body.size()) ? 1 : step) {
      std::string changed = body;
      // Both checks work on the same copy: the high bit is flipped first, then that byte is
      // overwritten with 0xFF, so each probed input differs from the body in byte i alone.
      changed[i] = static_cast<char>(changed[i] ^ 0x80);
      check(changed, "bit 7 of byte " + std::to_string(i));
      changed[i] = '\xff';
      check(changed, "byte " + std::to_string(i) + " set to ff");
    }
    ++index;
  }
}

}  // namespace qtest
