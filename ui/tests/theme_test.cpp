// The theme calls by profile, each in a child: the library is loaded once per process.
#include "ui/theme.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/child_case.h"
#include "winplat/draw.h"
#include "winplat/testing.h"
#include "winplat/ui.h"
#include "zizer/dll_loader.h"

namespace theme_test {

namespace {

using winplat::testing::FreshMachine;

// Runs the call and returns the message of a DllLoader::Err it throws, or an empty string when it
// returns; any other exception passes on to the test.
std::string ThrownBy(const std::function<void()>& call) {
  try {
    call();
  } catch (const DllLoader::Err& e) {
    return e.what();
  }
  return "";
}

// Each run is a child process, and its role picks the profile: "xp" gets xp-admin, "nt4" gets
// nt4-sp6-admin, and any other role gets w2k-admin.
CHILD_TEST(ThemeProfiles, One) {
  const std::string role = qtest::ChildRole();
  FreshMachine machine(role == "xp" ? "xp-admin" : role == "nt4" ? "nt4-sp6-admin" : "w2k-admin");
  // Only this role adds the uxtheme module, so the library loads while the version check of
  // AreThemesActive still fails.
  if (role == "w2k-with-library") machine.SetProfileValue("modules", "uxtheme", "1");
  if (role != "xp") {
    EXPECT_FALSE(AreThemesActive());
    // On nt4 the entry point lookup throws; on w2k with the library it returns, since only the
    // guard looks at the Windows version.
    const std::string thrown = ThrownBy([] { Uxtheme::IsThemeActive(); });
    // rfind at position 0 tests that the message begins with the lookup's name, whatever follows
    // it.
    if (role == "nt4")
      EXPECT_EQ(thrown.rfind("GetProcAddress(IsThemeActive)", 0), 0u) << thrown;
    else
      EXPECT_EQ(thrown, "") << "the library is there, only too old a Windows";
    return;
  }
  EXPECT_TRUE(AreThemesActive());
  EXPECT_TRUE(Uxtheme::IsThemeActive());
  EXPECT_TRUE(Uxtheme::IsAppThemed());
  HWND window =
      CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  // The test platform records the flags passed to EnableThemeDialogTexture as the window's
  // texture, and the next check reads them back.
  EXPECT_EQ(EnableThemeDialogTextureIfThemed(window, ETDT_ENABLETAB), 0);
  EXPECT_EQ(winplat::Ui().ThemeTexture(window), static_cast<DWORD>(ETDT_ENABLETAB));
  {
    // No theme data is opened for BUTTON on this profile, so this object owns a null handle and
    // its destructor closes nothing.
    ThemeData none(window, u"BUTTON");
    EXPECT_EQ(none.Handle(), nullptr);
    ThemeData tree(window, u"TREEVIEW");
    ASSERT_NE(tree.Handle(), nullptr);
    UpdateWindow(window);  // painted first, not over the background
    HDC dc = GetDC(window);
    const RECT rect{2, 3, 20, 30};
    // The draw log packs the part into the high 16 bits of its state: part 2 with state 1 is
    // logged as 2 << 16 | 1.
    EXPECT_EQ(tree.DrawBackground(dc, 2, 1, &rect, nullptr), 0);
    ReleaseDC(window, dc);
    bool drawn = false;
    for (const winplat::DrawEntry& e : winplat::Ui().DrawLog(window))
      if (e.kind == winplat::DrawKind::Mark && e.style == winplat::kMarkTheme && e.state == (2u << 16 | 1))
        drawn = true;
    EXPECT_TRUE(drawn);
  }
  // A default-constructed ThemeData holds no handle and does not own one.
  ThemeData empty;
  EXPECT_EQ(empty.Handle(), nullptr);
}

CHILD_TEST(ThemeProfiles, Inactive) {
  FreshMachine machine("xp-admin");
  machine.SetProfileValue("modules", "themes", "0");
  // With themes switched off, the guard stays true while the calls themselves report false and
  // open nothing.
  EXPECT_TRUE(AreThemesActive()) << "the guard asks for the library and the version only";
  EXPECT_FALSE(Uxtheme::IsThemeActive());
  EXPECT_FALSE(Uxtheme::IsAppThemed());
  EXPECT_EQ(Uxtheme::OpenThemeData(nullptr, u"TREEVIEW"), nullptr);
}

// Each profile runs in its own child because the library is loaded once per process; a nonzero
// exit code fails the named role.
TEST(ThemeProfiles, TheGuardAndTheCallsFollowTheProfile) {
  for (const char* role : {"xp", "nt4", "w2k-with-library"})
    EXPECT_EQ(qtest::RunChild("ThemeProfiles.One", role), 0) << role;
  EXPECT_EQ(qtest::RunChild("ThemeProfiles.Inactive"), 0);
}

}  // namespace

}  // namespace theme_test
