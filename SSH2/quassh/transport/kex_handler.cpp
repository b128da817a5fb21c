/*
 * Only the base handler's constructor and destructor live here.
 */
#include "SSH2/quassh/transport/kex_handler.h"

#include <utility>

namespace SSH {

KexHandler::KexHandler(std::string names) : m_names(std::move(names)) {}

KexHandler::~KexHandler() = default;

}  // namespace SSH
