// Payloads of a known size for tests that pack, compress or copy files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qtest {

// `size` bytes that do not compress, the same for the same seed.
std::string RandomBytes(std::size_t size, uint32_t seed);

// `size` bytes of numbered English-like lines that compress well.
std::string SampleText(std::size_t size);

}  // namespace qtest
