#pragma once
// A refused channel open (RFC 4254, 5.1): the reason code, description and
// language tag of SSH_MSG_CHANNEL_OPEN_FAILURE.

#include "SSH2/quassh/ssh_err.h"

#include <cstdint>
#include <string>

namespace SSH {

// Reason codes of SSH_MSG_CHANNEL_OPEN_FAILURE.
inline constexpr std::uint32_t kOpenAdministrativelyProhibited = 1;
inline constexpr std::uint32_t kOpenConnectFailed = 2;
inline constexpr std::uint32_t kOpenUnknownChannelType = 3;
inline constexpr std::uint32_t kOpenResourceShortage = 4;

// Text: "SSH: channel open failure: " + description; error type OTHER_ERROR.
class ChannelOpenFailure : public Err {
 public:
  ChannelOpenFailure(std::uint32_t reasonCode, const std::string& description, const std::string& language);
  ChannelOpenFailure(const ChannelOpenFailure&) = default;
  ChannelOpenFailure& operator=(const ChannelOpenFailure&) = default;
  ~ChannelOpenFailure() override;

  std::uint32_t ReasonCode() const { return m_reasonCode; }
  const std::string& Description() const { return m_description; }
  const std::string& Language() const { return m_language; }

 private:
  std::uint32_t m_reasonCode;
  std::string m_description;
  std::string m_language;
};

}  // namespace SSH
