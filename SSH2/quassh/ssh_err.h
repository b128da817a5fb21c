#pragma once
// Exceptions of the SSH engine and its wire helpers.

#include <cryptopp/cryptlib.h>

#include <cstdint>
#include <exception>
#include <string>

namespace SSH {

// A Crypto++ exception whose text is "SSH: " followed by the given text.
class Err : public CryptoPP::Exception {
 public:
  Err(ErrorType errorType, const std::string& text);
  Err(const Err&) = default;
  Err& operator=(const Err&) = default;
  ~Err() override;
};

// Asks the engine to disconnect; the three fields go into SSH_MSG_DISCONNECT.
// Text: "SSH: cause to disconnect: " + description; error type OTHER_ERROR.
class CauseToDisconnect : public Err {
 public:
  CauseToDisconnect(std::uint32_t reasonCode, const std::string& description, const std::string& language);
  CauseToDisconnect(const CauseToDisconnect&) = default;
  CauseToDisconnect& operator=(const CauseToDisconnect&) = default;
  ~CauseToDisconnect() override;

  std::uint32_t ReasonCode() const { return m_reasonCode; }
  const std::string& Description() const { return m_description; }
  const std::string& Language() const { return m_language; }

 private:
  std::uint32_t m_reasonCode;
  std::string m_description;
  std::string m_language;
};

// The peer ended the connection; the text is the standard exception's own.
class RemoteDisconnect : public std::exception {};

// The peer stopped answering; caught as a RemoteDisconnect too.
class RemoteNotResponding : public RemoteDisconnect {};

}  // namespace SSH
