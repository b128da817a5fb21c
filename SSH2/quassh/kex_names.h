#pragma once
// Names of the three Diffie-Hellman key-exchange methods (RFC 4253, 8; RFC 4419).

namespace SSH {

inline constexpr char kKexDhGroup1Sha1[] = "diffie-hellman-group1-sha1";
inline constexpr char kKexDhGroup14Sha1[] = "diffie-hellman-group14-sha1";
inline constexpr char kKexDhGexSha1[] = "diffie-hellman-group-exchange-sha1";

}  // namespace SSH
