// GetCPInfo, MultiByteToWideChar and WideCharToMultiByte for the code pages
// the system uses: 1252, 932 and 65001 (flags 0 only).
#include <climits>
#include <cstring>
#include <string>

#include "platform/kernel/codepages.h"
#include "win/kernel.h"

namespace {

using namespace winplat::codepages;

enum class Page { Unknown, Cp1252, Cp932, Utf8 };

// Resolves CP_ACP and CP_OEMCP through the profile first, so an ANSI page of 932 takes the 932
// path. Page 932 counts as unknown when its tables could not be built, and every caller then fails
// with ERROR_INVALID_PARAMETER.
Page Resolve(UINT codePage) {
  if (codePage == CP_ACP)
    codePage = GetACP();
  else if (codePage == CP_OEMCP)
    codePage = GetOEMCP();
  switch (codePage) {
    case 1252:
      return Page::Cp1252;
    case 932:
      return Cp932Available() ? Page::Cp932 : Page::Unknown;
    case CP_UTF8:
      return Page::Utf8;
    default:
      return Page::Unknown;
  }
}

// Sets the last error and returns the caller's failure value, so that each check is a single
// return.
template <class R>
R Fail(DWORD code, R result) {
  SetLastError(code);
  return result;
}

// The default character of a double-byte page: a lead byte takes its trail.
std::string_view DefaultCharOf(Page page, LPCSTR defaultChar) {
  // With no default given, "?" is used.
  if (!defaultChar) return "?";
  size_t n = 1;
  unsigned char b = static_cast<unsigned char>(defaultChar[0]);
  // A 932 lead byte (0x81–0x9F or 0xE0–0xFC) followed by a non-zero byte keeps both bytes:
  // "\x82\xA0" stays two bytes, while "\x82" alone gives one.
  if (page == Page::Cp932 && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && defaultChar[1] != 0) n = 2;
  return std::string_view(defaultChar, n);
}

}  // namespace

BOOL WINAPI GetCPInfo(UINT codePage, LPCPINFO info) {
  if (!info) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  Page page = Resolve(codePage);
  if (page == Page::Unknown) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // The zeroing also ends LeadByte with the zero pair that callers stop at.
  std::memset(info, 0, sizeof *info);
  info->DefaultChar[0] = '?';
  switch (page) {
    case Page::Cp1252:
      info->MaxCharSize = 1;
      break;
    case Page::Utf8:
      info->MaxCharSize = 4;
      break;
    case Page::Cp932:
      info->MaxCharSize = 2;
      // The two lead-byte ranges as pairs: 0x81–0x9F and 0xE0–0xFC.
      info->LeadByte[0] = 0x81;
      info->LeadByte[1] = 0x9F;
      info->LeadByte[2] = 0xE0;
      info->LeadByte[3] = 0xFC;
      break;
    case Page::Unknown:
      break;
  }
  return TRUE;
}

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteLength, LPWSTR wide,
                               int wideLength) {
  Page page = Resolve(codePage);
  if (page == Page::Unknown || flags != 0 || !multiByte || multiByteLength == 0 || multiByteLength < -1 ||
      wideLength < 0 || (!wide && wideLength != 0))
    return Fail(ERROR_INVALID_PARAMETER, 0);
  // A length of -1 counts the terminating NUL, so that character is converted and counted too:
  // "ab" gives n = 3 and a result of 3.
  size_t n = multiByteLength == -1 ? std::strlen(multiByte) + 1 : static_cast<size_t>(multiByteLength);
  std::string_view bytes(multiByte, n);
  std::u16string units;
  switch (page) {
    case Page::Cp1252:
      Cp1252ToUtf16(bytes, units);
      break;
    case Page::Cp932:
      Cp932ToUtf16(bytes, units);
      break;
    case Page::Utf8:
      Utf8ToUtf16(bytes, units);
      break;
    case Page::Unknown:
      break;
  }
  // At most one unit per byte: the count fits in an int.
  int count = static_cast<int>(units.size());
  // A zero length asks only for the size needed; nothing is written.
  if (wideLength == 0) return count;
  // A buffer too small for the whole result gets nothing.
  if (count > wideLength) return Fail(ERROR_INSUFFICIENT_BUFFER, 0);
  std::memcpy(wide, units.data(), units.size() * sizeof(WCHAR));
  return count;
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR multiByte,
                               int multiByteLength, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  Page page = Resolve(codePage);
  // UTF-8 (and UTF-7) has no default character, so passing defaultChar or usedDefaultChar fails
  // the call.
  bool noDefault = codePage == CP_UTF7 || page == Page::Utf8;
  if (page == Page::Unknown || flags != 0 || !wide || wideLength == 0 || wideLength < -1 || multiByteLength < 0 ||
      (!multiByte && multiByteLength != 0) || (noDefault && (defaultChar || usedDefaultChar)))
    return Fail(ERROR_INVALID_PARAMETER, 0);
  size_t n = wideLength == -1 ? std::char_traits<WCHAR>::length(wide) + 1 : static_cast<size_t>(wideLength);
  std::u16string_view units(wide, n);
  std::string bytes;
  bool used = false;
  switch (page) {
    case Page::Cp1252:
      Utf16ToCp1252(units, DefaultCharOf(page, defaultChar), bytes, used);
      break;
    case Page::Cp932:
      Utf16ToCp932(units, DefaultCharOf(page, defaultChar), bytes, used);
      break;
    case Page::Utf8:
      Utf16ToUtf8(units, bytes);
      break;
    case Page::Unknown:
      break;
  }
  // The byte count is returned as an int, so a result past INT_MAX cannot be given.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return Fail(ERROR_INSUFFICIENT_BUFFER, 0);
  // This is set before the size checks, so a size query or a too-small buffer still reports
  // whether the default was used.
  if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
  int count = static_cast<int>(bytes.size());
  if (multiByteLength == 0) return count;
  if (count > multiByteLength) return Fail(ERROR_INSUFFICIENT_BUFFER, 0);
  std::memcpy(multiByte, bytes.data(), bytes.size());
  return count;
}
