// A client key's comment in the key dialogs, as a user meets it: a comment outside the
// ANSI code page, imported by cfgshell from a key file, shows whole in the list, its
// details and "Edit public Key"; typed into it keeps every character, and a comment
// left unedited (also one whose bytes are no UTF-8) is saved byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "VoRarEzu/text/text_convert.h"
#include "config/access/group.h"
#include "editor/key_list_page.h"
#include "editor/member_map_page.h"
#include "saved_settings_fixture.h"
#include "testing/keygen_keys.h"
#include "testing/picture_faults.h"
#include "testing/temp_dir.h"
#include "winplat/paths.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace key_comment_e2e_test {

namespace {

using access_lists::MemberControl;
using access_lists::SelectList;
using winplat::Ui;

const std::string kComment = "\xCE\xA9mega \xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87";  // capital omega "mega", "klyuch"

WString Text(HWND window) { return ControlText(window); }

// The comment of the first key as cfgshell's Info shows it.
std::string InfoComment(const std::string& info) {
  const size_t at = info.find("Comment: ");
  if (at == std::string::npos) return "(none)";
  const size_t from = at + 9;
  return info.substr(from, info.find_first_of("\r\n", from) - from);
}

class KeyComment : public saved_settings::SavedSettingsTest {
 protected:
  // An RFC 4716 file of a key ssh-keygen made, its Comment header `comment` as it is;
  // the settings with that key imported into the first Windows group.
  void MakeSettings(const std::string& comment) {
    const std::string name = "id" + std::to_string(++m_keys);
    qtest::MakeKeygenKey(m_dir, name, "rsa", 2048, "unused");
    const std::string line = qtest::ReadFile(m_dir.File(name + ".pub"));
    const size_t from = line.find(' ') + 1;
    const std::string base64 = line.substr(from, line.find(' ', from) - from);
    std::string file = "---- BEGIN SSH2 PUBLIC KEY ----\nComment: " + comment + "\n";
    for (size_t at = 0; at < base64.size(); at += 70) file += base64.substr(at, 70) + "\n";
    file += "---- END SSH2 PUBLIC KEY ----\n";
    std::string path;
    for (char c : winplat::testing::WindowsPathText(m_dir.Write(name + ".ssh2", file)))
      path += c == '\\' ? std::string("\\\\") : std::string(1, c);
    Made("access.winGroups.1.keys.Import \"" + path + "\"\n");
  }

  // In the window over the settings: the first Windows group's dialog, its keys link,
  // the key list with its first key selected and shown in "Edit public Key"; `list`
  // gets the key list, `edit` the edit dialog; then each dialog's Close and the
  // group's OK.
  void EditFirstKey(SettingsHost& host, const std::function<void(HWND)>& list, const std::function<void(HWND)>& edit) {
    SettingsRoot& settings = Settings(host);
    Evaluator& group = Edit(host.Root(), settings.access.winGroups, 0);
    HWND link = MemberControl(group, u"keys");
    ASSERT_NE(link, nullptr);
    MemberMapPage::Of(group)->ScrollIntoView(link);
    bool edited = false;
    Ui().OnIdle([&](winplat::ModalContext& m) {
      if (m.window == nullptr || m.idleCalls != 1) return;
      if (m.caption == "Edit public Key") {
        edit(m.window);
        edited = true;
        Ui().Click(GetDlgItem(m.window, KeyListPage::kEditCloseId));
        return;
      }
      HWND keys = GetDlgItem(m.window, KeyListPage::kListId);
      LVITEMA state{};
      state.stateMask = state.state = LVIS_SELECTED;
      SendMessageA(keys, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
      Ui().PumpUntilIdle();
      list(m.window);
      Ui().Click(GetDlgItem(m.window, KeyListPage::kEditId));
      Ui().Click(GetDlgItem(m.window, KeyListPage::kCloseId));
    });
    Ui().Click(link, 3, (Ui().Rect(link).bottom - Ui().Rect(link).top) / 2);
    Ui().OnIdle(nullptr);
    EXPECT_TRUE(edited) << "the edit dialog was shown";
    EntryOk(settings.access.winGroups);
  }
  static void Open(SettingsHost& host) {
    ASSERT_TRUE(host.Loaded());
    ASSERT_NE(host.Open(Options()), nullptr);
    Ui().PumpUntilIdle();
  }

  qtest::TempDir m_dir{"key-comment"};
  int m_keys = 0;
};

// Shown whole in the list, the details and the edit dialog; " 2" typed at its end and
// Modify store every character.
TEST_F(KeyComment, TypedCommentKeepsEveryCharacter) {
  MakeSettings(kComment);
  const WString shown = Utf8ToWide(kComment);
  SettingsHost host("C:\\settings.bin");
  Open(host);
  EditFirstKey(
      host,
      [&](HWND list) {
        LVITEMW cell{};
        WCHAR text[64] = {};
        cell.iSubItem = 5;
        cell.pszText = text;
        cell.cchTextMax = 64;
        SendMessageW(GetDlgItem(list, KeyListPage::kListId), LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&cell));
        EXPECT_EQ(WString(text), shown) << "the list's comment column";
        EXPECT_EQ(Text(GetDlgItem(list, KeyListPage::kCommentId)), shown) << "the details";
      },
      [&](HWND edit) {
        HWND comment = GetDlgItem(edit, KeyListPage::kCommentFieldId);
        EXPECT_EQ(Text(comment), shown);
        EXPECT_EQ(qtest::FaultLines(qtest::PictureFaults(edit, "edit-key-comment")), "");
        SetFocus(comment);
        Ui().PumpUntilIdle();
        SendMessageA(comment, EM_SETSEL, static_cast<WPARAM>(-1), -1);
        Ui().Press(VK_END);
        Ui().Type(" 2");
        Ui().Click(GetDlgItem(edit, KeyListPage::kModifyId));
      });
  OkTakes(host);
  EXPECT_EQ(InfoComment(Shell("load C:\\settings.bin\nq access.winGroups.1.keys.Info\n")), kComment + " 2");
}

// A comment the dialog only showed, or typed into and put back before Modify, is saved
// as it was stored, bytes that are no UTF-8 included.
TEST_F(KeyComment, UneditedCommentStaysAsStored) {
  const struct {
    const char* what;
    std::string comment;
    bool typeAndErase;
  } cases[] = {
      {"opened and closed", kComment, false},
      {"typed and erased, Modify", kComment, true},
      {"bytes that are no UTF-8, typed and erased, Modify", "caf\xE9 \xFF\xFE", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeSettings(c.comment);
    SettingsHost host("C:\\settings.bin");
    Open(host);
    EditFirstKey(
        host, [](HWND) {},
        [&](HWND edit) {
          if (!c.typeAndErase) return;
          HWND comment = GetDlgItem(edit, KeyListPage::kCommentFieldId);
          SetFocus(comment);
          Ui().PumpUntilIdle();
          Ui().Press(VK_END);
          Ui().Type("x");
          Ui().Press(VK_BACK);
          Ui().Click(GetDlgItem(edit, KeyListPage::kModifyId));
        });
    EXPECT_FALSE(host.State().m_modified) << "nothing to save";
    auto& group = dynamic_cast<Group&>(Settings(host).access.winGroups.EntryAt(0));
    const Utf8Text kept = group.keys.DescribeKey(0).comment;
    EXPECT_EQ(kept.Str(), c.comment);
  }
}

}  // namespace

}  // namespace key_comment_e2e_test
