// Account names and SIDs of the machine's account database.
#include <cctype>
#include <cstring>

#include "win/win.h"
#include "winplat/security.h"

namespace {

// Sets the thread's last error and returns FALSE, so each failure path is a single return.
BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// Encodes UTF-16 as UTF-8. A high surrogate followed by a low one forms a single code point: D83D
// DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes the four-byte branch. U+00E9
// gives 0xC3 0xA9.
std::string ToUtf8(LPCWSTR text) {
  std::string out;
  for (const WCHAR* p = text; *p; ++p) {
    char32_t c = *p;
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Decodes UTF-8 into UTF-16. The lead byte sets the count of continuation bytes: 0xC3 0xA9 gives
// 0x03, then (0x03 << 6) | 0x29 = 0xE9. A sequence cut short at the end keeps the bits read so
// far. Code points from 0x10000 up are split: 0x1F600 - 0x10000 = 0xF600 gives D83D and DE00.
WString FromUtf8(const std::string& text) {
  WString out;
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
    i += static_cast<size_t>(extra) + 1;
    if (c >= 0x10000) {
      out += static_cast<WCHAR>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<WCHAR>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<WCHAR>(c);
    }
  }
  return out;
}

// Copies a text when the room (characters, terminator included) suffices.
bool Fits(const WString& text, DWORD room) { return room > text.size(); }

// Copies the text and its terminator. Callers check Fits first, because nothing here limits the
// write.
void Put(const WString& text, LPWSTR out) { std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR)); }

// A null or empty name means this machine. Otherwise a leading "\\" is dropped and the rest is
// compared with ComputerName byte by byte, ignoring ASCII case, so "\\host" matches "HOST".
bool IsLocal(LPCWSTR systemName) {
  if (systemName == nullptr || *systemName == 0) return true;
  std::string name = ToUtf8(systemName);
  if (name.rfind("\\\\", 0) == 0) name = name.substr(2);
  std::string computer = winplat::ComputerName();
  if (name.size() != computer.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != std::toupper(static_cast<unsigned char>(computer[i])))
      return false;
  return true;
}

}  // namespace

// Checks run in this order: required pointers, local machine, then the account. When either buffer
// is missing or too small, both sizes are set to what is needed, with the domain's size counting
// its terminator. On success the domain size excludes it: "HOST" reports 5 on failure and 4 on
// success. The SID is sized in bytes.
BOOL WINAPI LookupAccountNameW(LPCWSTR systemName, LPCWSTR accountName, PSID sid, LPDWORD sidSize, LPWSTR domain,
                               LPDWORD domainSize, PSID_NAME_USE use) {
  if (accountName == nullptr || sidSize == nullptr || domainSize == nullptr || use == nullptr)
    return Fail(ERROR_INVALID_PARAMETER);
  if (!IsLocal(systemName)) return Fail(ERROR_NONE_MAPPED);
  auto account = winplat::FindAccountByName(ToUtf8(accountName));
  if (!account) return Fail(ERROR_NONE_MAPPED);
  WString domainText = FromUtf8(account->domain);
  DWORD neededSid = static_cast<DWORD>(account->sid.size());
  if (*sidSize < neededSid || sid == nullptr || !Fits(domainText, *domainSize) || domain == nullptr) {
    *sidSize = neededSid;
    *domainSize = static_cast<DWORD>(domainText.size() + 1);
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(sid, account->sid.data(), neededSid);
  *sidSize = neededSid;
  Put(domainText, domain);
  *domainSize = static_cast<DWORD>(domainText.size());
  *use = static_cast<SID_NAME_USE>(account->type);
  return TRUE;
}

// The SID is checked before the machine name, so a malformed SID gives ERROR_INVALID_SID even for
// another machine. Sizes follow the same rule as the name lookup: with the terminator when too
// small, without it after a copy.
BOOL WINAPI LookupAccountSidW(LPCWSTR systemName, PSID sid, LPWSTR name, LPDWORD nameSize, LPWSTR domain,
                              LPDWORD domainSize, PSID_NAME_USE use) {
  if (nameSize == nullptr || domainSize == nullptr || use == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  size_t length = winplat::ValidSidLength(sid);
  if (length == 0) return Fail(ERROR_INVALID_SID);
  if (!IsLocal(systemName)) return Fail(ERROR_NONE_MAPPED);
  const BYTE* bytes = static_cast<const BYTE*>(sid);
  auto account = winplat::FindAccountBySid(winplat::SidBytes(bytes, bytes + length));
  if (!account) return Fail(ERROR_NONE_MAPPED);
  WString nameText = FromUtf8(account->name), domainText = FromUtf8(account->domain);
  if (!Fits(nameText, *nameSize) || name == nullptr || !Fits(domainText, *domainSize) || domain == nullptr) {
    *nameSize = static_cast<DWORD>(nameText.size() + 1);
    *domainSize = static_cast<DWORD>(domainText.size() + 1);
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  Put(nameText, name);
  Put(domainText, domain);
  *nameSize = static_cast<DWORD>(nameText.size());
  *domainSize = static_cast<DWORD>(domainText.size());
  *use = static_cast<SID_NAME_USE>(account->type);
  return TRUE;
}
