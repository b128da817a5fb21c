/*
 * Holds exception messages in narrow and UTF-16 form. TException stores one form as primary and
 * converts to the other on first request, caching it in mutable members. SystemError builds
 * "<call> failed: <error text>" in either form from a Windows error code. CUnicodeException
 * converts its narrow copy once at construction. The text classes also gain constructors that take
 * an exception's message.
 */
#include "VoRarEzu/exceptions.h"

#include "VoRarEzu/text/text_convert.h"
#include "VoRarEzu/win_error_message.h"
#include "win/kernel.h"

TException::TException(const CodePageText& message) : m_widePrimary(0), m_wide(), m_narrow(message) {}

// The narrow form starts empty but already carries the ANSI code page current at construction,
// which the later conversion uses.
TException::TException(const Utf16Text& message) : m_widePrimary(1), m_wide(message), m_narrow(GetACP()) {}

const char* TException::what() const noexcept {
  try {
    return NarrowText().Chars();
  } catch (...) {
    return "";
  }
}

const CodePageText& TException::NarrowText() const {
  // Converts only while the narrow form is empty and the wide one is not; an empty message stays
  // empty without a conversion.
  if (m_widePrimary && m_narrow.Length() == 0 && m_wide.Length() != 0) {
    // Only the bytes change: the message keeps its code page and lead bytes.
    Utf16ToCodePage(m_wide, m_narrow);
  }
  return m_narrow;
}

const Utf16Text& TException::WideText() const {
  if (!m_widePrimary && m_wide.Length() == 0 && m_narrow.Length() != 0) CodePageToUtf16(m_narrow, m_wide);
  return m_wide;
}

CodePageText TException::GetMessageText() const { return NarrowText(); }

namespace {

CodePageText NarrowCallMessage(const CodePageText& callName, DWORD code) {
  std::string message(callName.Data(), callName.Length());
  message += " failed: ";
  const CodePageText error = FormatWindowsError(code);
  message.append(error.Data(), error.Length());
  // Wraps the assembled bytes as text in the current ANSI code page.
  return CodePageText(message, 0, kTextAll, GetACP());
}

Utf16Text WideCallMessage(const Utf16Text& callName, DWORD code) {
  Utf16Text message(callName);
  // Nine UTF-16 units: " failed: ".
  message.AppendChars(u" failed: ", 9);
  const Utf16Text error = FormatWindowsErrorW(code);
  message.AppendChars(error.Data(), error.Length());
  return message;
}

}  // namespace

SystemError::SystemError(const CodePageText& callName, DWORD code)
    : TException(NarrowCallMessage(callName, code)), m_code(code) {}

SystemError::SystemError(const Utf16Text& callName, DWORD code)
    : TException(WideCallMessage(callName, code)), m_code(code) {}

SystemError::SystemError(DWORD code) : TException(FormatWindowsErrorW(code)), m_code(code) {}

CUnicodeException::CUnicodeException(const WString& message) : m_message(message) {
  // The string copy keeps the converted bytes, so what() returns storage owned by the exception.
  CodePageText narrow(GetACP());
  WideToCodePage(m_message, narrow);
  m_narrow.assign(narrow.Data(), narrow.Length());
}

// The text classes' constructors from an exception's message.
CodePageText::CodePageText(const TException& exception) : CodePageText(exception.NarrowText()) {}

Utf16Text::Utf16Text(const TException& exception) : Utf16Text(exception.WideText()) {}
