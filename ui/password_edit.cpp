/*
 * Keeps a single-line edit's real password sealed in a SessionCryptBlock while the window shows
 * only placeholders. Typed characters, Delete, paste, cut and clear all go through Type and Edit:
 * these open the sealed password into the plain buffer, copy it out into a wiped SecretUnits,
 * splice it at the selection the edit reports, then seal it again and redraw the placeholders. The
 * private messages move the password in or out as UTF-16 text or as a caller's CryptBlock. After
 * each of them the plain buffer is cleared.
 */
#include "ui/password_edit.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "VoRarEzu/crypto/wipe.h"
#include "VoRarEzu/text/text_wiper.h"
#include "ui/gdi_holders.h"
#include "win/richedit.h"

namespace {

// Plain buffers are copied byte for byte into char16_t units, which only gives UTF-16LE on a
// little-endian target.
static_assert(std::endian::native == std::endian::little, "the sealed units are UTF-16 little-endian");

// Passed to MessageBeep, the simple beep, for every refusal.
constexpr UINT kBeep = 0xFFFFFFFF;

// UTF-16 units that are wiped when they go.
struct SecretUnits {
  WString units;
  SecretUnits() = default;
  // Without copying, the units exist only where they are wiped.
  SecretUnits(const SecretUnits&) = delete;
  SecretUnits& operator=(const SecretUnits&) = delete;
  ~SecretUnits() { WipeWideString(units); }
};

// The units of a plain buffer (two bytes each, an odd last byte ignored).
void UnitsOf(const datavect<uint8_t>& plain, WString& out) {
  // An odd byte count loses the last byte: a 7-byte buffer gives 3 units.
  out.assign(plain.Size() / 2, u'\0');
  if (!out.empty()) std::memcpy(out.data(), plain.data(), out.size() * sizeof(char16_t));
}

// The units into a plain buffer; false when it could not be allocated.
bool PutUnits(datavect<uint8_t>& plain, const char16_t* units, size_t count) {
  plain.Resize(0);
  if (count == 0) return true;
  // count > UINT32_MAX / 2 keeps count * 2 inside uint32_t. A nonzero Resize result is taken as
  // failure, and the buffer is left empty.
  if (count > UINT32_MAX / 2 || plain.Resize(static_cast<uint32_t>(count * 2))) {
    plain.Resize(0);
    return false;
  }
  std::memcpy(plain.data(), units, count * 2);
  return true;
}

// One character of the ANSI code page (one or two bytes) as a single UTF-16 unit; 0
// when the bytes do not make exactly one.
char16_t AnsiCharacter(const char* bytes, int count) {
  char16_t converted[2] = {0, 0};
  // Up to two units are converted; a surrogate pair, no unit or a failed conversion gives 0, which
  // Type then treats as a control character and beeps.
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes, count, reinterpret_cast<LPWSTR>(converted), 2);
  const char16_t result = n == 1 ? converted[0] : 0;
  SecureZero(converted, sizeof converted);
  return result;
}

}  // namespace

SecurePasswordEditSubclass::SecurePasswordEditSubclass() {
  CodecLog log;
  m_password.GenerateKeys(log);
}

bool SecurePasswordEditSubclass::Open() {
  // An empty sealed block opens as an empty password, so callers can treat "opened" and "empty"
  // alike.
  if (m_password.IsEmpty()) {
    m_password.ClearPlain();
    return true;
  }
  CodecLog log;
  return m_password.SetPlainFromCrypt(log);
}

void SecurePasswordEditSubclass::Show(HWND window, size_t units) {
  SetWindowTextA(window, std::string(units, m_placeholder).c_str());
}

void SecurePasswordEditSubclass::ClearField(HWND window) {
  m_password.ClearPlain();
  m_password.ClearCrypt();
  SetWindowTextA(window, "");
}

// On every path the plain buffer ends up cleared: by ClearField, or after a successful seal.
bool SecurePasswordEditSubclass::SealPlain(HWND window, size_t units) {
  if (units == 0) {
    ClearField(window);
    return true;
  }
  CodecLog log;
  if (!m_password.SetCryptFromPlain(log)) {
    ClearField(window);
    return false;
  }
  m_password.ClearPlain();
  Show(window, units);
  return true;
}

void SecurePasswordEditSubclass::Edit(HWND window, char16_t character, bool erase, bool forward, unsigned count) {
  SecretUnits password, result;
  // A password that does not open is dropped: the field is cleared, and the edit applies to an
  // empty password.
  if (Open()) {
    UnitsOf(m_password.Plain(), password.units);
    m_password.ClearPlain();
  } else {
    ClearField(window);
  }
  DWORD selStart = 0, selEnd = 0;
  // The window holds one placeholder per unit, so the edit's selection indexes the real password
  // directly; it is clamped to the password's length.
  CallPrevious(window, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
  const size_t length = password.units.size();
  const size_t start = std::min<size_t>(selStart, length);
  const size_t end = std::max(start, std::min<size_t>(selEnd, length));
  size_t before = start, after = end;  // keep [0, before) and [after, length)
  size_t inserted = 0;
  if (!erase) {
    inserted = count;
  } else {
    // A selection takes up one repeat of Delete or Backspace. With "abcd", selection [1,3) and one
    // Delete, count becomes 0 and only "bc" goes, leaving "ad" with the caret at 1. Backspace at
    // caret 2 with no selection gives "acd" with the caret at 1.
    if (start != end && count > 0) --count;
    if (forward)
      after = std::min(length, after + count);
    else
      before -= std::min<size_t>(before, count);
  }
  result.units.reserve(before + inserted + (length - after));
  result.units.append(password.units, 0, before);
  // Typing replaces the selection with count copies of the character: 'x' twice over [1,3) of
  // "abcd" gives "axxd" with the caret at 3.
  result.units.append(inserted, character);
  result.units.append(password.units, after, length - after);
  const size_t caret = before + inserted;
  if (result.units.empty()) {
    ClearField(window);
    return;
  }
  if (!PutUnits(m_password.Plain(), result.units.data(), result.units.size())) {
    ClearField(window);
    return;
  }
  // SetWindowTextA in Show resets the selection, so the caret is put back after the splice, and
  // only when sealing succeeded.
  if (SealPlain(window, result.units.size())) CallPrevious(window, EM_SETSEL, caret, static_cast<LPARAM>(caret));
}

LRESULT SecurePasswordEditSubclass::Type(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  bool erase = false, forward = false;
  char16_t character = 0;
  if (message == WM_KEYDOWN) {
    // WM_KEYDOWN reaches Type only for VK_DELETE, which is a forward erase.
    erase = forward = true;
  } else if (message == WM_IME_CHAR && (wParam & 0xFF00) != 0) {
    // In WM_IME_CHAR the lead byte is the high byte of wParam and the trail byte the low one.
    char bytes[2] = {static_cast<char>((wParam >> 8) & 0xFF), static_cast<char>(wParam & 0xFF)};
    character = AnsiCharacter(bytes, 2);
    SecureZero(bytes, sizeof bytes);
  } else {
    char byte = static_cast<char>(wParam & 0xFF);
    character = AnsiCharacter(&byte, 1);
    SecureZero(&byte, 1);
  }
  // Backspace (8) erases backwards.
  if (!erase && character == 8) erase = true;
  if (!erase && character < 0x20) {
    // While Paste is typing, every control character beeps, so pasted text cannot paste, copy or
    // cut again.
    if (m_pasting)
      MessageBeep(kBeep);
    else if (character == 0x16)
      SendMessageA(window, WM_PASTE, 0, 0);
    else if (character == 0x03)
      SendMessageA(window, WM_COPY, 0, 0);
    else if (character == 0x18)
      SendMessageA(window, WM_CUT, 0, 0);
    else
      MessageBeep(kBeep);
    return 0;
  }
  // The low word of lParam is the repeat count, so a held key inserts or erases that many units at
  // once.
  Edit(window, character, erase, forward, LOWORD(lParam));
  character = 0;
  return 0;
}

void SecurePasswordEditSubclass::Paste(HWND window) {
  // The clipboard's text, read in the ANSI code page and wiped when done.
  TextWiper<CodePageText> text(true);
  bool found = false;
  {
    // The clipboard is closed when this scope ends, before any character is typed.
    ClipboardScope clipboard(window);
    if (clipboard.Opened() && IsClipboardFormatAvailable(CF_TEXT)) {
      if (HANDLE data = GetClipboardData(CF_TEXT)) {
        GlobalLockScope locked(static_cast<HGLOBAL>(data));
        if (const char* bytes = static_cast<const char*>(locked.Pointer())) {
          text->AssignChars(bytes, std::strlen(bytes));
          found = true;
        }
      }
    }
  }
  if (!found) {
    MessageBeep(kBeep);
    return;
  }
  // Typed byte by byte: a double-byte character as one WM_IME_CHAR, control
  // characters beep while the flag is up.
  struct Pasting {
    bool& flag;
    explicit Pasting(bool& f) : flag(f) { flag = true; }
    ~Pasting() { flag = false; }
  } pasting(m_pasting);
  const std::string& leads = text->LeadBytes();
  const std::string& bytes = text->Str();
  // Each byte is sent as its own message, so the password is opened, spliced and sealed again once
  // per character.
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (leads.find(bytes[i]) != std::string::npos) {
      // A lead byte with no trail byte is dropped.
      if (i + 1 == bytes.size()) break;  // a lead byte without its trail
      const auto trail = static_cast<unsigned char>(bytes[++i]);
      SendMessageA(window, WM_IME_CHAR, (static_cast<WPARAM>(byte) << 8) | trail, 1);
    } else {
      SendMessageA(window, WM_CHAR, byte, 1);
    }
  }
}

LRESULT SecurePasswordEditSubclass::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      // Only Delete is taken over; other keys go to the edit, which edits only its placeholders
      // through the messages handled here.
      if (wParam != VK_DELETE) break;
      return Type(window, message, wParam, lParam);
    case WM_KEYUP:
      if (wParam != VK_DELETE) break;
      // The key-up of Delete is swallowed, like its key-down.
      return 0;
    case WM_CHAR:
    case WM_IME_CHAR:
      return Type(window, message, wParam, lParam);

    case kPasswordGetPlainText: {
      auto* text = reinterpret_cast<Utf16Text*>(lParam);
      // When the password does not open, the caller's text is left unchanged.
      if (!text || !Open()) return 0;
      SecretUnits units;
      UnitsOf(m_password.Plain(), units.units);
      m_password.ClearPlain();
      text->Assign(units.units);
      return 1;
    }
    case kPasswordSetPlainText: {
      const auto* text = reinterpret_cast<const Utf16Text*>(lParam);
      if (!text) return 0;
      if (!PutUnits(m_password.Plain(), text->Data(), text->Length())) {
        ClearField(window);
        return 0;
      }
      return SealPlain(window, text->Length()) ? 1 : 0;
    }
    case kPasswordGetCryptBlock: {
      auto* block = reinterpret_cast<CryptBlock*>(lParam);
      if (!block) return 0;
      block->ClearPlain();
      block->ClearCrypt();
      // An empty field answers with the emptied block and 1.
      if (m_password.IsEmpty()) return 1;
      if (!Open()) return 0;
      const datavect<uint8_t>& plain = m_password.Plain();
      // Assign returns 0 on success. The copy is sealed under the block's own keys and only its
      // sealed form remains.
      const bool copied = block->Plain().Assign(plain.data(), plain.Size()) == 0;
      m_password.ClearPlain();
      CodecLog log;
      if (!copied || !block->SetCryptFromPlain(log)) {
        block->ClearPlain();
        block->ClearCrypt();
        return 0;
      }
      block->ClearPlain();
      return 1;
    }
    case kPasswordSetCryptBlock: {
      auto* block = reinterpret_cast<CryptBlock*>(lParam);
      if (!block) return 0;
      block->ClearPlain();
      // An empty block opens as nothing: the field then gets zero units and is cleared.
      if (!block->IsEmpty()) {
        CodecLog log;
        if (!block->SetPlainFromCrypt(log)) return 0;
      }
      const datavect<uint8_t>& plain = block->Plain();
      // An odd byte at the end of the block's plain data is dropped.
      const size_t units = plain.Size() / 2;
      const bool copied = PutUnits(m_password.Plain(), reinterpret_cast<const char16_t*>(plain.data()), units);
      block->ClearPlain();
      if (!copied) {
        ClearField(window);
        return 0;
      }
      return SealPlain(window, units) ? 1 : 0;
    }
    case kPasswordClear:
      ClearField(window);
      return 1;
    case kPasswordIsEmpty:
      return m_password.IsEmpty() ? 1 : 0;

    case WM_PASTE:
      Paste(window);
      return 0;
    case WM_CUT:
    case WM_CLEAR: {
      DWORD start = 0, end = 0;
      CallPrevious(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      // A selection is deleted as a Delete keystroke through Type. Cut beeps as well because
      // nothing is copied, and either message beeps when there is no selection.
      if (start != end) SendMessageA(window, WM_KEYDOWN, VK_DELETE, 1);
      if (message == WM_CUT || start == end) MessageBeep(kBeep);
      return 0;
    }
    case WM_COPY:
      MessageBeep(kBeep);
      return 0;
    // Undo and redo are reported as unavailable and refused.
    case EM_CANUNDO:
    case EM_CANREDO:
      return 0;
    case EM_UNDO:
    case EM_REDO:
      MessageBeep(kBeep);
      return 0;
    default:
      break;
  }
  return CallPrevious(window, message, wParam, lParam);
}

LRESULT SecurePasswordEdit_GetPlainText(HWND control, Utf16Text* text) {
  return SendMessageA(control, kPasswordGetPlainText, 0, reinterpret_cast<LPARAM>(text));
}

LRESULT SecurePasswordEdit_SetPlainText(HWND control, const Utf16Text* text) {
  return SendMessageA(control, kPasswordSetPlainText, 0, reinterpret_cast<LPARAM>(text));
}

LRESULT SecurePasswordEdit_GetCryptBlock(HWND control, CryptBlock* block) {
  return SendMessageA(control, kPasswordGetCryptBlock, 0, reinterpret_cast<LPARAM>(block));
}

LRESULT SecurePasswordEdit_SetCryptBlock(HWND control, CryptBlock* block) {
  return SendMessageA(control, kPasswordSetCryptBlock, 0, reinterpret_cast<LPARAM>(block));
}

LRESULT SecurePasswordEdit_Clear(HWND control) { return SendMessageA(control, kPasswordClear, 0, 0); }

LRESULT SecurePasswordEdit_IsEmpty(HWND control) { return SendMessageA(control, kPasswordIsEmpty, 0, 0); }

LRESULT SecurePasswordEdit_SetPlainTextW(HWND control, Utf16Text& text, bool wipe) {
  const LRESULT result = SecurePasswordEdit_SetPlainText(control, &text);
  if (wipe) WipeWideText(text);
  return result;
}

// Both the UTF-16 password and its conversion are wiped when they go out of scope; only the
// caller's text keeps a copy.
LRESULT SecurePasswordEdit_GetText(HWND control, CodePageText& text) {
  Utf16Text password;
  TextWiper<Utf16Text> wipePassword(&password, true);
  if (!SecurePasswordEdit_GetPlainText(control, &password)) return 0;
  CodePageText converted(password, text.GetCodePage());
  TextWiper<CodePageText> wipeConverted(&converted, true);
  text.Assign(converted);
  return 1;
}

LRESULT SecurePasswordEdit_SetText(HWND control, const CodePageText& text) {
  Utf16Text converted(text);
  return SecurePasswordEdit_SetPlainTextW(control, converted, true);
}

LRESULT SecurePasswordEdit_SetTextWiped(HWND control, CodePageText& text, bool wipe) {
  const LRESULT result = SecurePasswordEdit_SetText(control, text);
  if (wipe) WipeNarrowText(text);
  return result;
}
