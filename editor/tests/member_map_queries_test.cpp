#include "editor/member_map_queries.h"

#include <gtest/gtest.h>

#include <functional>

#include "evaluators/editor_page.h"
#include "member_pages.h"

namespace member_map_queries_test {

namespace {

class MemberMapQueries : public ::testing::Test {
 protected:
  void SetUp() override { m_previous = InstallEditorPageFactory(&m_pages); }
  void TearDown() override { InstallEditorPageFactory(m_previous); }

  TestPages m_pages;
  EditorPageFactory* m_previous = nullptr;
};

TEST_F(MemberMapQueries, SubPagesAreNestedPagesOfTheirOwn) {
  struct Case {
    const char* what;
    std::function<bool()> hasSubPages;
    bool expected;
  } cases[] = {
      {"a link to a section with a page of its own", [] { return demo::DemoSection().HasSubPages(); }, true},
      {"a password (own dialog)", [] { return WithPassword().HasSubPages(); }, false},
      {"an embedded section without nested pages", [] { return WithEmbedded().HasSubPages(); }, false},
      {"a list", [] { return WithList().HasSubPages(); }, true},
      {"an embedded section with a nested page", [] { return WithDeepPage().HasSubPages(); }, true},
      {"members of no nested kind", [] { return demo::InnerSection().HasSubPages(); }, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.hasSubPages(), c.expected) << c.what;
}

TEST_F(MemberMapQueries, HelpOnThePageOrOnAnEmbeddedPage) {
  struct Case {
    const char* what;
    std::function<bool()> hasHelp;
    bool expected;
  } cases[] = {
      {"a member with help", [] { return demo::DemoSection().HasHelp(); }, true},
      {"help only on an embedded page's member", [] { return WithEmbedded().HasHelp(); }, true},
      {"help only on a linked page", [] { return WithLink().HasHelp(); }, false},
      {"no help anywhere", [] { return WithPassword().HasHelp(); }, false},
      {"a list", [] { return WithList().HasHelp(); }, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.hasHelp(), c.expected) << c.what;
}

}  // namespace

}  // namespace member_map_queries_test
