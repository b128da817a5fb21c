// Building a member-map page: template, rows, controls, geometry, fonts, help panes.
#include <gtest/gtest.h>

#include "demo_window.h"

namespace {

TEST(MemberPageBuild, TheDemoSectionGetsItsPage) {
  DemoWindow demo;
  ASSERT_NE(demo.window, nullptr);
  EXPECT_NE(MemberMapPage::Of(demo.section), nullptr);
}

}  // namespace
