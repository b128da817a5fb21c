/*
 * Builds the error for a refused channel open: its text is "channel open failure: " plus the
 * description, and all three values are kept for the accessors.
 */
#include "SSH2/quassh/channels/channel_open_failure.h"

namespace SSH {

ChannelOpenFailure::ChannelOpenFailure(std::uint32_t reasonCode, const std::string& description,
                                       const std::string& language)
    : Err(OTHER_ERROR, "channel open failure: " + description),
      m_reasonCode(reasonCode),
      m_description(description),
      m_language(language) {}

ChannelOpenFailure::~ChannelOpenFailure() = default;

}  // namespace SSH
