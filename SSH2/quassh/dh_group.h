#pragma once
// Diffie-Hellman groups of the key exchange: the Oakley groups 2 (RFC 2409,
// 6.2, 1024 bits) and 14 (RFC 3526, 3, 2048 bits), generator 2.

#include <cryptopp/integer.h>

#include <cstdint>

// A prime p and a generator g.
class DhGroup {
 public:
  DhGroup() = default;
  DhGroup(const CryptoPP::Integer& p, const CryptoPP::Integer& g) : m_p(p), m_g(g) {}
  DhGroup(const DhGroup&) = default;
  DhGroup& operator=(const DhGroup&) = default;
  ~DhGroup() = default;

  CryptoPP::Integer m_p;
  CryptoPP::Integer m_g;
};

namespace SSH {

// Built on first use from the published hexadecimal text; never fail after that.
const DhGroup& OakleyGroup2();
const DhGroup& OakleyGroup14();

// Group 2 when bits is at most 1024, else group 14.
const DhGroup& OakleyGroupForSize(std::uint32_t bits);

}  // namespace SSH
