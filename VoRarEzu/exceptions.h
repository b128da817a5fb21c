// The exception family of the base library: TException with a narrow and a UTF-16
// message (one primary, the other made on first use), AException, WException,
// SystemError for a failed Windows call, and CUnicodeException.
#pragma once

#include <exception>
#include <string>

#include "VoRarEzu/text/text.h"
#include "win/types.h"

class TException : public std::exception {
 public:
  // Narrow-primary: a copy of the message; the wide form starts empty.
  explicit TException(const CodePageText& message);
  // Wide-primary: a copy of the message; the narrow form starts empty, in the ANSI
  // code page of this moment.
  explicit TException(const Utf16Text& message);
  TException(const TException&) = default;
  TException& operator=(const TException&) = default;
  ~TException() override = default;

  // The narrow message's characters; "" when empty (or when memory runs out).
  const char* what() const noexcept override;
  // The narrow message; made once from the wide one when that is primary.
  const CodePageText& NarrowText() const;
  // The wide message; made once from the narrow one when that is primary.
  const Utf16Text& WideText() const;
  // A copy of NarrowText().
  CodePageText GetMessageText() const;

 private:
  // The forms made on first use change inside const calls.
  mutable int m_widePrimary;
  mutable Utf16Text m_wide;
  mutable CodePageText m_narrow;
};

class AException : public TException {
 public:
  explicit AException(const CodePageText& message) : TException(message) {}
};

class WException : public TException {
 public:
  explicit WException(const Utf16Text& message) : TException(message) {}
};

// A failed Windows call: "<call> failed: Windows error N: <text>", or the error
// text alone when built from a code. The code is kept unchanged.
class SystemError : public TException {
 public:
  // Narrow-primary, in the ANSI code page.
  SystemError(const CodePageText& callName, DWORD code);
  // Wide-primary.
  SystemError(const Utf16Text& callName, DWORD code);
  // Wide-primary: FormatWindowsErrorW(code).
  explicit SystemError(DWORD code);

  DWORD ErrorCode() const { return m_code; }

 private:
  DWORD m_code;
};

// An exception with a UTF-16 message; its narrow form, in the ANSI code page, is
// made at construction.
class CUnicodeException : public std::exception {
 public:
  explicit CUnicodeException(const WString& message);
  const char* what() const noexcept override { return m_narrow.c_str(); }
  const WCHAR* Message() const { return m_message.c_str(); }

 private:
  WString m_message;
  std::string m_narrow;
};

namespace CfgEncDec {

// The settings codec's exception.
class CEncodeDecodeException : public CUnicodeException {
 public:
  explicit CEncodeDecodeException(const WString& message) : CUnicodeException(message) {}
};

}  // namespace CfgEncDec
