// A member page's text fields against the stored values of every kind that holds text:
// what is stored shows whole, and focus, Tab and the check before OK leave the stored
// bytes as they were; bytes a field cannot show are kept and the field says so.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/crypto/nocrt_random.h"
#include "VoRarEzu/text/text_convert.h"
#include "demo_window.h"

namespace field_text_test {

namespace {

using winplat::Ui;

HWND Control(MemberMapEvaluator& section, const char16_t* name) {
  return GetMemberWindow(section.AccessMemberInfo(name), kControlWindow);
}

std::string Bytes(const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); }

void Seal(CryptBlock& block, const std::string& bytes) {
  block.Plain().Assign(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  CodecLog log;
  ASSERT_TRUE(block.SetCryptFromPlain(log));
  block.ClearPlain();
}

struct StoredText {
  const char* what;
  const char16_t* member;
  std::function<void(DemoPages&)> store;
  // The member's stored bytes.
  std::function<std::string(DemoPages&)> bytes;
  // What the field shows; null for a field that shows no text (a password).
  const char16_t* shown;
};

const std::vector<StoredText>& Cases() {
  static const std::vector<StoredText> cases = {
      {"UTF-16", u"title", [](DemoPages& s) { s.title = u"\u041f\u0440\u0438\u0432\u0435\u0442"; },
       [](DemoPages& s) { return WideToUtf8(s.title); }, u"\u041f\u0440\u0438\u0432\u0435\u0442"},
      {"UTF-8", u"name", [](DemoPages& s) { s.name = NoCrtString("\xCE\xA9mega"); },
       [](DemoPages& s) { return Bytes(s.name.c_str(), s.name.size()); }, u"\u03a9mega"},
      {"UTF-8 bytes that are no UTF-8", u"name", [](DemoPages& s) { s.name = NoCrtString("a\xFF\xFE"); },
       [](DemoPages& s) { return Bytes(s.name.c_str(), s.name.size()); }, nullptr},
      {"code page 1252", u"legacy", [](DemoPages& s) { s.legacy = "caf\xE9"; }, [](DemoPages& s) { return s.legacy; },
       u"caf\u00e9"},
      {"a sealed UTF-8 password", u"secret", [](DemoPages& s) { Seal(s.secret, "\xCE\xA9mega"); },
       [](DemoPages& s) { return Bytes(s.secret.Crypt().Data(), s.secret.Crypt().Size()); }, nullptr},
      {"hex bytes", u"blob", [](DemoPages& s) { s.blob = std::string("\x00\xFF", 2); },
       [](DemoPages& s) { return s.blob; }, u"00FF"},
  };
  return cases;
}

TEST(FieldText, StoredTextsSurviveFocusTabAndTheCheck) {
  NoCrtRandomScope random;
  DemoWindow demo;
  ASSERT_NE(demo.window, nullptr);
  DemoPages& s = demo.section;
  for (const StoredText& c : Cases()) {
    SCOPED_TRACE(c.what);
    c.store(s);
    demo.Page().RefreshControls(0);
    const std::string before = c.bytes(s);
    HWND field = Control(s, c.member);
    if (c.shown != nullptr) {
      WString text(static_cast<size_t>(GetWindowTextLengthW(field)) + 1, u'\0');
      text.resize(static_cast<size_t>(GetWindowTextW(field, text.data(), static_cast<int>(text.size()))));
      EXPECT_EQ(text, WString(c.shown));
    }
    SetFocus(field);
    Ui().PumpUntilIdle();
    Ui().Press(VK_TAB);
    EXPECT_NE(GetFocus(), field);
    EXPECT_EQ(c.bytes(s), before);
    EXPECT_TRUE(s.ValidateMembers());
    EXPECT_EQ(c.bytes(s), before);
  }
}

// A field that cannot show its stored bytes says why when it takes the focus; typed
// over, it stores what it shows.
TEST(FieldText, BytesAFieldCannotShowAreNamedAndKept) {
  DemoWindow demo;
  ASSERT_NE(demo.window, nullptr);
  DemoPages& s = demo.section;
  s.name = NoCrtString("a\xFF\xFE");
  demo.Page().RefreshControls(0);
  HWND field = Control(s, u"name");
  SetFocus(field);
  Ui().PumpUntilIdle();
  const SettingsWindowState& w = demo.State();
  ASSERT_NE(w.m_messageBar, nullptr);
  EXPECT_EQ(Ui().Text(w.m_messageBar),
            "The stored text holds bytes that are no text of its code page; they are kept unless you change this "
            "field. (name)");
  Ui().Press(VK_TAB);
  EXPECT_EQ(Bytes(s.name.c_str(), s.name.size()), "a\xFF\xFE");

  SetFocus(field);
  Ui().PumpUntilIdle();
  SendMessageA(field, EM_SETSEL, 0, -1);
  Ui().Type("abc");
  Ui().Press(VK_TAB);
  EXPECT_EQ(Bytes(s.name.c_str(), s.name.size()), "abc");
}

}  // namespace

}  // namespace field_text_test
