// Numbers as text through narrow string streams, widened where a wide text is asked for.
#include "VoRarEzu/text/number_text.h"

#include <iomanip>
#include <sstream>

#include "VoRarEzu/exceptions.h"
#include "VoRarEzu/text/text.h"
#include "win/kernel.h"
#include "win/types.h"

namespace {

// Both integer types go through one stream. At width 4 in base 16, 255 becomes "00ff". A negative
// int32_t in base 8 or 16 is cast to uint32_t first, so -1 in base 16 becomes "ffffffff".
template <class Number>
std::string Format(Number value, int base, int width) {
  std::ostringstream out;
  // Any base other than 8 or 16 is mapped to 10 here, so a base such as 2 or 0 prints decimal.
  out << std::setbase(base == 8 || base == 16 ? base : 10);
  if (width != 0) out << std::setw(width) << std::setfill('0') << std::right;
  // The signed forms show the unsigned bits in base 8 and 16, as the streams do.
  if ((base == 8 || base == 16) && value < 0)
    out << static_cast<uint32_t>(value);
  else
    out << value;
  return out.str();
}

// Each char becomes one unit without conversion, which works because Format and Quad produce only
// ASCII digits, a-f, '-' and '.'.
WString Widen(const std::string& digits) { return WString(digits.begin(), digits.end()); }

std::string Quad(uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

}  // namespace

WString UIntToWideString(uint32_t value, int base, int width) { return Widen(Format(value, base, width)); }

WString IntToWideString(int32_t value, int base, int width) { return Widen(Format(value, base, width)); }

WString FormatNumberZeroFilled(int32_t value, int base, int width) { return IntToWideString(value, base, width); }

std::string UIntToString(uint32_t value, int base, int width) { return Format(value, base, width); }

std::string ULongToString(uint32_t value, int base, int width) { return Format(value, base, width); }

void FormatIpAddress(uint32_t address, std::string& out) { out = Quad(address); }

void FormatIpAddressW(uint32_t address, WString& out) { out = Widen(Quad(address)); }

uint32_t NarrowInt(uint64_t value) {
  // Any bit at position 32 or above throws, so 0xFFFFFFFF passes and 0x100000000 throws.
  if (value >> 32) throw AException(CodePageText("NarrowInt: integer overflow", kTextAll, GetACP()));
  return static_cast<uint32_t>(value);
}
