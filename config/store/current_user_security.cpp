// CurrentUserOnlySecurity.
#include "config/store/current_user_security.h"

#include "VoRarEzu/exceptions.h"
#include "VoRarEzu/win_error_text.h"

namespace {

[[noreturn]] void Throw(const char16_t* call, DWORD code) {
  Utf16Text text(call);
  const Utf16Text reason = GetWindowsErrorTextW(code);
  text.AppendChars(reason.Data(), reason.Length());
  throw WException(text);
}

}  // namespace

CurrentUserOnlySecurity::CurrentUserOnlySecurity() : m_attributes(nullptr, FALSE) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) Throw(u"OpenProcessToken() failed: ", GetLastError());
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  datavect<BYTE> buffer;
  DWORD code = ERROR_SUCCESS;
  if (size == 0)
    code = GetLastError();
  else if (buffer.Resize(size) != 0)
    code = ERROR_NOT_ENOUGH_MEMORY;
  else if (!GetTokenInformation(token, TokenUser, buffer.Begin(), size, &size))
    code = GetLastError();
  if (code != ERROR_SUCCESS || size == 0) {
    CloseHandle(token);
    Throw(u"GetTokenInformation() failed: ", code ? code : ERROR_INVALID_PARAMETER);
  }
  CloseHandle(token);
  m_user.Copy(reinterpret_cast<TOKEN_USER*>(buffer.Begin())->User.Sid);

  ExplicitAccess entry(SET_ACCESS, GENERIC_ALL, NO_INHERITANCE, TrusteeEntry(TRUSTEE_IS_USER, m_user.Ptr()));
  m_acl.SetEntries(1, &entry);
  m_descriptor.Init();
  m_descriptor.SetDacl(TRUE, m_acl.Ptr(), FALSE);
  m_descriptor.SetControl(SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  m_attributes.lpSecurityDescriptor = m_descriptor.Ptr();
}

HANDLE CreateCurrentUserOnlyFile(const char* fileName, const WCHAR* errorPrefix, WString& securityError) {
  HANDLE file = INVALID_HANDLE_VALUE;
  try {
    CurrentUserOnlySecurity security;
    file = CreateFileA(fileName, GENERIC_WRITE, 0, security.Attributes(), CREATE_ALWAYS, FILE_ATTRIBUTE_ARCHIVE,
                       nullptr);
  } catch (const TException& e) {
    securityError = errorPrefix;
    securityError += e.WideText().Str();
  }
  return file;
}
