#include "SSH2/quassh/auth/user_auth_handler.h"

namespace SSH {

UserAuthHandler::~UserAuthHandler() = default;

void UserAuthHandler::OnServiceStart() {}

}  // namespace SSH
