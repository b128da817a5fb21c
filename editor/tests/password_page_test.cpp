// The password dialog of a proxy password member in a settings window: its template,
// what it shows, its buttons, what OK, Cancel and Clear do to the stored password and
// to the window, the stored form opened by the envelope oracle; the member's columns.
#include "editor/password_page.h"

#include <cryptopp/cryptlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VoRarEzu/crypto/nocrt_random.h"
#include "demo_window.h"
#include "editor/settings_editor.h"
#include "evaluators/expression_result.h"
#include "evaluators/password_evaluator.h"
#include "member_pages.h"
#include "settings_host.h"
#include "testing/child_case.h"
#include "testing/hex.h"
#include "testing/judges.h"
#include "ui/dialog_template.h"
#include "ui/password_edit.h"
#include "winplat/faults.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"
#include "winplat/ui.h"
#include "winwrap/registry.h"

namespace password_page_test {

namespace {

using winplat::Ui;

CodePageText Ansi(const char* text) { return CodePageText(text, std::strlen(text), GetACP()); }

// ASCII texts of the window.
std::string Narrow(const WString& text) {
  std::string out;
  for (char16_t unit : text) out += unit < 128 ? static_cast<char>(unit) : '?';
  return out;
}

std::string HexOf(const datavect<BYTE>& bytes) { return qtest::Hex(bytes.data(), bytes.Size()); }

// Every text the dialog and its children show.
std::vector<std::string> WindowTexts(HWND dialog) {
  std::vector<std::string> texts{Ui().Text(dialog)};
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    texts.push_back(Ui().Text(child));
  return texts;
}

// Types into a field of the dialog; '\b' is the Backspace key.
void TypeInto(HWND dialog, int field, const std::string& text) {
  if (text.empty()) return;
  SetFocus(GetDlgItem(dialog, field));
  for (char c : text) {
    if (c == '\b')
      Ui().Press(VK_BACK);
    else
      Ui().Type(std::string(1, c));
  }
}

struct FontCase {
  const char* profile;
  const char* font;
};
const FontCase kFontCases[] = {{"xp-admin", "8,MS Shell Dlg 2"}, {"nt4-sp5-admin", "8,MS Shell Dlg"}};

// In a child: the Windows version is read once per process.
CHILD_TEST(PasswordTemplate, One) {
  for (const FontCase& c : kFontCases) {
    if (qtest::ChildRole() != c.profile) continue;
    winplat::testing::FreshMachine machine(c.profile);
    InstallSettingsEditor();
    ProxyPasswordEvaluator password;
    password.CreateEditor(nullptr, Ansi("Proxy password"), Ansi("proxy.password"), false, nullptr, nullptr);
    DialogTemplate layout;
    password.GetDialogTemplate(layout);
    EXPECT_EQ(qtest::PythonLine("dlgtemplate_fields.py", HexOf(layout.Build())),
              std::string("80c800c0|00000080|8|0,0,195,110|-|-|Proxy password|") + c.font +
                  ";50000002,00000000,5,39,63,14,0,#130,Password:,-"
                  ";50000002,00000000,5,59,63,14,0,#130,Confirm Password:,-"
                  ";50000000,00000000,5,5,185,18,0,#130,If an empty password is supplied, any password currently "
                  "set will be discarded.,-"
                  ";50810000,00000000,75,35,110,14,111,#129,-,-"
                  ";50810000,00000000,75,55,110,14,112,#129,-,-"
                  ";58010001,00000000,10,89,55,14,113,#128,OK,-"
                  ";50010000,00000000,70,89,55,14,114,#128,Cancel,-"
                  ";50010000,00000000,130,89,55,14,115,#128,Clear,-");
  }
}

TEST(PasswordTemplate, ItemsInOrderWithTheSystemsShellFont) {
  for (const FontCase& c : kFontCases) EXPECT_EQ(qtest::RunChild("PasswordTemplate.One", c.profile), 0) << c.profile;
}

// A section with a proxy password as the top of a settings window on a fresh machine.
class PasswordDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    CodecLog log;
    ASSERT_TRUE(NoCrtRandom::Init(log));
    m_host = std::make_unique<SettingsHost>(m_root);
    ASSERT_NE(m_host->Open(), nullptr);
    Ui().PumpUntilIdle();
    Password().SetEditorContext(&m_root, &m_root, Ansi("password"));
    Password().CreateEditor(nullptr, Ansi("Proxy password"), Ansi("proxy.password"), false, nullptr, &m_section);
  }
  void TearDown() override {
    Ui().OnIdle(nullptr);
    m_host.reset();
    NoCrtRandom::Release();
  }

  ProxyPasswordEvaluator& Password() { return m_section.password; }
  std::string Stored() {
    return std::string(reinterpret_cast<const char*>(Password().CiphertextData()), Password().CiphertextSize());
  }
  void Store(const std::string& plain) {
    Password().SetPlaintext(reinterpret_cast<const uint8_t*>(plain.data()), static_cast<uint32_t>(plain.size()));
  }
  bool Modified() const { return m_root.Window().m_modified; }
  bool ApplyEnabled() const { return IsWindowEnabled(m_root.Window().m_okButton) != FALSE; }

  // Opens the dialog; `act` gets it at its first idle time and must end it (else the
  // run is ended with -2).
  void Show(const std::function<void(HWND)>& act) {
    Ui().OnIdle([&](winplat::ModalContext& m) {
      if (m.window == nullptr) return;
      if (m.idleCalls == 1)
        act(m.window);
      else
        EndDialog(m.window, -2);
    });
    Password().ShowEditor();
    Ui().OnIdle(nullptr);
  }

  winplat::testing::FreshMachine m_machine;
  WithPassword m_section;
  RootEvaluator m_root{m_section};
  std::unique_ptr<SettingsHost> m_host;
};

TEST_F(PasswordDialog, AStoredPasswordOpensAsTwoEmptyFieldsAndIsNeverShown) {
  Store("old");
  const std::string before = Stored();
  std::vector<std::string> opened, typed;
  std::vector<int> ids;
  HWND owner = nullptr;
  bool focused = false, bothEmpty = false, centred = false, okEnabled = true;
  Show([&](HWND dialog) {
    opened = WindowTexts(dialog);
    okEnabled = Ui().Enabled(GetDlgItem(dialog, PasswordPage::kOkId));
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
      ids.push_back(GetDlgCtrlID(child));
    owner = GetWindow(dialog, GW_OWNER);
    focused = Ui().Focus() == GetDlgItem(dialog, PasswordPage::kPasswordEditId);
    bothEmpty = SecurePasswordEdit_IsEmpty(GetDlgItem(dialog, PasswordPage::kPasswordEditId)) == 1 &&
                SecurePasswordEdit_IsEmpty(GetDlgItem(dialog, PasswordPage::kConfirmationEditId)) == 1;
    RECT work{}, box = Ui().Rect(dialog);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    centred = std::abs((box.left + box.right) - (work.left + work.right)) <= 1 &&
              std::abs((box.top + box.bottom) - (work.top + work.bottom)) <= 1;
    TypeInto(dialog, PasswordPage::kPasswordEditId, "secret");
    TypeInto(dialog, PasswordPage::kConfirmationEditId, "secret");
    typed = WindowTexts(dialog);
    Ui().Click(GetDlgItem(dialog, PasswordPage::kCancelId));
  });
  EXPECT_EQ(opened,
            (std::vector<std::string>{"Proxy password", "Password:", "Confirm Password:",
                                      "If an empty password is supplied, any password currently set will be discarded.",
                                      "", "", "OK", "Cancel", "Clear"}));
  EXPECT_EQ(ids, (std::vector<int>{0, 0, 0, 111, 112, 113, 114, 115}));
  EXPECT_EQ(owner, m_root.Window().m_window);
  EXPECT_TRUE(focused);
  EXPECT_TRUE(bothEmpty);
  // Enter at once must not discard the stored password.
  EXPECT_FALSE(okEnabled);
  EXPECT_TRUE(centred);
  ASSERT_EQ(typed.size(), 9u);
  EXPECT_EQ(typed[4], "******");
  EXPECT_EQ(typed[5], "******");
  for (const std::string& text : typed) EXPECT_EQ(text.find("secret"), std::string::npos) << text;
  EXPECT_EQ(Stored(), before);
  EXPECT_FALSE(Modified());
}

TEST_F(PasswordDialog, OkIsEnabledOnlyForEqualTexts) {
  const struct {
    const char* password;
    const char* confirmation;
    bool ok;
    bool clear;
  } cases[] = {
      {"", "", false, true},      {"abc", "", false, true},   {"abc", "abd", false, true},
      {"abc", "ab", false, true}, {"abc", "abc", true, true}, {"abx\bc", "abc", true, true},
      {"a\b", "", true, false},   {"", "x", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.password) + " / " + c.confirmation);
    bool ok = false, clear = false, focusOnOk = false;
    Show([&](HWND dialog) {
      TypeInto(dialog, PasswordPage::kPasswordEditId, c.password);
      TypeInto(dialog, PasswordPage::kConfirmationEditId, c.confirmation);
      ok = Ui().Enabled(GetDlgItem(dialog, PasswordPage::kOkId));
      clear = Ui().Enabled(GetDlgItem(dialog, PasswordPage::kClearId));
      focusOnOk = Ui().Focus() == GetDlgItem(dialog, PasswordPage::kOkId);
      Ui().Click(GetDlgItem(dialog, PasswordPage::kCancelId));
    });
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(clear, c.clear);
    // Two fields emptied by typing leave the focus on OK.
    if (std::strchr(c.password, '\b') != nullptr && !c.clear) {
      EXPECT_TRUE(focusOnOk);
    }
  }
}

TEST_F(PasswordDialog, OkCancelAndClearOnTheStoredPassword) {
  enum Outcome { kKept, kReplaced, kDiscarded };
  const struct {
    const char* what;
    std::vector<std::string> steps;  // "pw:<text>" and "confirm:<text>" typed, or a button or key
    Outcome outcome;
    bool modified;
  } cases[] = {
      {"new password, OK", {"pw:new", "confirm:new", "ok"}, kReplaced, true},
      {"both empty at opening, OK refused", {"ok", "enter", "cancel"}, kKept, false},
      {"typed and erased, OK", {"pw:x\b", "ok"}, kDiscarded, true},
      {"new password, Cancel", {"pw:new", "confirm:new", "cancel"}, kKept, false},
      {"new password, Escape", {"pw:new", "confirm:new", "escape"}, kKept, false},
      {"different texts, Enter, Cancel", {"pw:new", "confirm:neu", "enter", "cancel"}, kKept, false},
      {"Clear, Cancel", {"pw:a", "clear", "cancel"}, kDiscarded, true},
      {"Clear, new password, OK", {"pw:a", "clear", "pw:new", "confirm:new", "ok"}, kReplaced, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Store("old");
    const std::string before = Stored();
    m_root.SetModified(false);
    ASSERT_FALSE(ApplyEnabled());
    bool clearedFields = true;
    Show([&](HWND dialog) {
      for (const std::string& step : c.steps) {
        if (!IsWindow(dialog)) break;
        if (step.rfind("pw:", 0) == 0) TypeInto(dialog, PasswordPage::kPasswordEditId, step.substr(3));
        if (step.rfind("confirm:", 0) == 0) TypeInto(dialog, PasswordPage::kConfirmationEditId, step.substr(8));
        if (step == "ok") Ui().Click(GetDlgItem(dialog, PasswordPage::kOkId));
        if (step == "cancel") Ui().Click(GetDlgItem(dialog, PasswordPage::kCancelId));
        if (step == "escape") Ui().Press(VK_ESCAPE);
        if (step == "enter") Ui().Press(VK_RETURN);
        if (step == "clear") {
          Ui().Click(GetDlgItem(dialog, PasswordPage::kClearId));
          // Discarded at once; both fields emptied.
          clearedFields = Password().IsDefault() &&
                          Ui().Text(GetDlgItem(dialog, PasswordPage::kPasswordEditId)).empty() &&
                          SecurePasswordEdit_IsEmpty(GetDlgItem(dialog, PasswordPage::kPasswordEditId)) == 1;
        }
      }
    });
    EXPECT_TRUE(clearedFields);
    switch (c.outcome) {
      case kKept:
        EXPECT_EQ(Stored(), before);
        break;
      case kReplaced:
        EXPECT_FALSE(Password().IsDefault());
        EXPECT_NE(Stored(), before);
        break;
      case kDiscarded:
        EXPECT_TRUE(Password().IsDefault());
        break;
    }
    EXPECT_EQ(Modified(), c.modified);
    EXPECT_EQ(ApplyEnabled(), c.modified);
    WString summary;
    EXPECT_TRUE(Password().GetSummary(summary));
    EXPECT_EQ(Narrow(summary), c.outcome == kDiscarded ? "not set" : "set");
  }
}

TEST_F(PasswordDialog, TheOracleOpensWhatOkStored) {
  ASSERT_EQ(GetACP(), 1252u);
  // Keys of this machine, not the built-in ones.
  for (const char* name : {"ProxyCipherKey", "ProxyMacKey"}) {
    datavect<unsigned char> key(kPasswordKeyLength);
    for (uint32_t i = 0; i < key.Size(); ++i) key.data()[i] = static_cast<unsigned char>(std::strlen(name) * 7 + i);
    RUDuv::RegValueWriter writer(kPasswordKeysPath, name, key, REG_BINARY);
    ASSERT_TRUE(writer.Succeeded());
  }
  Show([&](HWND dialog) {
    // "pässwort" as typed on a code page 1252 keyboard.
    TypeInto(dialog, PasswordPage::kPasswordEditId, "p\xE4sswort");
    TypeInto(dialog, PasswordPage::kConfirmationEditId, "p\xE4sswort");
    Ui().Click(GetDlgItem(dialog, PasswordPage::kOkId));
  });
  ExpressionResult crypt;
  Password().Query(u"Crypt", m_root, WString(), WString(), crypt);
  ASSERT_EQ(crypt.m_type, ExpressionResult::kString);
  std::string keys[2];
  const char* names[2] = {"ProxyMacKey", "ProxyCipherKey"};
  for (int i = 0; i < 2; ++i) {
    datavect<unsigned char> key;
    RUDuv::RegValueReader reader(kPasswordKeysPath, names[i], key, REG_BINARY);
    ASSERT_TRUE(reader.Succeeded());
    keys[i] = qtest::Hex(key.data(), key.Size());
  }
  EXPECT_EQ(qtest::PythonLine("envelope.py", "open " + keys[0] + " " + keys[1] + " " + Narrow(crypt.m_text)),
            "70c3a47373776f7274");
}

TEST_F(PasswordDialog, ColumnsAndTheOtherSlots) {
  const struct {
    const char16_t* path;
    const char16_t* caption;
    bool stored;
    std::vector<WString> paths;
    std::vector<WString> headers;
    const char* cell;
  } cases[] = {
      {u"", u"Proxy password", false, {}, {}, "not set"},
      {u"proxy.password", u"Proxy password", false, {u"proxy.password"}, {u"Proxy password state"}, "not set"},
      {u"a.b", u"", true, {u"a.b"}, {u" state"}, "set"},
  };
  for (const auto& c : cases) {
    Password().SetDefaults(false);
    if (c.stored) Store("pw");
    std::vector<WString> paths{u"first"}, headers{u"First"};
    Password().DescribeColumns(paths, headers, c.path, c.caption);
    std::vector<WString> expectedPaths{u"first"}, expectedHeaders{u"First"};
    expectedPaths.insert(expectedPaths.end(), c.paths.begin(), c.paths.end());
    expectedHeaders.insert(expectedHeaders.end(), c.headers.begin(), c.headers.end());
    EXPECT_EQ(paths, expectedPaths);
    EXPECT_EQ(headers, expectedHeaders);
    WString cell;
    Password().GetColumnText(cell, c.path);
    EXPECT_EQ(Narrow(cell), c.cell);
  }
  RECT rect{1, 2, 3, 4};
  Password().GetControlRect(rect);
  EXPECT_EQ(rect.left, -1);
  EXPECT_EQ(rect.top, -1);
  EXPECT_EQ(rect.right, -1);
  EXPECT_EQ(rect.bottom, -1);
  EXPECT_TRUE(Password().UsesOwnDialog());
  EXPECT_FALSE(Password().HasSubPages());
}

TEST_F(PasswordDialog, FailuresToOpenAreErrorsAndChangeNothing) {
  Store("old");
  const std::string before = Stored();
  DialogTemplate bare;
  bare.SetStyle(WS_POPUP | WS_CAPTION);
  bare.SetWidth(100);
  bare.SetHeight(50);
  const datavect<BYTE> bytes = bare.Build();
  const auto open = [&](LPARAM parameter) {
    DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), nullptr, PasswordPage::DialogProc,
                            parameter);
  };
  try {
    open(0);
    ADD_FAILURE() << "no exception";
  } catch (const CryptoPP::InvalidArgument& e) {
    EXPECT_EQ(e.GetWhat(), "lParam must point to a PasswordEvaluator");
  }
  try {
    open(reinterpret_cast<LPARAM>(&Password()));
    ADD_FAILURE() << "no exception";
  } catch (const CryptoPP::OS_Error& e) {
    EXPECT_EQ(e.GetWhat(), "GetDlgItem call failed");
    EXPECT_EQ(e.GetOperation(), "GetDlgItem");
  }
  winplat::Faults().Add("DialogBoxIndirectParamA", ERROR_NOT_ENOUGH_MEMORY, 1, "Proxy password");
  try {
    Show([](HWND dialog) { EndDialog(dialog, IDOK); });
    ADD_FAILURE() << "no exception";
  } catch (const CryptoPP::OS_Error& e) {
    EXPECT_EQ(e.GetWhat(), "DialogBoxIndirectParam call failed");
    EXPECT_EQ(e.GetOperation(), "DialogBoxIndirectParam");
    EXPECT_EQ(e.GetErrorCode(), ERROR_NOT_ENOUGH_MEMORY);
  }
  // Without its handler a field would show the password as typed.
  winplat::Faults().Add("SetPropA", ERROR_NOT_ENOUGH_MEMORY, 1, "QUARVEL_SUBWND");
  try {
    Show([](HWND dialog) { EndDialog(dialog, IDOK); });
    ADD_FAILURE() << "no exception";
  } catch (const CryptoPP::OS_Error& e) {
    EXPECT_EQ(e.GetWhat(), "SubclassWindow call failed");
    EXPECT_EQ(e.GetErrorCode(), ERROR_NOT_ENOUGH_MEMORY);
  }
  Ui().OnIdle(nullptr);
  EXPECT_EQ(Stored(), before);
  EXPECT_FALSE(Modified());
}

// A password that cannot be stored is refused in an error box over the dialog, which
// stays open with what was typed; Cancel then keeps the stored password.
TEST_F(PasswordDialog, AFailureToStoreIsShownAndKeepsTheDialogAndThePassword) {
  Store("old");
  const std::string before = Stored();
  datavect<unsigned char> shortKey(kPasswordKeyLength - 1);
  RUDuv::RegValueWriter writer(kPasswordKeysPath, "ProxyMacKey", shortKey, REG_BINARY);
  ASSERT_TRUE(writer.Succeeded());
  bool typed = false;
  std::vector<std::string> boxes;
  Show([&](HWND dialog) {
    TypeInto(dialog, PasswordPage::kPasswordEditId, "new");
    TypeInto(dialog, PasswordPage::kConfirmationEditId, "new");
    winplat::Transcript().Clear();
    Ui().Click(GetDlgItem(dialog, PasswordPage::kOkId));
    boxes = winplat::Transcript().Texts("MessageBox");
    typed = SecurePasswordEdit_IsEmpty(GetDlgItem(dialog, PasswordPage::kPasswordEditId)) == 0;
    Ui().Click(GetDlgItem(dialog, PasswordPage::kCancelId));
  });
  EXPECT_EQ(boxes, std::vector<std::string>{"Proxy password | ReversiblePasswordEvaluator: [Error] Password key "
                                            "setting 'ProxyMacKey' is not 16 bytes long | 0x00000010"});
  EXPECT_TRUE(typed);
  EXPECT_TRUE(IsWindowEnabled(m_root.Window().m_window));
  EXPECT_EQ(Stored(), before);
  EXPECT_FALSE(Modified());
}

// The member page gives the password its caption and path; the dialog is titled by it.
TEST(PasswordMember, TheDialogOfAPageMember) {
  CodecLog log;
  ASSERT_TRUE(NoCrtRandom::Init(log));
  {
    DemoWindow demo;
    ASSERT_NE(demo.window, nullptr);
    ProxyPasswordEvaluator& password = demo.section.password;
    const PasswordPage* page = PasswordPage::Of(password);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PathText().Str(), "password");
    std::string title;
    Ui().OnIdle([&](winplat::ModalContext& m) {
      if (m.window == nullptr) return;
      if (m.idleCalls != 1) {
        EndDialog(m.window, -2);
        return;
      }
      title = Ui().Text(m.window);
      TypeInto(m.window, PasswordPage::kPasswordEditId, "x");
      TypeInto(m.window, PasswordPage::kConfirmationEditId, "x");
      Ui().Click(GetDlgItem(m.window, PasswordPage::kOkId));
    });
    password.ShowEditor();
    Ui().OnIdle(nullptr);
    EXPECT_EQ(title, page->DisplayName().Str());
    EXPECT_EQ(title, "password");
    EXPECT_FALSE(password.IsDefault());
    EXPECT_TRUE(demo.State().m_modified);
  }
  NoCrtRandom::Release();
}

}  // namespace

}  // namespace password_page_test
