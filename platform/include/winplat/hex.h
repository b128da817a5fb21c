// Bytes as lower-case hexadecimal in the machine's text files, and back; the test
// support's hex texts are built on the same two functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "win/types.h"

namespace winplat {

std::string Hex(const void* data, std::size_t length);
std::string Hex(const std::vector<BYTE>& bytes);
// nullopt unless every unit is a hexadecimal digit and their count is even.
std::optional<std::vector<BYTE>> Unhex(const std::string& text);

// CRC-32 (the polynomial of ISO 3309 and zlib) of the bytes.
uint32_t Crc32(const std::string& bytes);

}  // namespace winplat
