// wsprintfA: the subset of conversions the system uses, 1024 characters at most.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "win/user_text.h"

namespace {

const size_t kMaxOutput = 1024;  // the buffer limit, terminator included

// Digits are prepended least significant first, and do/while makes 0 give "0". Width counts the
// sign. Left alignment wins over zero padding, and zeros go between sign and digits. For example,
// -12 with width 5: zero-padded gives "-0012", left-aligned gives "-12  " and plain gives "  -12".
std::string FormatNumber(unsigned long long magnitude, bool negative, char type, bool zeroPad, bool leftAlign,
                         int width) {
  const char* digits = (type == 'X') ? "0123456789ABCDEF" : "0123456789abcdef";
  unsigned base = (type == 'x' || type == 'X') ? 16 : 10;
  std::string body;
  do {
    body.insert(body.begin(), digits[magnitude % base]);
    magnitude /= base;
  } while (magnitude);
  std::string sign = negative ? "-" : "";
  int pad = width - static_cast<int>(body.size() + sign.size());
  if (pad <= 0) return sign + body;
  if (leftAlign) return sign + body + std::string(pad, ' ');
  if (zeroPad) return sign + std::string(pad, '0') + body;
  return std::string(pad, ' ') + sign + body;
}

}  // namespace

// Parses, in order, the flags '-' and '0', the width, '.' and precision, one 'h' or 'l', and the
// type. `out` receives the text, at most 1023 characters plus the terminator. The return is the
// length without the terminator.
int WINAPIV wsprintfA(LPSTR out, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  std::string result;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      result += *p;
      continue;
    }
    ++p;
    bool leftAlign = false, zeroPad = false;
    // The flags may come in any order and may repeat.
    for (; *p == '-' || *p == '0'; ++p) (*p == '-' ? leftAlign : zeroPad) = true;
    int width = 0;
    for (; *p >= '0' && *p <= '9'; ++p) width = width * 10 + (*p - '0');
    // -1 means no precision; only %s uses it.
    int precision = -1;
    if (*p == '.') {
      precision = 0;
      for (++p; *p >= '0' && *p <= '9'; ++p) precision = precision * 10 + (*p - '0');
    }
    char length = 0;
    if (*p == 'h' || *p == 'l') length = *p++;
    char type = *p;
    // A format that ends inside a conversion stops here, keeping the text built so far.
    if (!type) break;
    switch (type) {
      case 'd':
      case 'i': {
        // long is 32-bit on Windows: every integer argument is 32-bit.
        int32_t v = va_arg(args, int32_t);
        // 'h' narrows to 16 signed bits, so 0xFFFF prints as -1.
        if (length == 'h') v = static_cast<int16_t>(v);
        long long wide = v;
        // Negating in 64 bits keeps the magnitude of the smallest int32 value, 2147483648, exact.
        result += FormatNumber(wide < 0 ? static_cast<unsigned long long>(-wide) : wide, wide < 0, 'd', zeroPad,
                               leftAlign, width);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        uint32_t v = va_arg(args, uint32_t);
        if (length == 'h') v = static_cast<uint16_t>(v);
        result += FormatNumber(v, false, type, zeroPad, leftAlign, width);
        break;
      }
      case 'c':
        // %c pads with spaces only, ignoring the '0' flag.
        result += std::string(width > 1 && !leftAlign ? width - 1 : 0, ' ');
        result += static_cast<char>(va_arg(args, int));
        if (width > 1 && leftAlign) result += std::string(width - 1, ' ');
        break;
      case 's': {
        const char* s = va_arg(args, const char*);
        std::string text = s ? s : "(null)";
        // A precision shortens the text, so "%.2s" of "abc" gives "ab". Width padding then counts
        // the shortened text.
        if (precision >= 0 && text.size() > static_cast<size_t>(precision)) text.resize(precision);
        int pad = width - static_cast<int>(text.size());
        if (pad > 0 && !leftAlign) result += std::string(pad, ' ');
        result += text;
        if (pad > 0 && leftAlign) result += std::string(pad, ' ');
        break;
      }
      default:
        result += type;  // "%%" and anything unknown stand for themselves
        break;
    }
  }
  va_end(args);
  // The cut happens after all formatting, so every argument is still consumed.
  if (result.size() > kMaxOutput - 1) result.resize(kMaxOutput - 1);
  result.copy(out, result.size());
  out[result.size()] = '\0';
  return static_cast<int>(result.size());
}
