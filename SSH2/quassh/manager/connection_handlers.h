#pragma once
// What the application plugs into the session manager's connection layer:
// handlers of replies to its global requests, makers of channels the peer
// opens, and components that take part in the event loop.

#include <cryptopp/cryptlib.h>

#include <string>

namespace SSH {

class Channel;
class Manager;

// Told the reply to one global request sent with want_reply (RFC 4254, 4).
class GlobalRequestHandler {
 public:
  virtual ~GlobalRequestHandler();
  // Whether the reply is connection activity (Manager::OnActivity). True.
  virtual bool CountsAsActivity();
  virtual void OnReply(Manager& manager, bool success, CryptoPP::BufferedTransformation& reader) = 0;
  // The manager is done with the handler. Does nothing.
  virtual void Release();
};

// Takes the replies of requests whose handler was replaced by none.
GlobalRequestHandler& NullGlobalRequestHandler();

// Makes the channel for a peer's SSH_MSG_CHANNEL_OPEN of its type.
class ChannelOpenHandler {
 public:
  virtual ~ChannelOpenHandler();
  // A new channel, or null when the type is not this handler's; reader is
  // at the type-specific fields.
  virtual Channel* NewChannel(const std::string& type, CryptoPP::BufferedTransformation& reader) = 0;
  // The manager no longer asks this handler. Does nothing.
  virtual void OnRemoved();
};

// A part of the connection with wait objects of its own.
class Component {
 public:
  virtual ~Component();
  virtual unsigned int GetMaxWaitObjectCount() const = 0;
  virtual void GetWaitObjects(CryptoPP::WaitObjectContainer& container, const CryptoPP::CallStack& callStack) = 0;
  // After each wait of the event loop.
  virtual void ProcessEvents() = 0;
  // The manager let the component go. Does nothing.
  virtual void OnRemoved();
};

}  // namespace SSH
