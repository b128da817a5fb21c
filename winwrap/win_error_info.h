// The error state of the RUDuv Windows wrappers: the call that ran last and the
// Win32 code it produced, able to describe itself in one line; and the exceptions
// built from such a state.
#pragma once

#include "VoRarEzu/exceptions.h"
#include "VoRarEzu/text/text.h"
#include "win/kernel.h"
#include "win/types.h"

namespace RUDuv {

class WinErrorInfo {
 public:
  explicit WinErrorInfo(DWORD code = 0) : m_code(code) {}
  WinErrorInfo(const WinErrorInfo&) = default;
  virtual ~WinErrorInfo() = default;

  virtual bool Succeeded() const = 0;
  virtual bool Failed() const { return !Succeeded(); }
  virtual Utf16Text CallName() const { return m_callName; }
  virtual DWORD GetCode() const { return m_code; }
  // Text explaining the code; empty here.
  virtual Utf16Text ErrorText() const { return Utf16Text(); }
  // DescribeSuccess() when Succeeded(), else Describe().
  virtual Utf16Text Description() const;
  // Takes over the call name and the code.
  virtual WinErrorInfo& operator=(const WinErrorInfo& other);
  // The name of the code's source; empty here.
  virtual Utf16Text SourceName() const { return Utf16Text(); }
  // "<call> succeeded."
  virtual Utf16Text DescribeSuccess() const;
  // "<call> failed: <source> error: N: <text>", "error code: " without a source,
  // "." in place of ": <text>" without a text.
  virtual Utf16Text Describe() const;

  Utf16Text Text() const { return Description(); }
  WinErrorInfo& Assign(const WinErrorInfo& other) { return *this = other; }
  // What a wrapper records after a call.
  void SetState(const Utf16Text& callName, DWORD code) {
    m_callName = callName;
    m_code = code;
  }

 protected:
  // The code in decimal as Describe() writes it; unsigned here.
  virtual Utf16Text CodeText() const;

  Utf16Text m_callName;
  DWORD m_code;
};

// The state of a Windows call: success is code 0, the source is "Windows" and the
// text is the Windows error text of the code.
class Win32ErrorInfo : public WinErrorInfo {
 public:
  explicit Win32ErrorInfo(DWORD code = 0) : WinErrorInfo(code) {}
  Win32ErrorInfo(const Win32ErrorInfo&) = default;
  using WinErrorInfo::operator=;

  bool Succeeded() const override { return m_code == 0; }
  Utf16Text ErrorText() const override;
  Utf16Text SourceName() const override { return Utf16Text(u"Windows"); }
};

// An exception whose wide-primary message is the state's Description().
class BaseException : public TException {
 public:
  explicit BaseException(const WinErrorInfo& state) : TException(state.Description()) {}
  explicit BaseException(const Utf16Text& message) : TException(message) {}
};

// BaseException with the state's call name, code and error text.
template <class Code>
class BaseExceptionEx : public BaseException {
 public:
  explicit BaseExceptionEx(const WinErrorInfo& state)
      : BaseException(state),
        m_callName(state.CallName()),
        m_code(static_cast<Code>(state.GetCode())),
        m_errorText(state.ErrorText()) {}

  const Utf16Text& CallName() const { return m_callName; }
  Code GetCode() const { return m_code; }
  const Utf16Text& ErrorText() const { return m_errorText; }
  // The error text in the ANSI code page, for messages of narrow text.
  CodePageText GetErrorTextA() const { return CodePageText(m_errorText, GetACP()); }

 private:
  Utf16Text m_callName;
  Code m_code;
  Utf16Text m_errorText;
};

// What every failed call of File throws.
class FileException : public BaseExceptionEx<unsigned long> {
 public:
  explicit FileException(const WinErrorInfo& state) : BaseExceptionEx<unsigned long>(state) {}
};

// What the throwing registry wrappers throw.
class RegException : public BaseExceptionEx<DWORD> {
 public:
  explicit RegException(const WinErrorInfo& state) : BaseExceptionEx<DWORD>(state) {}
};

// What the COM holders throw; the code is the failed call's HRESULT.
class ComException : public BaseExceptionEx<HRESULT> {
 public:
  explicit ComException(const WinErrorInfo& state) : BaseExceptionEx<HRESULT>(state) {}
};

}  // namespace RUDuv
