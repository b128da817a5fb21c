#pragma once
// What the session manager asks of a user authenticator (RFC 4252), client or
// server side. The manager is given one at construction and stores itself in it.

#include <cryptopp/cryptlib.h>

namespace SSH {

class LogSink;
class Manager;

class UserAuthHandler {
 public:
  UserAuthHandler() = default;
  UserAuthHandler(const UserAuthHandler&) = delete;
  UserAuthHandler& operator=(const UserAuthHandler&) = delete;
  virtual ~UserAuthHandler();

  // The manager that carries the authentication; null before it is made.
  Manager* GetManager() const { return m_manager; }
  void SetManager(Manager* manager) { m_manager = manager; }
  // True once the user is authenticated: from then on the manager no longer
  // hands user-authentication messages here.
  bool IsAuthenticated() const { return m_authenticated; }

  // The "ssh-userauth" service has started. Does nothing.
  virtual void OnServiceStart();
  // One received message 50 to 79, its number still unread. False means not
  // handled: the manager answers SSH_MSG_UNIMPLEMENTED.
  virtual bool ProcessUserAuthPacket(CryptoPP::BufferedTransformation& packet) = 0;

 protected:
  // The manager's outgoing stream: one message per message end. Throws
  // CryptoPP::InvalidArgument "UserAuthHandler: no manager" before a manager
  // holds this handler.
  CryptoPP::BufferedTransformation& Output() const;
  // The transport's log sink; null when there is none or no manager yet.
  LogSink* GetLogSink() const;

  Manager* m_manager = nullptr;
  bool m_authenticated = false;
};

}  // namespace SSH
