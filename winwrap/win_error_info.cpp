// WinErrorInfo descriptions and the Windows error text.
#include "winwrap/win_error_info.h"

#include "VoRarEzu/text/number_text.h"
#include "VoRarEzu/text/text_convert.h"
#include "VoRarEzu/win_error_message.h"
#include "win/kernel.h"

namespace RUDuv {

namespace {

void Append(Utf16Text& text, const Utf16Text& more) { text.AppendChars(more.Data(), more.Length()); }
void Append(Utf16Text& text, const char16_t* more) { text.AppendChars(more, std::char_traits<char16_t>::length(more)); }

}  // namespace

// Description() goes through the virtual Succeeded(), so each subclass decides what counts as
// success; for Win32ErrorInfo that is code 0 only.
Utf16Text WinErrorInfo::Description() const { return Succeeded() ? DescribeSuccess() : Describe(); }

// The values are read through the virtual getters rather than the other object's fields, so a
// source that overrides CallName() or GetCode() hands over what it reports.
WinErrorInfo& WinErrorInfo::operator=(const WinErrorInfo& other) {
  m_callName = other.CallName();
  m_code = other.GetCode();
  return *this;
}

Utf16Text WinErrorInfo::CodeText() const { return Utf16Text(UIntToWideString(GetCode())); }

Utf16Text WinErrorInfo::DescribeSuccess() const {
  Utf16Text text = CallName();
  Append(text, u" succeeded.");
  return text;
}

// With Win32ErrorInfo, call "MoveFileExA()" and code 5, this builds "MoveFileExA() failed: Windows
// error: 5: " followed by the Windows text for 5.
Utf16Text WinErrorInfo::Describe() const {
  Utf16Text text = CallName();
  Append(text, u" failed: ");
  Utf16Text source = SourceName();
  if (source.Length() > 0) {
    Append(text, source);
    Append(text, u" error: ");
  } else {
    Append(text, u"error code: ");
  }
  Append(text, CodeText());
  Utf16Text error = ErrorText();
  if (error.Length() > 0) {
    Append(text, u": ");
    Append(text, error);
  } else {
    Append(text, u".");
  }
  return text;
}

Utf16Text Win32ErrorInfo::ErrorText() const {
  // The narrow system text is in the ANSI code page and is converted to UTF-16; an empty return
  // makes Describe() end with "." instead.
  NoCrtString narrow = GetWindowsErrorText(m_code);
  if (narrow.af_) return Utf16Text();
  return MakeUtf16Text(CodePageText(narrow.c_str(), kTextAll, GetACP()));
}

}  // namespace RUDuv
