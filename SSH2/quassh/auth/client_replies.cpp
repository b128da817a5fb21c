// The server's replies on the client side (RFC 4252, 5.1-5.4 and 7-8; RFC
// 4256, 3.2; RFC 4462, 3.3-3.9), under the one-request-at-a-time guards.
#include "SSH2/quassh/auth/client_authenticator.h"
#include "SSH2/quassh/auth/user_auth_messages.h"
#include "SSH2/quassh/name_tables.h"
#include "SSH2/quassh/ssh_err.h"
#include "SSH2/quassh/ssh_wire.h"

#include <cryptopp/secblock.h>

namespace SSH {

namespace {

// SSH_DISCONNECT_BY_APPLICATION.
const std::uint32_t kDisconnectByApplication = 11;

}  // namespace

// Clears "sent" while a reply is handled; unless the handling sent a new
// request, the method is reset to none at the end, also on an exception.
class ClientAuthenticator::ReplyGuard {
 public:
  // Clearing "sent" on entry is what lets the destructor tell whether a hook sent something new
  // while the reply was handled.
  explicit ReplyGuard(ClientAuthenticator& owner) : m_owner(owner) { m_owner.m_requestSent = false; }
  ReplyGuard(const ReplyGuard&) = delete;
  ReplyGuard& operator=(const ReplyGuard&) = delete;
  ~ReplyGuard() {
    // Example: OnFailure calls RequestPassword, "sent" is true again and the method stays
    // kAuthPassword; a hook that sends nothing leaves "sent" false and the method becomes 0.
    if (!m_owner.m_requestSent) m_owner.m_method = 0;
  }

  // The strict form: a reply that only an outstanding request can draw.
  void RequireRequest(CryptoPP::byte number) const {
    // Method 0 means no request is outstanding, so a FAILURE or SUCCESS now has nothing to answer.
    if (m_owner.m_method == 0)
      throw CauseToDisconnect(kDisconnectByApplication,
                              "unexpected user authentication message: " + MessageName(number), "en");
  }

 private:
  ClientAuthenticator& m_owner;
};

bool ClientAuthenticator::ProcessUserAuthPacket(CryptoPP::BufferedTransformation& packet) {
  CryptoPP::byte number = 0;
  // The message number comes first; each case then reads its own fields in wire order.
  GetByte(packet, number);
  switch (number) {
    case kMsgUserAuthFailure: {
      const ReplyGuard guard(*this);
      // Checked after the guard is built, so the disconnect thrown here still runs the guard's
      // reset on the way out.
      guard.RequireRequest(number);
      std::string methods;
      bool partialSuccess = false;
      GetStdString(packet, methods);
      // Both fields are read before the hook, so a short packet disconnects and OnFailure is never
      // called.
      GetBoolean(packet, partialSuccess);
      OnFailure(methods, partialSuccess);
      return true;
    }
    case kMsgUserAuthSuccess: {
      const ReplyGuard guard(*this);
      guard.RequireRequest(number);
      // Set before the hook so OnSuccess already sees IsAuthenticated() true.
      m_authenticated = true;
      OnSuccess();
      return true;
    }
    case kMsgUserAuthBanner: {
      // No guard here: a banner may come at any time and leaves the method and "sent" untouched.
      std::string message, language;
      GetByteString(packet, message);
      GetStdString(packet, language);
      OnBanner(message, language);
      return true;
    }
    case kMsgUserAuthMethodReply: {
      const ReplyGuard guard(*this);
      // With method 0, or a method that has no message 60, this returns false and the manager
      // answers the message as unimplemented.
      return ProcessMethodReply(packet);
    }
    case kMsgUserAuthInfoResponse: {
      const ReplyGuard guard(*this);
      // Message 61 counts as a GSSAPI token only during gssapi-with-mic; otherwise it is declined.
      if (m_method != kAuthGssApiWithMic) return false;
      CryptoPP::SecByteBlock token;
      GetByteString(packet, token);
      OnGssApiToken(token);
      return true;
    }
    case kMsgUserAuthGssApiError: {
      // Without a guard, an error leaves the method and "sent" as they are, so the gssapi-with-mic
      // exchange stays open for its next message.
      if (m_method != kAuthGssApiWithMic) return false;
      std::uint32_t majorStatus = 0, minorStatus = 0;
      std::string message, language;
      GetUInt32(packet, majorStatus);
      GetUInt32(packet, minorStatus);
      GetByteString(packet, message);
      GetStdString(packet, language);
      OnGssApiError(majorStatus, minorStatus, message, language);
      return true;
    }
    case kMsgUserAuthGssApiErrTok: {
      if (m_method != kAuthGssApiWithMic) return false;
      CryptoPP::SecByteBlock token;
      GetByteString(packet, token);
      OnGssApiErrTok(token);
      return true;
    }
    default:
      return false;
  }
}

bool ClientAuthenticator::ProcessMethodReply(CryptoPP::BufferedTransformation& packet) {
  // Message 60 means something different for each method, so the method outstanding picks how its
  // fields are read.
  switch (m_method) {
    case kAuthPassword: {
      std::string prompt, language;
      GetByteString(packet, prompt);
      GetStdString(packet, language);
      OnPasswordChangeRequest(prompt, language);
      return true;
    }
    case kAuthPublicKey: {
      std::string algorithm, keyBlob;
      GetStdString(packet, algorithm);
      GetByteString(packet, keyBlob);
      OnPublicKeyOk(algorithm, keyBlob);
      return true;
    }
    case kAuthKeyboardInteractive:
      ProcessKbdiInfoRequest(packet);
      return true;
    case kAuthGssApiWithMic: {
      CryptoPP::OID mechanism;
      // GetOid decodes the DER mechanism; a malformed one throws CryptoPP::BERDecodeErr before the
      // hook is reached.
      GetOid(packet, mechanism);
      OnGssApiResponse(mechanism);
      return true;
    }
    default:
      return false;
  }
}

void ClientAuthenticator::ProcessKbdiInfoRequest(CryptoPP::BufferedTransformation& packet) {
  std::string name, instruction, language;
  std::uint32_t count = 0;
  GetByteString(packet, name);
  GetByteString(packet, instruction);
  GetStdString(packet, language);  // deprecated (RFC 4256, 3.2)
  GetUInt32(packet, count);
  // RFC 4256, 3.4: an empty request is answered with an empty response.
  if (name.empty() && instruction.empty() && count == 0) {
    // SendKbdiInfoResponse goes through StartRequest, so "sent" is true again and the guard keeps
    // the method at kAuthKeyboardInteractive.
    SendKbdiInfoResponse({});
    return;
  }
  // The count is the peer's: nothing is reserved for it, and a packet that
  // ends early ends the loop with the readers' disconnect.
  std::vector<KbdiPrompt> prompts;
  for (std::uint32_t i = 0; i < count; ++i) {
    KbdiPrompt prompt;
    GetByteString(packet, prompt.text);
    GetBoolean(packet, prompt.echo);
    prompts.push_back(std::move(prompt));
  }
  // The hook gets the prompts in the order the server sent them.
  OnKbdiInfoRequest(name, instruction, prompts);
}

// Default hooks ignore the reply; with no new request sent, the guard then resets the method to
// none.
void ClientAuthenticator::OnBanner(const std::string&, const std::string&) {}
void ClientAuthenticator::OnFailure(const std::string&, bool) {}
void ClientAuthenticator::OnSuccess() {}
void ClientAuthenticator::OnPasswordChangeRequest(const std::string&, const std::string&) {}
void ClientAuthenticator::OnPublicKeyOk(const std::string&, const std::string&) {}
void ClientAuthenticator::OnKbdiInfoRequest(const std::string&, const std::string&, const std::vector<KbdiPrompt>&) {}
void ClientAuthenticator::OnGssApiResponse(const CryptoPP::OID&) {}
void ClientAuthenticator::OnGssApiToken(const CryptoPP::ConstByteArrayParameter&) {}
void ClientAuthenticator::OnGssApiError(std::uint32_t, std::uint32_t, const std::string&, const std::string&) {}
void ClientAuthenticator::OnGssApiErrTok(const CryptoPP::ConstByteArrayParameter&) {}

}  // namespace SSH
