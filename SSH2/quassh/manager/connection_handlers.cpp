#include "SSH2/quassh/manager/connection_handlers.h"

namespace SSH {

namespace {

class NullHandler : public GlobalRequestHandler {
 public:
  void OnReply(Manager&, bool, CryptoPP::BufferedTransformation&) override {}
};

}  // namespace

GlobalRequestHandler::~GlobalRequestHandler() = default;
bool GlobalRequestHandler::CountsAsActivity() { return true; }
void GlobalRequestHandler::Release() {}

GlobalRequestHandler& NullGlobalRequestHandler() {
  static NullHandler handler;
  return handler;
}

ChannelOpenHandler::~ChannelOpenHandler() = default;
void ChannelOpenHandler::OnRemoved() {}

Component::~Component() = default;
void Component::OnRemoved() {}

}  // namespace SSH
