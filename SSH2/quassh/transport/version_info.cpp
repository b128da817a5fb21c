/*
 * Holds the four parts of an SSH identification line, either as received from the peer or built
 * for this side from the application's text, and answers questions about the peer from them. The
 * building constructor checks every byte, trims blanks, fixes the protocol and software versions,
 * and rejects a line that would pass the limit. The two queries look only at the comments and the
 * software version.
 */
#include "SSH2/quassh/transport/version_info.h"

#include <cryptopp/cryptlib.h>

#include <utility>

namespace SSH {

namespace {

// 255 characters with CR LF (RFC 4253, 4.2).
const std::size_t kMaxLineLength = 253;

// Visible ASCII plus space; tab, CR, LF and bytes above 0x7E are refused.
bool IsPrintable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

bool IsAlphanumeric(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

VersionInfo::VersionInfo(std::string protocolVersion, std::string softwareVersion, std::string comments,
                         std::string wholeLine)
    : m_protocolVersion(std::move(protocolVersion)),
      m_softwareVersion(std::move(softwareVersion)),
      m_comments(std::move(comments)),
      m_wholeLine(std::move(wholeLine)) {}

VersionInfo::VersionInfo(const std::string& appNameAndVersion, bool testVersion) {
  for (unsigned char c : appNameAndVersion)
    if (!IsPrintable(c)) throw CryptoPP::InvalidDataFormat("appNameAndVersion contains invalid characters");
  const std::size_t first = appNameAndVersion.find_first_not_of(' ');
  if (first == std::string::npos) throw CryptoPP::InvalidDataFormat("appNameAndVersion must not be empty");
  const std::size_t last = appNameAndVersion.find_last_not_of(' ');
  // Example: "  App 1.0 " gives first 2 and last 8, so the length is 8 - 2 + 1 = 7 and the result
  // is "App 1.0".
  const std::string stripped = appNameAndVersion.substr(first, last - first + 1);

  std::string protocolVersion = "2.0";
  std::string softwareVersion = testVersion ? "9.99" : "2.40";
  std::string comments = "quassh: " + stripped;
  std::string wholeLine = "SSH-" + protocolVersion + "-" + softwareVersion + " " + comments;
  // The own record therefore always passes IsQuasshPeer, since "quassh" is followed by ':'.
  if (wholeLine.size() > kMaxLineLength) throw CryptoPP::InvalidDataFormat("appNameAndVersion is too large");

  m_protocolVersion = std::move(protocolVersion);
  m_softwareVersion = std::move(softwareVersion);
  m_comments = std::move(comments);
  m_wholeLine = std::move(wholeLine);
}

bool VersionInfo::IsQuasshPeer() const {
  // "quassh" alone and "quassh-x" match, but "quasshX" does not, so a longer name that merely
  // starts with these letters is rejected.
  if (m_comments.size() < 6 || !StartsWith(m_comments, "quassh")) return false;
  if (m_comments.size() == 6) return true;
  const unsigned char next = static_cast<unsigned char>(m_comments[6]);
  return IsPrintable(next) && !IsAlphanumeric(next);
}

bool VersionInfo::PeerNeedsShortHmacSha1Key() const {
  if (!StartsWith(m_comments, "SSH Secure Shell") && !StartsWith(m_comments, "F-SECURE SSH")) return false;
  // The prefix matches catch point releases such as "2.2.1", while "2.3.1" matches none of them
  // and gives false.
  for (const char* prefix : {"2.3.0", "2.2.", "2.1.", "2.0."})
    if (StartsWith(m_softwareVersion, prefix)) return true;
  for (const char* exact : {"2.2", "2.1", "2.0"})
    if (m_softwareVersion == exact) return true;
  return false;
}

}  // namespace SSH
