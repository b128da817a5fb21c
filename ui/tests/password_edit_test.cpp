// The password field: placeholders only in the window, every edit computed on the
// sealed password, the six messages and their failures, the refused clipboard and
// undo commands, double-byte characters.
#include "ui/password_edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "VoRarEzu/crypto/nocrt_random.h"
#include "win/richedit.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"
#include "winplat/ui.h"

namespace password_edit_test {

namespace {

using winplat::testing::FreshMachine;

// Counts the MessageBeep entries since the transcript was last cleared.
size_t Beeps() { return winplat::Transcript().Texts("MessageBeep").size(); }

// Each test gets a popup parent and a subclassed edit with id 7 that has the focus.
class PasswordEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    CodecLog log;
    // The random source must be up before the field seals anything; without it the field keeps
    // nothing.
    ASSERT_TRUE(NoCrtRandom::Init(log));
    m_parent =
        CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    m_edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 10, 10, 150, 20,
                             m_parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_NE(m_edit, nullptr);
    // From here on, the edit's window text holds only placeholders.
    ASSERT_TRUE(SubclassWindow(m_edit, RefPtr<SubclassHandler>(new SecurePasswordEditSubclass)));
    // The focus lets Ui().Type and Ui().Press reach the field.
    SetFocus(m_edit);
    // Cleared so beeps from setup are not counted.
    winplat::Transcript().Clear();
  }
  void TearDown() override {
    // The parent takes the edit with it, and the random source is released after that, in the
    // reverse of the order SetUp used.
    DestroyWindow(m_parent);
    NoCrtRandom::Release();
  }

  // Reads the sealed password back as plain text, where 1 means success.
  std::u16string Password() {
    Utf16Text text;
    EXPECT_EQ(SecurePasswordEdit_GetPlainText(m_edit, &text), 1);
    return text.Str();
  }
  // Sets the password through the API, not by typing, so no keys or beeps are involved.
  void SetPassword(const std::u16string& password) {
    Utf16Text text(password);
    ASSERT_EQ(SecurePasswordEdit_SetPlainText(m_edit, &text), 1);
  }
  std::string WindowText() {
    // Window text longer than 63 characters would be cut short.
    char text[64] = {};
    GetWindowTextA(m_edit, text, sizeof text);
    return text;
  }
  std::pair<DWORD, DWORD> Selection() {
    DWORD start = 0, end = 0;
    // EM_GETSEL fills the two DWORDs through the pointers.
    SendMessageA(m_edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }

  FreshMachine m_machine;
  HWND m_parent = nullptr;
  HWND m_edit = nullptr;
};

// Only the API returns the typed characters; the window and its length show one * each, and the
// caret ends after the third.
TEST_F(PasswordEdit, TypedCharactersShowAsPlaceholdersOnly) {
  winplat::Ui().Type("s3!");
  EXPECT_EQ(winplat::Ui().Text(m_edit), "***");
  EXPECT_EQ(WindowText(), "***");
  EXPECT_EQ(SendMessageA(m_edit, WM_GETTEXTLENGTH, 0, 0), 3);
  EXPECT_EQ(Password(), u"s3!");
  EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{3, 3}));
  EXPECT_EQ(SecurePasswordEdit_IsEmpty(m_edit), 0);
  EXPECT_EQ(Beeps(), 0u);
}

TEST_F(PasswordEdit, EditsOverSelectionRepeatDeleteAndBackspace) {
  // Each row starts from abcde. A selection takes up the first repeat: backspace x3 over 2..4
  // deletes cd, then b and a, leaving e with the caret at 0. Repeats past either end stop there,
  // so delete x9 at 3 leaves abc.
  const struct {
    const char* name;
    DWORD start, end;
    UINT message;  // WM_CHAR or WM_KEYDOWN (Delete)
    WPARAM key;
    WORD repeat;
    std::u16string after;
    DWORD caret;
  } cases[] = {
      {"two of five selected, one typed", 1, 3, WM_CHAR, 'X', 1, u"aXde", 2},
      {"typed three times at the caret", 1, 1, WM_CHAR, 'z', 3, u"azzzbcde", 4},
      {"typed at the end", 5, 5, WM_CHAR, 'f', 1, u"abcdef", 6},
      {"backspace x3 over two selected", 2, 4, WM_CHAR, 8, 3, u"e", 0},
      {"backspace at the caret", 2, 2, WM_CHAR, 8, 1, u"acde", 1},
      {"backspace beyond the start", 2, 2, WM_CHAR, 8, 5, u"cde", 0},
      {"backspace at the start", 0, 0, WM_CHAR, 8, 1, u"abcde", 0},
      {"delete x2 at the caret", 2, 2, WM_KEYDOWN, VK_DELETE, 2, u"abe", 2},
      {"delete of a selection uses one repeat", 1, 2, WM_KEYDOWN, VK_DELETE, 1, u"acde", 1},
      {"delete x2 with a selection", 1, 2, WM_KEYDOWN, VK_DELETE, 2, u"ade", 1},
      {"delete beyond the end", 3, 3, WM_KEYDOWN, VK_DELETE, 9, u"abc", 3},
      {"delete at the end", 5, 5, WM_KEYDOWN, VK_DELETE, 1, u"abcde", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetPassword(u"abcde");
    SendMessageA(m_edit, EM_SETSEL, c.start, c.end);
    // The repeat count goes in the low word of lParam.
    SendMessageA(m_edit, c.message, c.key, c.repeat);
    EXPECT_EQ(Password(), c.after);
    // One placeholder for each unit of the new password.
    EXPECT_EQ(WindowText(), std::string(c.after.size(), '*'));
    EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{c.caret, c.caret}));
  }
  SetPassword(u"abc");
  SendMessageA(m_edit, EM_SETSEL, 0, 3);
  SendMessageA(m_edit, WM_KEYDOWN, VK_DELETE, 1);
  EXPECT_EQ(SecurePasswordEdit_IsEmpty(m_edit), 1) << "deleting everything empties the field";
  EXPECT_EQ(WindowText(), "");
  // The key-up of Delete returns 0 as well.
  EXPECT_EQ(SendMessageA(m_edit, WM_KEYUP, VK_DELETE, 1), 0);
}

TEST_F(PasswordEdit, ControlCharactersClipboardAndUndoOnlyBeep) {
  // Each row sends its message once to abcde with the given selection, and every message returns
  // 0. Nothing is copied, so Ctrl+C and WM_COPY only beep, while Ctrl+X and WM_CUT delete the
  // selection and still beep. WM_CLEAR deletes a selection silently and beeps only when there is
  // none.
  const struct {
    const char* name;
    UINT message;
    WPARAM wParam;
    DWORD start, end;
    std::u16string after;
    size_t beeps;
  } cases[] = {
      {"a tab", WM_CHAR, '\t', 1, 1, u"abcde", 1},
      {"Ctrl+C", WM_CHAR, 0x03, 1, 3, u"abcde", 1},
      {"WM_COPY", WM_COPY, 0, 1, 3, u"abcde", 1},
      {"Ctrl+X deletes the selection", WM_CHAR, 0x18, 1, 3, u"ade", 1},
      {"WM_CUT deletes the selection", WM_CUT, 0, 1, 3, u"ade", 1},
      {"WM_CUT without a selection", WM_CUT, 0, 2, 2, u"abcde", 1},
      {"WM_CLEAR deletes the selection", WM_CLEAR, 0, 0, 2, u"cde", 0},
      {"WM_CLEAR without a selection", WM_CLEAR, 0, 2, 2, u"abcde", 1},
      {"EM_UNDO", EM_UNDO, 0, 2, 2, u"abcde", 1},
      {"EM_REDO", EM_REDO, 0, 2, 2, u"abcde", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetPassword(u"abcde");
    SendMessageA(m_edit, EM_SETSEL, c.start, c.end);
    winplat::Transcript().Clear();
    EXPECT_EQ(SendMessageA(m_edit, c.message, c.wParam, 1), 0);
    EXPECT_EQ(Password(), c.after);
    EXPECT_EQ(Beeps(), c.beeps);
  }
  // Every beep left in the transcript uses the same value.
  for (const auto& beep : winplat::Transcript().Texts("MessageBeep")) EXPECT_EQ(beep, "0xFFFFFFFF");
  // After a real edit, undo and redo still report nothing to do.
  SendMessageA(m_edit, WM_CHAR, 'x', 1);
  EXPECT_EQ(SendMessageA(m_edit, EM_CANUNDO, 0, 0), 0);
  EXPECT_EQ(SendMessageA(m_edit, EM_CANREDO, 0, 0), 0);
}

// The clipboard text is typed one character at a time over the selection. x replaces bc, the tab,
// CR and LF are refused with a beep each, and y and z follow, giving axyzd with the caret at 4.
TEST_F(PasswordEdit, PasteTypesTheClipboardTextAndBeepsOnControlCharacters) {
  SetPassword(u"abcd");
  SendMessageA(m_edit, EM_SETSEL, 1, 3);
  ASSERT_TRUE(winplat::Ui().SetClipboardText("x\ty\r\nz"));
  winplat::Transcript().Clear();
  winplat::Ui().Press('V', winplat::kControl);
  EXPECT_EQ(Password(), u"axyzd") << "the first character replaces the selection";
  EXPECT_EQ(WindowText(), "*****");
  EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{4, 4}));
  EXPECT_EQ(Beeps(), 3u) << "tab, CR and LF";
  const winplat::ClipboardInfo clipboard = winplat::Ui().Clipboard();
  // The paste closes the clipboard it opened.
  EXPECT_FALSE(clipboard.open);
  EXPECT_EQ(clipboard.text, std::optional<std::string>("x\ty\r\nz")) << "the clipboard keeps its text";

  // Typing control characters after the paste acts on them again.
  winplat::Transcript().Clear();
  // 0x16 is the character Ctrl+V types; it pastes xyz again at the caret, position 4, with three
  // more beeps.
  SendMessageA(m_edit, WM_CHAR, 0x16, 1);
  EXPECT_EQ(Password(), u"axyzxyzd");
  EXPECT_EQ(Beeps(), 3u);
}

TEST_F(PasswordEdit, PasteWithoutTextBeepsOnce) {
  SetPassword(u"ab");
  // The password stays ab in every row. An empty clipboard or one held open by another window
  // beeps once, and an empty text pastes nothing without a beep.
  const struct {
    const char* name;
    std::optional<std::string> text;
    bool heldOpen;
    std::u16string after;
    size_t beeps;
  } cases[] = {
      {"an empty clipboard", std::nullopt, false, u"ab", 1},
      {"held open by another window", std::string("zz"), true, u"ab", 1},
      {"an empty text", std::string(), false, u"ab", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(winplat::Ui().SetClipboardText(c.text));
    if (c.heldOpen) {
      // Held by the parent while the field pastes.
      ASSERT_TRUE(OpenClipboard(m_parent));
    }
    winplat::Transcript().Clear();
    EXPECT_EQ(SendMessageA(m_edit, WM_PASTE, 0, 0), 0);
    if (c.heldOpen) {
      EXPECT_EQ(GetOpenClipboardWindow(), m_parent) << "the other window's hold is left alone";
      // Released here because the paste left the parent's hold in place.
      CloseClipboard();
    }
    EXPECT_EQ(Password(), c.after);
    EXPECT_EQ(WindowText(), "**");
    EXPECT_EQ(Beeps(), c.beeps);
  }
}

// Each ANSI character, sent through WM_CHAR or WM_IME_CHAR, becomes one UTF-16 unit and one
// placeholder.
TEST_F(PasswordEdit, CharactersConvertFromTheAnsiCodePage) {
  SendMessageA(m_edit, WM_CHAR, 0xE9, 1);      // e acute in 1252
  SendMessageA(m_edit, WM_IME_CHAR, 0x80, 1);  // the euro sign
  EXPECT_EQ(Password(), u"\u00E9\u20AC");
  EXPECT_EQ(WindowText(), "**");
}

// The code page is set before any window exists: setting it restarts the machine.
class PasswordEdit932 : public PasswordEdit {
 protected:
  // Runs before the base SetUp so the parent and the edit are made under code page 932.
  void SetUp() override {
    m_machine.SetCodePages(932);
    PasswordEdit::SetUp();
  }
};

// WM_IME_CHAR carries a double-byte character whole, with the lead byte high; it counts as one
// unit and one placeholder, and a repeat of 2 adds two.
TEST_F(PasswordEdit932, ADoubleByteCharacterIsOneUnit) {
  SendMessageA(m_edit, WM_CHAR, 'a', 1);
  SendMessageA(m_edit, WM_IME_CHAR, 0x82A0, 1);  // HIRAGANA LETTER A
  SendMessageA(m_edit, WM_IME_CHAR, 0x8140, 2);  // IDEOGRAPHIC SPACE, twice
  EXPECT_EQ(Password(), u"a\u3042\u3000\u3000");
  EXPECT_EQ(WindowText(), "****");
  EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{4, 4}));
  winplat::Transcript().Clear();
  SendMessageA(m_edit, WM_IME_CHAR, 0x82FF, 1);  // not a character: refused with a beep
  EXPECT_EQ(Password(), u"a\u3042\u3000\u3000");
  EXPECT_EQ(Beeps(), 1u);
}

TEST_F(PasswordEdit932, APastedDoubleByteCharacterIsOneUnit) {
  // As with typing, each lead and trail byte pair becomes one unit, and a and b one each. The lone
  // lead byte at the end is dropped without a beep, leaving four units.
  ASSERT_TRUE(
      winplat::Ui().SetClipboardText("a\x82\xA0"
                                     "b\x81\x40"
                                     "\x82"));  // ends in a lone lead byte
  winplat::Transcript().Clear();
  EXPECT_EQ(SendMessageA(m_edit, WM_PASTE, 0, 0), 0);
  EXPECT_EQ(Password(), u"a\u3042b\u3000");
  EXPECT_EQ(WindowText(), "****");
  EXPECT_EQ(Beeps(), 0u);
}

// A block with keys of its own, as the owner of a field holds one.
TEST_F(PasswordEdit, BlocksMoveThePasswordUnderTheOwnersKeys) {
  SetPassword(u"p\u00E4ss");
  // A block with keys generated here, not the field's own.
  SessionCryptBlock owner;
  CodecLog log;
  ASSERT_TRUE(owner.GenerateKeys(log));
  // The password moves into the owner's block, sealed under its keys, and the owner's plain side
  // stays empty.
  ASSERT_EQ(SecurePasswordEdit_GetCryptBlock(m_edit, &owner), 1);
  EXPECT_TRUE(owner.Plain().Empty()) << "no plain copy is left behind";
  // Unsealed on the owner's side, the block holds the password as UTF-16 units, low byte first: 8
  // bytes for 4 units.
  ASSERT_TRUE(owner.SetPlainFromCrypt(log));
  const uint8_t expected[] = {'p', 0, 0xE4, 0, 's', 0, 's', 0};
  ASSERT_EQ(owner.Plain().Size(), sizeof expected);
  EXPECT_EQ(std::memcmp(owner.Plain().data(), expected, sizeof expected), 0);
  // The plain copy is cleared before the block is used again.
  owner.ClearPlain();

  // Into a new field; a corrupted block changes nothing there.
  SecurePasswordEdit_Clear(m_edit);
  EXPECT_EQ(WindowText(), "");
  ASSERT_EQ(SecurePasswordEdit_SetCryptBlock(m_edit, &owner), 1);
  EXPECT_EQ(Password(), u"p\u00E4ss");
  EXPECT_EQ(WindowText(), "****");
  // One bit of the sealed bytes is flipped; SetCryptBlock then returns 0 and the field keeps its
  // password.
  owner.Crypt()[25] ^= 1;
  EXPECT_EQ(SecurePasswordEdit_SetCryptBlock(m_edit, &owner), 0);
  EXPECT_EQ(Password(), u"p\u00E4ss");
  EXPECT_EQ(WindowText(), "****");

  // Empty blocks and texts.
  SessionCryptBlock empty;
  // An empty block with keys sets the field empty and returns 1.
  ASSERT_TRUE(empty.GenerateKeys(log));
  EXPECT_EQ(SecurePasswordEdit_SetCryptBlock(m_edit, &empty), 1);
  EXPECT_EQ(SecurePasswordEdit_IsEmpty(m_edit), 1);
  // Reading an empty field into a block empties that block.
  EXPECT_EQ(SecurePasswordEdit_GetCryptBlock(m_edit, &owner), 1);
  EXPECT_TRUE(owner.IsEmpty()) << "no password empties the caller's block";
  SetPassword(u"x");
  Utf16Text none;
  // An empty text empties the field and its window.
  EXPECT_EQ(SecurePasswordEdit_SetPlainText(m_edit, &none), 1);
  EXPECT_EQ(SecurePasswordEdit_IsEmpty(m_edit), 1);
  EXPECT_EQ(WindowText(), "");
  EXPECT_EQ(Password(), u"");
}

TEST_F(PasswordEdit, TextConveniencesConvertAndWipe) {
  // Four bytes in code page 1252, the last one é.
  CodePageText text("caf\xE9", kTextAll, 1252);
  // true asks for the caller's copy to be zeroed once it is stored.
  EXPECT_EQ(SecurePasswordEdit_SetTextWiped(m_edit, text, true), 1);
  EXPECT_EQ(text.Str(), std::string(4, '\0')) << "the caller's copy is zeroed";
  EXPECT_EQ(Password(), u"caf\u00E9");
  CodePageText utf8(kCodePageUtf8);
  EXPECT_EQ(SecurePasswordEdit_GetText(m_edit, utf8), 1);
  // Read back in UTF-8, é comes out as the two bytes C3 A9.
  EXPECT_EQ(utf8.Str(), "caf\xC3\xA9");
  Utf16Text wide(u"new");
  // The wide setter wipes the caller's copy too.
  EXPECT_EQ(SecurePasswordEdit_SetPlainTextW(m_edit, wide, true), 1);
  EXPECT_EQ(wide.Str(), std::u16string(3, u'\0'));
  EXPECT_EQ(Password(), u"new");
}

TEST_F(PasswordEdit, WithoutKeysNothingIsKeptAndReadingFails) {
  NoCrtRandom::Release();  // the field below gets no keys
  HWND edit =
      CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 0, 40, 100, 20, m_parent, nullptr, nullptr, nullptr);
  ASSERT_TRUE(SubclassWindow(edit, RefPtr<SubclassHandler>(new SecurePasswordEditSubclass)));
  Utf16Text text(u"secret");
  // Without keys the set fails with 0 and the field stays empty.
  EXPECT_EQ(SecurePasswordEdit_SetPlainText(edit, &text), 0);
  EXPECT_EQ(SecurePasswordEdit_IsEmpty(edit), 1);
  // A typed character cannot be sealed either, so the field and its window stay empty.
  SendMessageA(edit, WM_CHAR, 'a', 1);
  EXPECT_EQ(SecurePasswordEdit_IsEmpty(edit), 1) << "a failed seal clears the field";
  char shown[8] = {};
  GetWindowTextA(edit, shown, sizeof shown);
  EXPECT_STREQ(shown, "");
  CodecLog log;
  // Started again so that TearDown's Release follows an Init, as in the other tests.
  ASSERT_TRUE(NoCrtRandom::Init(log));
}

}  // namespace

}  // namespace password_edit_test
