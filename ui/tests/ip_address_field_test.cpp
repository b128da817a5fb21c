// The address field on both hosts it serves (a static, and an edit marked as a control
// parent): reading and writing, clamping, caret movement between the parts, focus and
// tab order, the notifications its parent sees.
#include "ui/ip_address_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/dialog.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"
#include "winplat/ui.h"

namespace ip_address_field_test {

namespace {

using winplat::testing::FreshMachine;

// The host's id; Page logs only the commands that carry it.
constexpr int kFieldId = 100;

// A modeless dialog that logs its field's notifications as "code:handle is field".
class Page : public Dialog {
 public:
  Page() {
    SetStyle(WS_POPUP | WS_CAPTION | WS_VISIBLE);
    SetTitle(Utf16Text(u"Page"));
    SetWidth(200);
    SetHeight(80);
  }
  // Logs each WM_COMMAND from kFieldId as the notification code with ":field" when lParam is the
  // host and ":other" when it isn't, then lets the base dialog handle the message.
  INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && LOWORD(wParam) == kFieldId)
      log.push_back(std::to_string(HIWORD(wParam)) + (reinterpret_cast<HWND>(lParam) == field ? ":field" : ":other"));
    return Dialog::DialogProc(window, message, wParam, lParam);
  }
  HWND field = nullptr;
  std::vector<std::string> log;
};

struct Host {
  const char* name;
  const char* cls;
  DWORD style, exStyle;
};
// The edit host's styles are raw numbers; the tests expect WS_EX_CONTROLPARENT on the host in both
// variants.
const Host kHosts[] = {
    {"static host", "Static", WS_CHILD | WS_VISIBLE, 0},
    {"edit host", "Edit", 0x50010000, 0x10200},
};

class AddressField : public ::testing::TestWithParam<Host> {
 protected:
  void SetUp() override {
    m_page = new Page;
    m_dialog = CreateModelessDialog(RefPtr<Dialog>(m_page));
    ASSERT_NE(m_dialog, nullptr);
    m_before = Child("Button", "Before", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 10, 10, 60, 20, 10);
    const Host& host = GetParam();
    m_host = Child(host.cls, "", host.style, host.exStyle, 10, 40, 168, 24, kFieldId);
    m_after = Child("Button", "After", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 100, 10, 60, 20, 11);
    m_page->field = m_host;
    m_field = new IpAddressField(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    ASSERT_TRUE(SubclassWindow(m_host, RefPtr<SubclassHandler>(m_field)));
    SendMessageA(m_host, kIpAddressSet, 0xC0A80102, 0);
    for (int i = 0; i < 4; ++i) ASSERT_NE(m_field->Part(i), nullptr);
    winplat::Ui().PumpUntilIdle();
  }
  void TearDown() override { DestroyWindow(m_dialog); }

  HWND Child(const char* cls, const char* text, DWORD style, DWORD exStyle, int x, int y, int w, int h, int id) {
    return CreateWindowExA(exStyle, cls, text, style, x, y, w, h, m_dialog,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  std::vector<std::string> Parts() {
    std::vector<std::string> texts;
    for (int i = 0; i < 4; ++i) texts.push_back(winplat::Ui().Text(m_field->Part(i)));
    return texts;
  }
  uint32_t Address() {
    // Starts from a known value so that a get which writes nothing shows; the get must return
    // TRUE.
    uint32_t address = 0xDEADBEEF;
    EXPECT_EQ(SendMessageA(m_host, kIpAddressGet, reinterpret_cast<WPARAM>(&address), 0), TRUE);
    return address;
  }
  // The focus in part `index` with the caret at `caret` and nothing selected.
  void FocusPart(int index, int caret) {
    // WM_NEXTDLGCTL with lParam TRUE takes wParam as the window to focus, so the dialog moves the
    // focus as keyboard navigation would. EM_SETSEL afterwards collapses the selection to the
    // caret.
    SendMessageA(m_dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_field->Part(index)), TRUE);
    SendMessageA(m_field->Part(index), EM_SETSEL, caret, caret);
  }
  int FocusedPart() {
    for (int i = 0; i < 4; ++i)
      if (winplat::Ui().Focus() == m_field->Part(i)) return i;
    // -1 when the focus is on none of the parts.
    return -1;
  }

  FreshMachine m_machine;
  Page* m_page = nullptr;
  HWND m_dialog = nullptr, m_before = nullptr, m_host = nullptr, m_after = nullptr;
  IpAddressField* m_field = nullptr;
};

TEST_P(AddressField, WritesAndReadsTheFourBytes) {
  EXPECT_EQ(Parts(), (std::vector<std::string>{"192", "168", "1", "2"}));
  EXPECT_EQ(Address(), 0xC0A80102u);
  EXPECT_EQ(SendMessageA(m_host, WM_GETTEXTLENGTH, 0, 0), 8);
  EXPECT_TRUE(GetWindowLongA(m_host, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  SendMessageA(m_host, kIpAddressSet, 0x00FF0A00, 0);
  EXPECT_EQ(Parts(), (std::vector<std::string>{"0", "255", "10", "0"}));
  // Emptying every part makes the text length 0, and the address reads 0.
  for (int i = 0; i < 4; ++i) SetWindowTextA(m_field->Part(i), "");
  EXPECT_EQ(SendMessageA(m_host, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_EQ(Address(), 0u) << "empty parts read as 0";
}

// A part whose whole text is no number 0 to 255 is refused, never read in part or
// clamped: the address is left as it was and the text stays as the user left it.
TEST_P(AddressField, APartThatIsNoByteIsRefusedAndKept) {
  const char* const texts[] = {"300", "1,5", "256", "-1", " 1", "0x1"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    SendMessageA(m_host, kIpAddressSet, 0xC0A80102, 0);
    FocusPart(1, 0);
    // Selects all of part 1 and replaces it, so the part holds exactly the test text.
    SendMessageA(m_field->Part(1), EM_SETSEL, 0, -1);
    SendMessageA(m_field->Part(1), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
    // Tab moves the focus out of the part, yet the refused text is left as it was typed.
    winplat::Ui().Press(VK_TAB);
    EXPECT_EQ(winplat::Ui().Text(m_field->Part(1)), text);
    uint32_t address = 0xDEADBEEF;
    // The get returns FALSE and leaves the variable untouched.
    EXPECT_EQ(SendMessageA(m_host, kIpAddressGet, reinterpret_cast<WPARAM>(&address), 0), FALSE);
    EXPECT_EQ(address, 0xDEADBEEFu);
  }
  FocusPart(1, 0);
  SendMessageA(m_field->Part(1), EM_SETSEL, 0, -1);
  winplat::Ui().Type("255");
  SetWindowTextA(m_field->Part(2), "");
  EXPECT_EQ(Address(), 0xC0FF0002u) << "an empty part reads as 0";
  // The first Tab goes from part 1 to part 2, the second leaves the empty part 2 for part 3, and
  // that leaving writes "0" into it.
  winplat::Ui().Press(VK_TAB);
  winplat::Ui().Press(VK_TAB);
  EXPECT_EQ(Parts(), (std::vector<std::string>{"192", "255", "0", "2"})) << "an empty part left shows 0";
}

TEST_P(AddressField, KeysMoveBetweenTheParts) {
  const struct {
    const char* name;
    int part, caret;
    UINT key;  // a virtual key, or 0 with a character
    const char* typed;
    int focusAfter;
    std::vector<std::string> parts;
    // The count of MessageBeep calls in the transcript.
    size_t beeps;
  } cases[] = {
      {"a fourth digit moves on and is dropped", 0, 3, 0, "4", 1, {"192", "168", "1", "2"}, 0},
      {"a dot moves on and is dropped", 2, 1, 0, ".", 3, {"192", "168", "1", "2"}, 0},
      {"a dot in the last part is refused", 3, 1, 0, ".", 3, {"192", "168", "1", "2"}, 1},
      {"a digit in a short part stays", 2, 1, 0, "7", 2, {"192", "168", "17", "2"}, 0},
      {"right at the end moves on", 1, 3, VK_RIGHT, nullptr, 2, {"192", "168", "1", "2"}, 0},
      {"right inside the text stays", 1, 1, VK_RIGHT, nullptr, 1, {"192", "168", "1", "2"}, 0},
      {"right at the end of the last part stays", 3, 1, VK_RIGHT, nullptr, 3, {"192", "168", "1", "2"}, 0},
      {"left at the start moves back", 2, 0, VK_LEFT, nullptr, 1, {"192", "168", "1", "2"}, 0},
      {"left at the start of the first part stays", 0, 0, VK_LEFT, nullptr, 0, {"192", "168", "1", "2"}, 0},
      {"backspace in a part deletes", 3, 1, 0, "\b", 3, {"192", "168", "1", ""}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageA(m_host, kIpAddressSet, 0xC0A80102, 0);
    FocusPart(c.part, c.caret);
    // Cleared after focusing so that only the key or character under test is counted.
    winplat::Transcript().Clear();
    if (c.key)
      winplat::Ui().Press(c.key);
    else
      winplat::Ui().Type(c.typed);
    EXPECT_EQ(FocusedPart(), c.focusAfter);
    EXPECT_EQ(Parts(), c.parts);
    EXPECT_EQ(winplat::Transcript().Texts("MessageBeep").size(), c.beeps);
  }
  // Backspace in an empty part goes back to the previous one.
  FocusPart(3, 0);
  // Part 3 is emptied, so the backspace has nothing to delete; it moves the focus to part 2 and
  // leaves that text unchanged.
  SetWindowTextA(m_field->Part(3), "");
  winplat::Ui().Type("\b");
  EXPECT_EQ(FocusedPart(), 2);
  EXPECT_EQ(winplat::Ui().Text(m_field->Part(2)), "1");
}

TEST_P(AddressField, FocusEntersTheFirstPartAndTabVisitsEachPart) {
  // Focusing the host passes the focus on to part 0.
  SetFocus(m_host);
  winplat::Ui().PumpUntilIdle();
  EXPECT_EQ(FocusedPart(), 0);
  SendMessageA(m_dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_before), TRUE);
  std::vector<int> visited;
  for (int i = 0; i < 5; ++i) {
    winplat::Ui().Press(VK_TAB);
    // 9 stands for the After button.
    visited.push_back(winplat::Ui().Focus() == m_after ? 9 : FocusedPart());
  }
  EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 9})) << "the host itself is no stop";
}

TEST_P(AddressField, TheParentSeesFocusChangesAsTheFieldsOwn) {
  SendMessageA(m_dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_before), TRUE);
  m_page->log.clear();
  // Tab from Before enters part 0 (a set), "9" is typed, and Tab moves to part 1 (a kill, then a
  // set), all reported with the host's handle. Moving between parts shows up like leaving and
  // entering the field.
  winplat::Ui().Press(VK_TAB);
  winplat::Ui().Type("9");
  winplat::Ui().Press(VK_TAB);
  const std::string set = std::to_string(EN_SETFOCUS) + ":field", kill = std::to_string(EN_KILLFOCUS) + ":field";
  EXPECT_EQ(m_page->log, (std::vector<std::string>{set, kill, set})) << "no EN_CHANGE, no EN_UPDATE";
}

INSTANTIATE_TEST_SUITE_P(Hosts, AddressField, ::testing::ValuesIn(kHosts),
                         [](const ::testing::TestParamInfo<Host>& info) { return std::string(info.param.cls); });

TEST(IpAddressText, FormatsMostSignificantFirst) {
  const struct {
    uint32_t address;
    std::u16string text;
  } cases[] = {{0xC0A80102, u"192.168.1.2"}, {0, u"0.0.0.0"}, {0xFFFFFFFF, u"255.255.255.255"}};
  // The most significant byte prints first: 0xC0A80102 gives 192 first.
  for (const auto& c : cases) EXPECT_EQ(FormatIpAddressText(c.address).Str(), c.text);
}

}  // namespace

}  // namespace ip_address_field_test
