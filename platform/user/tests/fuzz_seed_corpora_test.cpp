// The seed corpus of the dialog-template fuzz target, run through its probe under the
// sanitizers: DLGTEMPLATE and DLGTEMPLATEEX resources as testing/oracles/dialog_templates.py
// writes them from the published layouts, made modal and modeless, with and without an
// owner; each with its truncations and single-byte changes. With QUARVEL_FUZZ_CORPUS
// set, every seed is also written to <that folder>/dialog_template/ for a fuzz run to
// start from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/fuzz/dialog_template_probe.h"
#include "testing/fuzz_corpus.h"
#include "testing/hex.h"
#include "testing/judges.h"
#include "winplat/testing.h"

namespace fuzz_seed_corpora_test {
namespace {

TEST(FuzzSeedCorpora, DialogTemplate) {
  winplat::testing::FreshMachine machine;
  const std::vector<std::string> names = {"classic", "extended", "rc", "plain"};
  int status = -1;
  const std::vector<std::string> hex = qtest::Python("dialog_templates.py", names, &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(hex.size(), names.size());
  std::vector<qtest::FuzzSeed> seeds;
  for (size_t i = 0; i < hex.size(); ++i) seeds.push_back({static_cast<uint8_t>(i % 4), qtest::Unhex(hex[i])});
  seeds.push_back({3, qtest::Unhex(hex[0])});
  // Controls of 30,000 dialog units and more, and a dialog of that size centred, its
  // corner far off the screen (the fuzz target ran out of memory on the pixels of their
  // surfaces).
  seeds.push_back(
      {1,
       qtest::Unhex("0100ffff03c000c8c8800000000a018000006b65726e656c33322e646c00f3030000ffff82007365724e32305f5f6378"
                    "78616269763132315f5f766d695f636c6173735f747970655f696e01000063666f82007365727665727600650072006e"
                    "0020002d000000000000000e0e0e0eff700000000000000000")});
  seeds.push_back(
      {1,
       qtest::Unhex("0100ffff03c000c8c8800000000004900000020000502424242424242424242424242424242424242424242424242424"
                    "242424242424242424242424242424242424242424242424242424242424242424242424242424242424242424242424"
                    "242424242424242424242424242424242424242424242424242424242424242424242424242424242424242424242424"
                    "7000ba002b000c00f3030000ffff82007365727665727600650072006e0020002d0500000000000002006d6f64756c65"
                    "73000000000000000000010000ffff8200736a65727665727600650072006e0020002d00000000000000000700000000"
                    "0000000001505200f200fbff0e0001000000ffff800049000004040a0127000000000002")});
  qtest::RunFuzzCorpus("dialog_template", seeds, dialogprobe::Probe, 9, 24);
  // Whole templates make their dialogs; one cut by a byte is refused.
  for (const std::string& fixture : hex) {
    const std::string bytes = qtest::Unhex(fixture);
    EXPECT_EQ(qtest::Probed(dialogprobe::Probe, std::string(1, '\0') + bytes), "");
    EXPECT_EQ(dialogprobe::Observed().initDialogs, 1) << fixture;
    EXPECT_FALSE(winplat::user::ParseDialogTemplate(bytes.data(), bytes.size() - 1));
  }
}

}  // namespace
}  // namespace fuzz_seed_corpora_test
