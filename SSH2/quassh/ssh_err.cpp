/*
 * Builds the SSH exception texts: Err prefixes "SSH: ", and CauseToDisconnect adds "cause to
 * disconnect: " while keeping the reason code, description and language unchanged for the
 * disconnect message.
 */
#include "SSH2/quassh/ssh_err.h"

namespace SSH {

Err::Err(ErrorType errorType, const std::string& text) : CryptoPP::Exception(errorType, "SSH: " + text) {}

Err::~Err() = default;

CauseToDisconnect::CauseToDisconnect(std::uint32_t reasonCode, const std::string& description,
                                     const std::string& language)
    : Err(OTHER_ERROR, "cause to disconnect: " + description),
      m_reasonCode(reasonCode),
      m_description(description),
      m_language(language) {}

CauseToDisconnect::~CauseToDisconnect() = default;

}  // namespace SSH
