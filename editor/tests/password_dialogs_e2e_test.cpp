// The password dialogs of the settings (a proxy profile's, a share's, a virtual
// account's) when a key setting is unusable, as a user meets it through the windows:
// OK shows why in an error box over the dialog, which stays open; the stored password
// and the file stay as they were. Once the setting is mended the same steps store the
// new password, and the saved file loads and holds it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "VoRarEzu/crypto/nocrt_random.h"
#include "VoRarEzu/registry_names.h"
#include "access_list_helpers.h"
#include "config/access/account.h"
#include "config/access/group.h"
#include "config/sections/settings_root.h"
#include "editor/password_page.h"
#include "evaluators/password_evaluator.h"
#include "list_page_fixture.h"
#include "saved_settings_fixture.h"
#include "testing/hex.h"
#include "testing/judges.h"
#include "testing/temp_dir.h"
#include "winplat/transcript.h"
#include "winwrap/registry.h"

namespace password_dialogs_e2e_test {

namespace {

using access_lists::MemberControl;
using saved_settings::EditEntry;
using saved_settings::SettingsOf;
using winplat::Ui;
using List = SortedListEvaluatorBase;

const char kUnrecognized[] = "Program terminated by unrecognized exception.";

std::string StoredHex(PasswordEvaluator& password) {
  return qtest::Hex(password.CiphertextData(), password.CiphertextSize());
}

// Types into a field of the password dialog.
void TypeInto(HWND dialog, int field, const std::string& text) {
  SetFocus(GetDlgItem(dialog, field));
  Ui().Type(text);
}

// What one run of the password dialog showed.
struct DialogRun {
  std::vector<std::string> boxes;  // the message boxes OK raised
  bool openAfterOk = false;
};

// Clicks the password link; in the dialog types `password` twice and presses OK, then
// Cancel when the dialog still runs.
DialogRun RunPasswordDialog(HWND link, const std::string& password) {
  DialogRun run;
  Ui().OnIdle([&](winplat::ModalContext& m) {
    if (m.window == nullptr) return;
    if (m.idleCalls == 2) {
      // Still running after OK.
      run.openAfterOk = true;
      Ui().Click(GetDlgItem(m.window, PasswordPage::kCancelId));
    }
    if (m.idleCalls != 1) {
      if (IsWindow(m.window)) EndDialog(m.window, -2);
      return;
    }
    TypeInto(m.window, PasswordPage::kPasswordEditId, password);
    TypeInto(m.window, PasswordPage::kConfirmationEditId, password);
    winplat::Transcript().Clear();
    Ui().Click(GetDlgItem(m.window, PasswordPage::kOkId));
    run.boxes = winplat::Transcript().Texts("MessageBox");
  });
  // On its text, which may end before the control's middle.
  Ui().Click(link, 4, 4);
  Ui().OnIdle(nullptr);
  for (const std::string& box : winplat::Transcript().Texts("MessageBox"))
    EXPECT_EQ(box.find(kUnrecognized), std::string::npos) << box;
  return run;
}

class PasswordDialogs : public saved_settings::SavedSettingsTest {
 protected:
  void SetUp() override {
    CodecLog log;
    ASSERT_TRUE(NoCrtRandom::Init(log));
  }
  void TearDown() override { NoCrtRandom::Release(); }
};

void WriteKeySetting(const char* name, const datavect<unsigned char>& bytes) {
  RUDuv::RegValueWriter writer(kPasswordKeysPath, name, bytes, REG_BINARY);
  ASSERT_TRUE(writer.Succeeded());
}

std::string KeyHex(PasswordKeyId id) { return qtest::Hex(DefaultPasswordKey(id), kPasswordKeyLength); }

TEST_F(PasswordDialogs, APasswordThatCannotBeSealedIsShownAndMended) {
  // The share starts without a password: a stored one that its key cannot open would
  // make the file refused at loading.
  const std::string share = "access.winGroups.1.shares.New.";
  const std::string account = "access.virtAccounts.New.";
  const struct {
    const char* what;
    const char* keySetting;  // made 3 bytes long
    const char* title;       // of the dialog and its error box
    std::string error;
    // The entry dialogs opened down to the password's page: that page's element.
    std::function<Evaluator&(SettingsHost&)> open;
    const char16_t* member;
    // Every open entry dialog's OK, innermost first.
    std::function<void(SettingsHost&)> close;
    const char* query;  // of the stored form
    std::function<std::string(const std::string&)> judge;
  } cases[] = {
      {"proxy profile", "ProxyCipherKey", "Proxy password",
       "ReversiblePasswordEvaluator: [Error] Password key setting 'ProxyCipherKey' is not 16 bytes long",
       [](SettingsHost& host) -> Evaluator& { return EditEntry(host.Root(), SettingsOf(host).proxyProfiles, 0); },
       u"proxyPassword",
       [](SettingsHost& host) { Ui().Click(SettingsOf(host).proxyProfiles.EntryRoot().Window().m_okButton); },
       "proxyProfiles.1.proxyPassword.Crypt",
       [](const std::string& crypt) {
         return qtest::PythonLine("envelope.py", "open " + KeyHex(PasswordKeyId::kProxyMac) + " " +
                                                     KeyHex(PasswordKeyId::kProxyCipher) + " " + crypt);
       }},
      {"a Windows group's share", "ShareCipherKey", "Password",
       "ReversiblePasswordEvaluator: [Error] Password key setting 'ShareCipherKey' is not 16 bytes long",
       [](SettingsHost& host) -> Evaluator& {
         List& groups = SettingsOf(host).access.winGroups;
         auto& group = dynamic_cast<Group&>(EditEntry(host.Root(), groups, 0));
         return EditEntry(groups.EntryRoot(), group.shares, 0);
       },
       u"password",
       [](SettingsHost& host) {
         auto& groups = SettingsOf(host).access.winGroups;
         Ui().Click(groups.GetAt(0).shares.EntryRoot().Window().m_okButton);
         Ui().Click(groups.EntryRoot().Window().m_okButton);
       },
       "access.winGroups.1.shares.1.password.Crypt",
       [](const std::string& crypt) {
         return qtest::PythonLine("envelope.py", "open " + KeyHex(PasswordKeyId::kShareMac) + " " +
                                                     KeyHex(PasswordKeyId::kShareCipher) + " " + crypt);
       }},
      {"virtual account", "VirtAccountMacKey", "Virtual account password",
       "IrreversiblePasswordEvaluator: [Error] Password key setting 'VirtAccountMacKey' is not 16 bytes long",
       [](SettingsHost& host) -> Evaluator& { return EditEntry(host.Root(), SettingsOf(host).access.virtAccounts, 0); },
       u"virtPassword",
       [](SettingsHost& host) { Ui().Click(SettingsOf(host).access.virtAccounts.EntryRoot().Window().m_okButton); },
       "access.virtAccounts.1.virtPassword.Crypt",
       [](const std::string& crypt) {
         const std::string answer =
             qtest::PythonLine("envelope.py", "record " + KeyHex(PasswordKeyId::kVirtAccountMac) + " " + crypt + " " +
                                                  qtest::Hex(reinterpret_cast<const unsigned char*>("new"), 3));
         return answer == "match" ? qtest::Hex(reinterpret_cast<const unsigned char*>("new"), 3) : answer;
       }},
  };
  const std::string newHex = qtest::Hex(reinterpret_cast<const unsigned char*>("new"), 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Shell("proxyProfiles.1.proxyPassword.Set \"old\"\n" + share + "localDrive \"X:\"\n" + share +
                    "remoteDir \"\\\\\\\\srv\\\\share\"\n" + share +
                    "specifyCredentials 1\naccess.winGroups.1.shares.NewCommit\n"
                    "access.virtGroups.New.group \"vg\"\naccess.virtGroups.NewCommit\n" +
                    account + "virtAccount \"va\"\n" + account + "group \"vg\"\n" + account +
                    "virtPassword.Set \"old\"\naccess.virtAccounts.NewCommit\nsave C:\\settings.bin\n"),
              "");
    const std::string original = File();
    WriteKeySetting(c.keySetting, datavect<unsigned char>(3));
    {
      SettingsHost host("C:\\settings.bin");
      ASSERT_TRUE(host.Loaded());
      ASSERT_NE(host.Open(), nullptr);
      Ui().PumpUntilIdle();
      Evaluator& element = c.open(host);
      HWND link = MemberControl(element, c.member);
      ASSERT_NE(link, nullptr);
      auto* password = dynamic_cast<PasswordEvaluator*>(MemberMapPage::Of(element)->Links().at(link));
      ASSERT_NE(password, nullptr);
      const std::string before = StoredHex(*password);

      const DialogRun refused = RunPasswordDialog(link, "new");
      EXPECT_EQ(refused.boxes, std::vector<std::string>{std::string(c.title) + " | " + c.error + " | 0x00000010"});
      EXPECT_TRUE(refused.openAfterOk);
      EXPECT_EQ(StoredHex(*password), before);
      EXPECT_EQ(File(), original);

      // The user mends the setting and tries again.
      HKEY keys = nullptr;
      ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kMakerKey) + "\\PasswordKeys").c_str(), 0, KEY_SET_VALUE,
                              &keys),
                ERROR_SUCCESS);
      EXPECT_EQ(RegDeleteValueA(keys, c.keySetting), ERROR_SUCCESS);
      RegCloseKey(keys);
      const DialogRun stored = RunPasswordDialog(link, "new");
      EXPECT_TRUE(stored.boxes.empty()) << ::testing::PrintToString(stored.boxes);
      EXPECT_FALSE(stored.openAfterOk);
      EXPECT_NE(StoredHex(*password), before);

      c.close(host);
      Ui().Click(host.State().m_okButton);
      ASSERT_EQ(host.Commands().size(), 1u);
      EXPECT_TRUE(host.Saved());
    }
    const std::string crypt = Shell(std::string("load C:\\settings.bin\nq ") + c.query + "\n");
    ASSERT_GT(crypt.size(), 2u);
    EXPECT_EQ(c.judge(crypt.substr(0, crypt.find_first_of("\r\n"))), newHex);
  }
}

}  // namespace

}  // namespace password_dialogs_e2e_test
