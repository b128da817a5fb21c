// Building a member-map page: template, rows, controls, geometry, fonts, help panes.
#include <gtest/gtest.h>

#include "demo_window.h"

namespace {

TEST(MemberPageBuild, TheDemoSectionGetsItsPage) {
  DemoWindow demo;
  ASSERT_NE(demo.window, nullptr);
  MemberMapPage& page = demo.Page();
  ASSERT_NE(page.PageWindow(), nullptr);
  EXPECT_EQ(page.Links().size(), 3u);
  EXPECT_EQ(page.EmbeddedPages().size(), 1u);
  EXPECT_GT(page.ContentHeight(), 0);
}

}  // namespace
