// The configuration object with the editor's pages attached: a decoded tree keeps the
// pages of the tree it replaces, the stream does not change, and the pages go with the
// object.
#include <cryptopp/filters.h>
#include <cryptopp/queue.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "VoRarEzu/crypto/nocrt_random.h"
#include "config/store/halvern_cfg.h"
#include "evaluators/tests/recording_page.h"
#include "winplat/testing.h"

namespace editor_pages_test {

namespace {

std::string Encoded(HalvernCfg& cfg) {
  std::string out;
  CryptoPP::StringSink sink(out);
  EXPECT_TRUE(cfg.Encode(sink));
  return out;
}

bool DecodeBytes(HalvernCfg& cfg, const std::string& bytes) {
  CryptoPP::ByteQueue queue;
  queue.Put(reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size());
  return cfg.Decode(queue);
}

TEST(EditorPages, ADecodedTreeKeepsThePagesAndTheStream) {
  winplat::testing::FreshMachine machine;
  CodecLog log;
  ASSERT_TRUE(NoCrtRandom::Init(log));
  RecordingPageFactory factory;
  {
    HalvernCfg other(false);
    other.Root().server.acceptDelayMs = 77;
    const std::string stream = Encoded(other);

    HalvernCfg cfg(false);
    EXPECT_EQ(cfg.Pane().Page(), nullptr);
    cfg.Pane().AttachPage(std::make_unique<RecordingPage>(cfg.Root(), factory.m_log));
    EditorPage* const panePage = cfg.Pane().Page();
    cfg.Root().ShowEditor();
    cfg.Root().server.ShowEditor();
    EditorPage* const serverPage = cfg.Root().server.AttachedPage();
    ASSERT_NE(serverPage, nullptr);
    EXPECT_EQ(factory.m_asked, 2);

    ASSERT_TRUE(DecodeBytes(cfg, stream));
    EXPECT_EQ(cfg.Root().server.acceptDelayMs, 77u);
    EXPECT_EQ(cfg.Root().server.AttachedPage(), serverPage);
    EXPECT_EQ(cfg.Pane().Page(), panePage);
    EXPECT_EQ(std::count(factory.m_log.begin(), factory.m_log.end(), "~"), 0);
    EXPECT_EQ(Encoded(cfg), stream);
    factory.m_log.clear();
  }
  // The pane's page and the two the factory made.
  EXPECT_EQ(std::count(factory.m_log.begin(), factory.m_log.end(), "~"), 3);
  NoCrtRandom::Release();
}

}  // namespace

}  // namespace editor_pages_test
