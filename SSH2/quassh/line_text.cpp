#include "SSH2/quassh/line_text.h"

#include <algorithm>

namespace SSH {

namespace {

const std::size_t kChunk = 128;

}  // namespace

void ReadLine(std::string& line, CryptoPP::BufferedTransformation& source, CryptoPP::byte delimiter,
              std::size_t maxLength) {
  line.clear();
  CryptoPP::byte chunk[kChunk];
  for (;;) {
    std::size_t got = source.Peek(chunk, sizeof(chunk));
    const CryptoPP::byte* end = chunk + got;
    const CryptoPP::byte* found = std::find(static_cast<const CryptoPP::byte*>(chunk), end, delimiter);
    line.append(reinterpret_cast<const char*>(chunk), static_cast<std::size_t>(found - chunk));
    if (found != end) {
      source.Skip(static_cast<std::size_t>(found - chunk) + 1);
      return;
    }
    source.Skip(got);
    if (got < sizeof(chunk)) return;
    if (line.size() >= maxLength) throw CryptoPP::InvalidDataFormat("line too long");
  }
}

void ReadLineChecked(std::string& line, CryptoPP::BufferedTransformation& source, CryptoPP::byte delimiter,
                     std::size_t maxLength) {
  if (!source.AnyRetrievable()) throw CryptoPP::InvalidDataFormat("premature end of data");
  ReadLine(line, source, delimiter, maxLength);
}

std::string TrimRight(const std::string& text) {
  std::size_t end = text.find_last_not_of(" \t\r\n");
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string ToDecimal(std::uint64_t number) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + number % 10));
    number /= 10;
  } while (number != 0);
  return digits;
}

}  // namespace SSH
