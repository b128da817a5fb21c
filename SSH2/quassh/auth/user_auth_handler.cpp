/*
 * Gives the authenticator access to the session manager: its outgoing stream and the transport's
 * log sink, both reached through m_manager.
 */
#include "SSH2/quassh/auth/user_auth_handler.h"

#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/transport/transport_state.h"

namespace SSH {

UserAuthHandler::~UserAuthHandler() = default;

void UserAuthHandler::OnServiceStart() {}

CryptoPP::BufferedTransformation& UserAuthHandler::Output() const {
  if (!m_manager) throw CryptoPP::InvalidArgument("UserAuthHandler: no manager");
  return *m_manager->AttachedTransformation();
}

LogSink* UserAuthHandler::GetLogSink() const { return m_manager ? m_manager->GetTransport().GetLogSink() : nullptr; }

}  // namespace SSH
