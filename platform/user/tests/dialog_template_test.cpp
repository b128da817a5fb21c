#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/hex.h"
#include "testing/judges.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace dialog_template_test {

namespace {

using winplat::testing::FreshMachine;

// The creation data a "Probe" control received: its size word, then its bytes.
std::map<int, std::string>& ProbeData() {
  static std::map<int, std::string> data;
  return data;
}

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    std::string bytes;
    if (cs->lpCreateParams) {
      WORD size;
      std::memcpy(&size, cs->lpCreateParams, sizeof size);
      bytes.assign(static_cast<const char*>(cs->lpCreateParams) + 2, size);
    }
    ProbeData()[static_cast<int>(reinterpret_cast<intptr_t>(cs->hMenu))] = bytes;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The fixtures of testing/oracles/dialog_templates.py, in storage aligned for the template.
std::map<std::string, std::vector<uint32_t>> Fixtures() {
  const std::vector<std::string> names = {"classic", "extended", "plain"};
  int status = -1;
  const std::vector<std::string> hex = qtest::Python("dialog_templates.py", names, &status);
  EXPECT_EQ(status, 0);
  std::map<std::string, std::vector<uint32_t>> fixtures;
  for (size_t i = 0; i < names.size() && i < hex.size(); ++i) {
    const std::string bytes = qtest::Unhex(hex[i]);
    std::vector<uint32_t> words((bytes.size() + 3) / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    fixtures[names[i]] = words;
  }
  return fixtures;
}

struct Expected {
  int id;
  const char* className;
  const char* text;
  RECT units;  // x, y, cx, cy in dialog units
};

// Where a control lies in its dialog's client area.
RECT Placed(HWND dialog, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  POINT corner{r.left, r.top};
  ScreenToClient(dialog, &corner);
  return {corner.x, corner.y, corner.x + r.right - r.left, corner.y + r.bottom - r.top};
}

TEST(DialogTemplates, PythonsTemplatesGiveTheirControls) {
  FreshMachine machine;
  WNDCLASSEXA probe{};
  probe.cbSize = sizeof probe;
  probe.lpfnWndProc = ProbeProc;
  probe.lpszClassName = "Probe";
  ASSERT_NE(RegisterClassExA(&probe), 0);
  const auto fixtures = Fixtures();
  struct Case {
    const char* fixture;
    const char* caption;
    LONG baseX;  // pixels of 4 horizontal units
    std::vector<Expected> controls;
  } cases[] = {
      {"classic",
       "Classic",
       6,
       {{6, "Button", "&Yes", {7, 80, 50, 14}},
        {254, "Static", "", {7, 7, 0, 0}},
        {300, "Probe", "probe", {40, 7, 100, 20}},
        {1001, "Edit", "", {40, 40, 100, 12}}}},
      {"extended",
       "Extended",
       7,
       {{1014, "ComboBox", "", {21, 149, 261, 0}},
        {301, "Probe", "", {7, 23, 275, 88}},
        {1011, "Static", "Halvern -", {112, 186, 43, 12}},
        {1, "Button", "Install", {82, 242, 0, 14}}}},
      {"plain", "Plain", 6, {{7, "Static", "no font", {4, 8, 36, 8}}}},
  };
  for (const Case& c : cases) {
    ProbeData().clear();
    const auto& words = fixtures.at(c.fixture);
    HWND dialog =
        CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(words.data()), nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr) << c.fixture;
    char caption[32] = {};
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, c.caption);
    RECT base{0, 0, 4, 8};
    MapDialogRect(dialog, &base);
    EXPECT_EQ(base.right, c.baseX) << c.fixture;
    EXPECT_EQ(base.bottom, 13) << c.fixture;
    for (const Expected& e : c.controls) {
      HWND control = GetDlgItem(dialog, e.id);
      ASSERT_NE(control, nullptr) << c.fixture << " " << e.id;
      char name[32] = {}, text[32] = {};
      GetClassNameA(control, name, sizeof name);
      GetWindowTextA(control, text, sizeof text);
      EXPECT_STREQ(name, e.className) << c.fixture << " " << e.id;
      EXPECT_STREQ(text, e.text) << c.fixture << " " << e.id;
      RECT mapped{e.units.left, e.units.top, e.units.left + e.units.right, e.units.top + e.units.bottom};
      MapDialogRect(dialog, &mapped);
      const RECT placed = Placed(dialog, control);
      EXPECT_EQ(placed.left, mapped.left) << c.fixture << " " << e.id;
      EXPECT_EQ(placed.top, mapped.top) << c.fixture << " " << e.id;
      // A combo box takes the height of its closed self, an icon the icon's size.
      if (e.id != 1014 && e.id != 254) {
        EXPECT_EQ(placed.right, mapped.right) << c.fixture << " " << e.id;
        EXPECT_EQ(placed.bottom, mapped.bottom) << c.fixture << " " << e.id;
      }
    }
    DestroyWindow(dialog);
  }
}

TEST(DialogTemplates, CreationDataAndExtendedStylesArrive) {
  FreshMachine machine;
  WNDCLASSEXA probe{};
  probe.cbSize = sizeof probe;
  probe.lpfnWndProc = ProbeProc;
  probe.lpszClassName = "Probe";
  RegisterClassExA(&probe);
  const auto fixtures = Fixtures();
  ProbeData().clear();
  HWND classic = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(fixtures.at("classic").data()),
                                            nullptr, nullptr, 0);
  HWND extended = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(fixtures.at("extended").data()),
                                             nullptr, nullptr, 0);
  ASSERT_NE(classic, nullptr);
  ASSERT_NE(extended, nullptr);
  EXPECT_EQ(ProbeData()[300], std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(ProbeData()[301], "xyz");
  EXPECT_NE(GetWindowLongA(GetDlgItem(extended, 301), GWL_EXSTYLE) & WS_EX_RIGHT, 0);
  EXPECT_NE(GetWindowLongA(extended, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
  LOGFONTA font{};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(extended, WM_GETFONT, 0, 0)), sizeof font, &font);
  EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
  HWND icon = GetDlgItem(classic, 254);
  EXPECT_EQ(SendMessageA(icon, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(LoadIconA(nullptr, IDI_ASTERISK)));
  RECT size{};
  GetClientRect(icon, &size);
  EXPECT_EQ(size.right, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(size.bottom, GetSystemMetrics(SM_CYICON));
  EXPECT_EQ(SendMessageA(classic, DM_GETDEFID, 0, 0), MAKELRESULT(6, DC_HASDEFID)) << "its default push button";
}

INT_PTR CALLBACK EndAtOnce(HWND dialog, UINT message, WPARAM, LPARAM param) {
  if (message == WM_INITDIALOG) EndDialog(dialog, param);
  return FALSE;
}

TEST(DialogTemplates, ResourceDialogsComeFromTheModulesTable) {
  FreshMachine machine;
  qtest::TempDir dir("dialogs");
  std::filesystem::create_directory(dir.File("5"));
  const std::vector<uint32_t> words = Fixtures().at("plain");
  dir.Write("5/103", std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4));
  dir.Write("5/104", "tiny");
  setenv("WINPLAT_RESOURCE_DIR", dir.Path().c_str(), 1);

  HWND modeless = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(103), nullptr, nullptr, 0);
  ASSERT_NE(modeless, nullptr);
  char caption[16] = {};
  GetWindowTextA(modeless, caption, sizeof caption);
  EXPECT_STREQ(caption, "Plain");
  EXPECT_NE(GetDlgItem(modeless, 7), nullptr);
  DestroyWindow(modeless);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(103), nullptr, EndAtOnce, 42), 42);

  struct Case {
    LPCSTR name;
    DWORD error;
  } cases[] = {{MAKEINTRESOURCEA(999), ERROR_RESOURCE_NAME_NOT_FOUND},
               {MAKEINTRESOURCEA(104), ERROR_RESOURCE_DATA_NOT_FOUND}};
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(DialogBoxParamA(nullptr, c.name, nullptr, EndAtOnce, 42), -1);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(CreateDialogParamA(nullptr, c.name, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  unsetenv("WINPLAT_RESOURCE_DIR");
  SetLastError(0);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(103), nullptr, EndAtOnce, 42), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

}  // namespace

}  // namespace dialog_template_test
