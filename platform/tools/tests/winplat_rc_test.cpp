// winplat-rc's made resources: the dialog description and the icon group this program
// carries, and the tool's answers to faulty descriptions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/hex.h"
#include "testing/judges.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace winplat_rc_test {

namespace {

using winplat::testing::FreshMachine;

// Copies the raw bytes of the running executable's resource with this type and numeric id. The
// length comes from SizeofResource, so embedded zero bytes are kept. An empty string means the
// lookup failed, which is why callers assert that the result is non-empty before comparing it.
std::string ResourceBytes(LPCSTR type, WORD id) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), type);
  if (found == nullptr) return "";
  const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  return std::string(data, SizeofResource(nullptr, found));
}

// A dialog procedure that handles no message, so only the default dialog handling shapes the
// dialog under test.
INT_PTR CALLBACK NoProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST(WinplatRc, DialogDescriptionBecomesTheTemplate) {
  FreshMachine machine;
  const std::string bytes = ResourceBytes(RT_DIALOG, 103);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(qtest::Hex(bytes), qtest::PythonLine("dialog_templates.py", "rc"));
}

TEST(WinplatRc, DialogCreatedFromTheResource) {
  FreshMachine machine;
  // One expected control has the class RichEdit20A, which RICHED20.DLL registers. The library is
  // loaded before the dialog is created so that this control can be made from the template.
  ASSERT_NE(LoadLibraryA("RICHED20.DLL"), nullptr);
  // The dialog is created modeless from the executable's own module, with no owner.
  HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(103), nullptr, NoProc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(winplat::Ui().Text(dialog), "Sample \x97 ?");  // 1252 has the dash, not the omega
  struct Expected {
    int id;
    std::string cls, text;
    DWORD style, exStyle;
    RECT units;
  } controls[] = {
      {1008, "Static", "What's in the \"package\"", SS_CENTERIMAGE | SS_NOTIFY, WS_EX_RIGHT, {7, 5, 98, 15}},
      {1005, "RichEdit20A", "EULA", WS_VSCROLL | ES_READONLY | ES_MULTILINE, WS_EX_STATICEDGE, {7, 23, 243, 83}},
      {1006, "Button", "I agree", WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, {7, 90, 107, 100}},
      {1001, "Edit", "", WS_BORDER | ES_AUTOHSCROLL | 0x4000, 0, {110, 90, 210, 102}},
      {1, "Button", "Install", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, {95, 102, 155, 116}},
  };
  // Each control is checked for its class name, its text, the presence of all the expected style
  // bits, and its position. SCOPED_TRACE puts the control's id in any failure.
  for (const Expected& c : controls) {
    SCOPED_TRACE(c.id);
    HWND control = GetDlgItem(dialog, c.id);
    ASSERT_NE(control, nullptr);
    char cls[64] = "";
    GetClassNameA(control, cls, sizeof cls);
    EXPECT_EQ(cls, c.cls);
    EXPECT_EQ(winplat::Ui().Text(control), c.text);
    // The styles are masked with the expected bits, so bits the template or creation adds on top
    // (such as WS_CHILD) do not fail the check.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)) & c.style, c.style);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(control, GWL_EXSTYLE)) & c.exStyle, c.exStyle);
    // The expected rectangle is in dialog units, and MapDialogRect turns it into pixels using the
    // dialog's font. The actual rectangle is in screen coordinates, and MapWindowPoints moves both
    // of its corners (two POINTs) into the dialog's client coordinates.
    RECT expected = c.units, actual;
    MapDialogRect(dialog, &expected);
    GetWindowRect(control, &actual);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
  }
  // The icon static found its icon in the group of the ordinal.
  EXPECT_NE(SendMessageA(GetDlgItem(dialog, 1020), STM_GETICON, 0, 0), 0);
  // A modeless dialog stays until it is destroyed explicitly.
  DestroyWindow(dialog);
}

TEST(WinplatRc, IconGroupOfSizes) {
  FreshMachine machine;
  // Header 0, 1, two entries; 32x32 and 16x16, one plane, 32 bits, no image, ids 1 and 2.
  EXPECT_EQ(qtest::Hex(ResourceBytes(RT_GROUP_ICON, 117)),
            "000001000200"
            "2020000001002000000000000100"
            "1010000001002000000000000200");
  HINSTANCE self = GetModuleHandleA(nullptr);
  // Asks group 117 for a 16x16 image, which matches the group's second entry.
  EXPECT_NE(LoadImageA(self, MAKEINTRESOURCEA(117), IMAGE_ICON, 16, 16, LR_SHARED), nullptr);
  EXPECT_NE(LoadIconA(self, MAKEINTRESOURCEA(117)), nullptr);
  // Nothing is found for id 119, so the call returns null. The last error is read right after the
  // call so that no other call can overwrite it.
  EXPECT_EQ(LoadIconA(self, MAKEINTRESOURCEA(119)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

// The tool over a one-line list and one description; its status and what it said.
qtest::Outcome Compile(const qtest::TempDir& dir, const std::string& listLine, const std::string& description) {
  // Every call rewrites "list" and "d.dlg" in the same directory. d.dlg is written even for the
  // icon cases, whose list line does not name it.
  dir.Write("list", listLine + "\n");
  dir.Write("d.dlg", description);
  // The built tool gets the list file and an out.cpp path. Its stderr is folded into stdout, so
  // the messages can be searched in outcome.out.
  qtest::Outcome outcome =
      qtest::Run(qtest::Quote(qtest::BuildFile("platform/tools/winplat-rc")) + " " + qtest::Quote(dir.File("list")) +
                 " " + qtest::Quote(dir.File("out.cpp")) + " 2>&1");
  // The raw wait status becomes the exit code. A run that did not exit normally becomes -1, which
  // no case expects.
  outcome.status = WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : -1;
  return outcome;
}

// Every faulty case must end with status 1 and print its message. Messages about a description
// carry "d.dlg:N"; messages about the list carry "list:1".
TEST(WinplatRc, FaultyDescriptionsAreRefusedByLine) {
  FreshMachine machine;
  qtest::TempDir dir("rc");
  const std::string head = "dialog 0 0 10 10\nstyle WS_POPUP\n";
  struct Case {
    std::string listLine, description, said;
  } cases[] = {
      {"RT_DIALOG 5 d.dlg", head + "control 1 Button \"x\" 0 0 1 1 WS_CHILD | WS_BOGUS\n",
       "d.dlg:3: the style WS_BOGUS is not known"},
      {"RT_DIALOG 5 d.dlg", head + "control 1 Button \"x\" 0 0 1 1 WS_CHILD WS_VISIBLE\n",
       "d.dlg:3: styles are joined by '|', not WS_VISIBLE"},
      {"RT_DIALOG 5 d.dlg", head + "control 70000 Button \"x\" 0 0 1 1 WS_CHILD\n",
       "d.dlg:3: the id 70000 is not a number from 0 to 65535"},
      {"RT_DIALOG 5 d.dlg", head + "control 1 Button x 0 0 1 1 WS_CHILD\n",
       "d.dlg:3: a control's text is \"text\" or #N"},
      {"RT_DIALOG 5 d.dlg", head + "caption \"open\n", "d.dlg:3: a text has no closing quote"},
      {"RT_DIALOG 5 d.dlg", head + "menu 1\n", "d.dlg:3: the statement menu is not known"},
      {"RT_DIALOG 5 d.dlg", head + "font 8 \"MS Sans Serif\"\n",
       "a font statement goes with DS_SETFONT in the style, and only with it"},
      {"RT_DIALOG 5 d.dlg", "style WS_POPUP\n", "a dialog needs its dialog and style statements"},
      {"RT_GROUP_ICON 5 sizes: 32x32 16", "", "list:1: the icon size 16 is not WIDTHxHEIGHT from 1 to 256"},
      {"RT_GROUP_ICON 5 sizes:", "", "list:1: an icon group needs at least one size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    qtest::Outcome outcome = Compile(dir, c.listLine, c.description);
    EXPECT_EQ(outcome.status, 1);
    // The message is searched for rather than compared whole, so the tool may print more around
    // it. On failure, the whole output is shown.
    EXPECT_NE(outcome.out.find(c.said), std::string::npos) << outcome.out;
  }
  // A sound one passes.
  EXPECT_EQ(Compile(dir, "RT_DIALOG 5 d.dlg", head).status, 0);
}

}  // namespace

}  // namespace winplat_rc_test
