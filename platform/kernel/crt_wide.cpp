// wcstoul, _wtol and swscanf on WCHAR text, with the 32-bit run time's results.
#include <cerrno>
#include <cstdarg>
#include <cstdint>

#include "win/crt.h"

namespace {

bool IsSpaceUnit(WCHAR unit) { return unit == u' ' || (unit >= 0x09 && unit <= 0x0D); }

// The digit's value, or 99 for a unit that is no digit in any base.
int DigitValue(WCHAR unit) {
  if (unit >= u'0' && unit <= u'9') return unit - u'0';
  if (unit >= u'a' && unit <= u'z') return unit - u'a' + 10;
  if (unit >= u'A' && unit <= u'Z') return unit - u'A' + 10;
  return 99;
}

// Digits of `base` from `p` on; `digits` tells whether there was one. Saturates at
// 2^32 - 1 and sets `overflow`.
uint32_t ReadDigits(const WCHAR*& p, int base, bool& digits, bool& overflow) {
  uint64_t value = 0;
  digits = false;
  overflow = false;
  for (int d; (d = DigitValue(*p)) < base; ++p) {
    digits = true;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    if (value > UINT32_MAX) {
      overflow = true;
      value = UINT32_MAX;
    }
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

LONG _wtol(const WCHAR* text) {
  const WCHAR* p = text;
  while (IsSpaceUnit(*p)) ++p;
  const bool negative = *p == u'-';
  if (*p == u'-' || *p == u'+') ++p;
  int64_t value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    value = value * 10 + (*p - u'0');
    if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) return static_cast<LONG>(-value);
  return static_cast<LONG>(value > INT32_MAX ? INT32_MAX : value);
}

ULONG wcstoul(const WCHAR* text, WCHAR** end, int base) {
  const WCHAR* p = text;
  if (base != 0 && (base < 2 || base > 36)) {
    if (end != nullptr) *end = const_cast<WCHAR*>(text);
    return 0;
  }
  while (IsSpaceUnit(*p)) ++p;
  bool negative = false;
  if (*p == u'-' || *p == u'+') negative = *p++ == u'-';
  const bool hexPrefix = p[0] == u'0' && (p[1] == u'x' || p[1] == u'X');
  if (base == 0) base = p[0] != u'0' ? 10 : (hexPrefix ? 16 : 8);
  if (base == 16 && hexPrefix) p += 2;
  bool digits = false;
  bool overflow = false;
  uint32_t value = ReadDigits(p, base, digits, overflow);
  if (!digits) {
    // No number: the end is the start of the text, even after a sign or a prefix.
    if (end != nullptr) *end = const_cast<WCHAR*>(text);
    return 0;
  }
  if (end != nullptr) *end = const_cast<WCHAR*>(p);
  if (overflow) {
    errno = ERANGE;
    return UINT32_MAX;
  }
  return negative ? 0u - value : value;
}

int swscanf(const WCHAR* text, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  const WCHAR* in = text;
  int fields = 0;
  bool inputEnded = false;
  for (const WCHAR* f = format; *f != 0; ++f) {
    if (IsSpaceUnit(*f)) {
      while (IsSpaceUnit(*in)) ++in;
      continue;
    }
    if (*f != u'%' || f[1] == u'%') {
      if (*f == u'%') ++f;
      if (*in == 0) inputEnded = true;
      if (*in != *f) break;
      ++in;
      continue;
    }
    ++f;
    if (*f == u'c') {
      if (*in == 0) {
        inputEnded = true;
        break;
      }
      *va_arg(args, WCHAR*) = *in++;
      ++fields;
    } else if (*f == u'u') {
      while (IsSpaceUnit(*in)) ++in;
      if (*in == 0) {
        inputEnded = true;
        break;
      }
      const WCHAR* p = in;
      bool negative = false;
      if (*p == u'-' || *p == u'+') negative = *p++ == u'-';
      bool digits = false;
      bool overflow = false;
      uint32_t value = ReadDigits(p, 10, digits, overflow);
      if (!digits) break;
      in = p;
      *va_arg(args, unsigned int*) = overflow ? UINT32_MAX : (negative ? 0u - value : value);
      ++fields;
    } else {
      break;  // a directive this scanner does not know ends the scan
    }
  }
  va_end(args);
  return fields == 0 && inputEnded ? -1 : fields;
}
