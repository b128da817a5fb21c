// The Oakley groups, from the hexadecimal text of their standards.
#include "SSH2/quassh/dh_group.h"

#include <string>

namespace SSH {

namespace {

// RFC 2409, 6.2: 2^1024 - 2^960 - 1 + 2^64 * { [2^894 pi] + 129093 }.
const char kOakleyGroup2Prime[] =
    "FFFFFFFF FFFFFFFF C90FDAA2 2168C234 C4C6628B 80DC1CD1"
    "29024E08 8A67CC74 020BBEA6 3B139B22 514A0879 8E3404DD"
    "EF9519B3 CD3A431B 302B0A6D F25F1437 4FE1356D 6D51C245"
    "E485B576 625E7EC6 F44C42E9 A637ED6B 0BFF5CB6 F406B7ED"
    "EE386BFB 5A899FA5 AE9F2411 7C4B1FE6 49286651 ECE65381"
    "FFFFFFFF FFFFFFFF";

// RFC 3526, 3: 2^2048 - 2^1984 - 1 + 2^64 * { [2^1918 pi] + 124476 }.
const char kOakleyGroup14Prime[] =
    "FFFFFFFF FFFFFFFF C90FDAA2 2168C234 C4C6628B 80DC1CD1"
    "29024E08 8A67CC74 020BBEA6 3B139B22 514A0879 8E3404DD"
    "EF9519B3 CD3A431B 302B0A6D F25F1437 4FE1356D 6D51C245"
    "E485B576 625E7EC6 F44C42E9 A637ED6B 0BFF5CB6 F406B7ED"
    "EE386BFB 5A899FA5 AE9F2411 7C4B1FE6 49286651 ECE45B3D"
    "C2007CB8 A163BF05 98DA4836 1C55D39A 69163FA8 FD24CF5F"
    "83655D23 DCA3AD96 1C62F356 208552BB 9ED52907 7096966D"
    "670C354E 4ABC9804 F1746C08 CA18217C 32905E46 2E36CE3B"
    "E39E772C 180E8603 9B2783A2 EC07A28F B5C55DF0 6F4C52C9"
    "DE2BCBF6 95581718 3995497C EA956AE5 15D22618 98FA0510"
    "15728E5A 8AACAA68 FFFFFFFF FFFFFFFF";

// The published text without its blanks, as a hexadecimal Integer.
CryptoPP::Integer ParseHex(const char* text) {
  std::string digits;
  for (const char* c = text; *c; ++c)
    if (*c != ' ') digits += *c;
  digits += 'h';
  return CryptoPP::Integer(digits.c_str());
}

}  // namespace

const DhGroup& OakleyGroup2() {
  static const DhGroup group(ParseHex(kOakleyGroup2Prime), CryptoPP::Integer::Two());
  return group;
}

const DhGroup& OakleyGroup14() {
  static const DhGroup group(ParseHex(kOakleyGroup14Prime), CryptoPP::Integer::Two());
  return group;
}

const DhGroup& OakleyGroupForSize(std::uint32_t bits) { return bits <= 1024 ? OakleyGroup2() : OakleyGroup14(); }

}  // namespace SSH
