#pragma once
// The SSH version line "SSH-protoversion-softwareversion comments" (RFC 4253, 4.2).

#include <string>

namespace SSH {

class VersionInfo {
 public:
  // All four parts empty.
  VersionInfo() = default;
  // A record of given parts, as made from a received line.
  VersionInfo(std::string protocolVersion, std::string softwareVersion, std::string comments, std::string wholeLine);
  // This side's record: "SSH-2.0-2.40 quassh: " + the application's text without
  // its leading and trailing blanks (software version "9.99" for a test build).
  // Throws CryptoPP::InvalidDataFormat "appNameAndVersion contains invalid
  // characters" (a byte outside 0x20..0x7E), "appNameAndVersion must not be
  // empty", "appNameAndVersion is too large" (a line over 253 characters).
  VersionInfo(const std::string& appNameAndVersion, bool testVersion);

  const std::string& ProtocolVersion() const { return m_protocolVersion; }
  const std::string& SoftwareVersion() const { return m_softwareVersion; }
  const std::string& Comments() const { return m_comments; }
  // Without CR LF.
  const std::string& WholeLine() const { return m_wholeLine; }

  // On the peer's record: whether it runs this engine (comments "quassh", alone
  // or followed by a printable character that is no letter or digit).
  bool IsQuasshPeer() const;
  // On the peer's record: whether the peer keys "hmac-sha1" with 16 bytes
  // (early "SSH Secure Shell" and "F-SECURE SSH" releases).
  bool PeerNeedsShortHmacSha1Key() const;

 private:
  std::string m_protocolVersion;
  std::string m_softwareVersion;
  std::string m_comments;
  std::string m_wholeLine;
};

}  // namespace SSH
