// wsprintfW: the wide form of the wsprintf subset, 1024 characters at most.
#include <cstdarg>
#include <cstdint>

#include "win/user_text.h"

namespace {

const size_t kMaxOutput = 1024;  // the buffer limit, terminator included

// Builds the same digits and padding as the narrow FormatNumber, widening each ASCII digit to a
// WCHAR.
WString Number(unsigned long long magnitude, bool negative, WCHAR type, bool zeroPad, bool leftAlign, int width) {
  const char* digits = (type == u'X') ? "0123456789ABCDEF" : "0123456789abcdef";
  unsigned base = (type == u'x' || type == u'X') ? 16 : 10;
  WString body;
  do {
    body.insert(body.begin(), static_cast<WCHAR>(digits[magnitude % base]));
    magnitude /= base;
  } while (magnitude);
  WString sign = negative ? u"-" : u"";
  int pad = width - static_cast<int>(body.size() + sign.size());
  if (pad <= 0) return sign + body;
  if (leftAlign) return sign + body + WString(static_cast<size_t>(pad), u' ');
  if (zeroPad) return sign + WString(static_cast<size_t>(pad), u'0') + body;
  return WString(static_cast<size_t>(pad), u' ') + sign + body;
}

}  // namespace

// Takes the flags '-' and '0', a width, one 'h' or 'l', and the types d, i, u, x, X and s. Any
// other character in the type position, such as '.', is output as itself and consumes no argument.
int WINAPIV wsprintfW(LPWSTR out, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  WString result;
  for (const WCHAR* p = format; *p; ++p) {
    if (*p != u'%') {
      result += *p;
      continue;
    }
    ++p;
    bool leftAlign = false, zeroPad = false;
    for (; *p == u'-' || *p == u'0'; ++p) (*p == u'-' ? leftAlign : zeroPad) = true;
    int width = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) width = width * 10 + (*p - u'0');
    WCHAR length = 0;
    if (*p == u'h' || *p == u'l') length = *p++;
    WCHAR type = *p;
    if (!type) break;
    switch (type) {
      case u'd':
      case u'i': {
        int32_t v = va_arg(args, int32_t);  // long is 32-bit on Windows
        // 'h' narrows to 16 signed bits, so 0xFFFF prints as -1.
        if (length == u'h') v = static_cast<int16_t>(v);
        long long wide = v;
        // Negating in 64 bits keeps the magnitude of the smallest int32 value exact.
        result += Number(wide < 0 ? static_cast<unsigned long long>(-wide) : static_cast<unsigned long long>(wide),
                         wide < 0, u'd', zeroPad, leftAlign, width);
        break;
      }
      case u'u':
      case u'x':
      case u'X': {
        uint32_t v = va_arg(args, uint32_t);
        // A byte promoted to int passes through unchanged. With "%02hx", 0x2a gives "2a" and 0
        // gives "00".
        if (length == u'h') v = static_cast<uint16_t>(v);
        result += Number(v, false, type, zeroPad, leftAlign, width);
        break;
      }
      case u's': {
        const WCHAR* s = va_arg(args, const WCHAR*);
        WString text = s ? s : u"(null)";
        int pad = width - static_cast<int>(text.size());
        if (pad > 0 && !leftAlign) result += WString(static_cast<size_t>(pad), u' ');
        result += text;
        if (pad > 0 && leftAlign) result += WString(static_cast<size_t>(pad), u' ');
        break;
      }
      default:
        result += type;  // "%%" and anything unknown stand for themselves
        break;
    }
  }
  va_end(args);
  // The output is cut to 1023 units plus the terminator after every argument has been consumed.
  // The return is the kept length, so 2000 characters return 1023.
  if (result.size() > kMaxOutput - 1) result.resize(kMaxOutput - 1);
  result.copy(out, result.size());
  out[result.size()] = 0;
  return static_cast<int>(result.size());
}
