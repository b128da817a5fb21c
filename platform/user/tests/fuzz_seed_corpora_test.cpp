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
