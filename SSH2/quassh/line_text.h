#pragma once
// Line reading and small text helpers of the SSH code.

#include <cryptopp/cryptlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace SSH {

// Replaces line with the bytes before the next delimiter and removes them and
// the delimiter from the source. For complete buffers: a source that delivers
// fewer than 128 bytes counts as exhausted and ends the line. Throws
// CryptoPP::InvalidDataFormat "line too long" once the line reaches maxLength
// after a whole 128-byte chunk without the delimiter.
void ReadLine(std::string& line, CryptoPP::BufferedTransformation& source, CryptoPP::byte delimiter,
              std::size_t maxLength);

// As ReadLine, but first throws InvalidDataFormat "premature end of data"
// when the source holds no byte at all.
void ReadLineChecked(std::string& line, CryptoPP::BufferedTransformation& source, CryptoPP::byte delimiter,
                     std::size_t maxLength);

// The text without trailing blanks, tabs, carriage returns and line feeds.
std::string TrimRight(const std::string& text);

// The decimal digits of the number; zero gives "0".
std::string ToDecimal(std::uint64_t number);

}  // namespace SSH
