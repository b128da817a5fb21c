#pragma once
// What the peer's software version text says about it.

#include <string>

namespace SSH {

// Whether the version text names a Windows peer: case-insensitively, "halvern"
// gives true, then "x-windows" and "xwindows" false, then "windows" true; none
// of them false. Never throws beyond allocation failure.
bool IsWindowsPeer(const std::string& versionText);

}  // namespace SSH
