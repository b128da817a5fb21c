// A password field over a single-line "Edit": the window only ever holds one '*' per
// UTF-16 unit of the password, which is kept sealed under keys of the field's own.
// The handler computes every edit on the real password; plain copies live for one
// message and are wiped. Its owner reads and writes the password through six private
// messages (wParam 0), each also a function that returns SendMessageA's result:
//   0x590 GetPlainText   lParam Utf16Text*   1; 0 when the sealed password does not open
//   0x591 SetPlainText   lParam Utf16Text*   1 (empty clears); 0 when sealing fails (cleared)
//   0x592 GetCryptBlock  lParam CryptBlock*  1, the caller's block sealed under its keys
//                                            (emptied when no password); 0, block emptied
//   0x593 SetCryptBlock  lParam CryptBlock*  1; 0 when the block does not open (field
//                                            unchanged) or sealing fails (cleared)
//   0x594 Clear          0                   1
//   0x595 IsEmpty        0                   1 when no password is held
// The only feedback to the user is MessageBeep(0xFFFFFFFF): control characters, copying,
// cutting, undo and redo. Nothing is ever put on the clipboard.
#pragma once

#include "VoRarEzu/containers/ref_counted.h"
#include "VoRarEzu/crypto/crypt_block.h"
#include "VoRarEzu/text/text.h"
#include "ui/subclass.h"

inline constexpr UINT kPasswordGetPlainText = 0x590;
inline constexpr UINT kPasswordSetPlainText = 0x591;
inline constexpr UINT kPasswordGetCryptBlock = 0x592;
inline constexpr UINT kPasswordSetCryptBlock = 0x593;
inline constexpr UINT kPasswordClear = 0x594;
inline constexpr UINT kPasswordIsEmpty = 0x595;

class SecurePasswordEditSubclass : public SubclassHandler, public RefCountedBase {
 public:
  // Draws the field's keys (the program has called NoCrtRandom::Init); when that fails
  // every seal fails and the field stays empty.
  SecurePasswordEditSubclass();

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool Open();                                // the sealed password into the plain buffer; an empty block opens empty
  bool SealPlain(HWND window, size_t units);  // seals and shows, or clears the field
  void ClearField(HWND window);
  void Show(HWND window, size_t units);
  LRESULT Type(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Edit(HWND window, char16_t character, bool erase, bool forward, unsigned count);
  void Paste(HWND window);

  SessionCryptBlock m_password;
  char m_placeholder = '*';
  bool m_pasting = false;
};

LRESULT SecurePasswordEdit_GetPlainText(HWND control, Utf16Text* text);
LRESULT SecurePasswordEdit_SetPlainText(HWND control, const Utf16Text* text);
LRESULT SecurePasswordEdit_GetCryptBlock(HWND control, CryptBlock* block);
LRESULT SecurePasswordEdit_SetCryptBlock(HWND control, CryptBlock* block);
LRESULT SecurePasswordEdit_Clear(HWND control);
LRESULT SecurePasswordEdit_IsEmpty(HWND control);

// 0x591 with the caller's text, which is zeroed afterwards when `wipe` is set.
LRESULT SecurePasswordEdit_SetPlainTextW(HWND control, Utf16Text& text, bool wipe);
// The password in the text's code page; 1, or 0 when 0x590 failed (text unchanged).
LRESULT SecurePasswordEdit_GetText(HWND control, CodePageText& text);
// The text converted to UTF-16 in a wiped temporary, sent with 0x591.
LRESULT SecurePasswordEdit_SetText(HWND control, const CodePageText& text);
// As SecurePasswordEdit_SetText, then zeroes the caller's text when `wipe` is set.
LRESULT SecurePasswordEdit_SetTextWiped(HWND control, CodePageText& text, bool wipe);
