#pragma once
// The client side of user authentication (RFC 4252, 4256, 4462): writes every
// request and follow-up message a client sends, and turns the server's
// replies into calls of its hooks. A client program derives from it, answers
// the hooks and picks the methods; the class itself never picks one.
//
// One request is outstanding at a time. Each request writer records its
// method and that a request went out. A reply clears "sent"; if the hook that
// handles it sends nothing new, the method is reset to none when the reply is
// done, so a hook that answers at once keeps the exchange alive under its own
// method. A FAILURE or SUCCESS with no method outstanding is
// CauseToDisconnect(11, "unexpected user authentication message: " + the
// message's name, "en"). Short fields are the wire readers' CauseToDisconnect
// (2, "unexpected end of packet"); a malformed mechanism identifier is
// CryptoPP::BERDecodeErr; neither reaches a hook. Exceptions of hooks pass.
//
// Texts (user names, passwords, prompts, banners) are bytes as given or
// received. Every writer throws CryptoPP::InvalidArgument "UserAuthHandler:
// no manager" before a manager holds the authenticator.

#include "SSH2/quassh/auth/auth_methods.h"
#include "SSH2/quassh/auth/user_auth_handler.h"

#include <cryptopp/algparam.h>
#include <cryptopp/asn.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace SSH {

class ClientAuthenticator : public virtual UserAuthHandler {
 public:
  // No method, no request outstanding, not authenticated.
  ClientAuthenticator();
  ~ClientAuthenticator() override;

  // The method of the exchange in progress (a kAuth... bit); 0 for none.
  std::uint32_t GetMethod() const { return m_method; }
  // Whether a request went out since the last reply began to be handled.
  bool IsRequestSent() const { return m_requestSent; }

  // ---- requests: each sets the method shown and "sent", then writes one message ----

  // "none" (kAuthNone). Followed by an SSH_MSG_IGNORE that makes it cost as
  // much of the wire as a 300-byte request, as are the two password requests.
  void RequestNone(const std::string& user);
  // "password" (kAuthPassword), change FALSE. flushCompression: then push the
  // password out of the compressor's history (two large IGNOREs, only while
  // the outgoing direction compresses).
  void RequestPassword(const std::string& user, const CryptoPP::ConstByteArrayParameter& password,
                       bool flushCompression);
  // "password", change TRUE: the old password, then the new one.
  void RequestPasswordChange(const std::string& user, const CryptoPP::ConstByteArrayParameter& oldPassword,
                             const CryptoPP::ConstByteArrayParameter& newPassword, bool flushCompression);
  // "publickey" (kAuthPublicKey) without a signature: may this key sign?
  void RequestPublicKeyQuery(const std::string& user, const std::string& algorithm, const std::string& keyBlob);
  // "publickey" with the signature blob over BuildPublicKeySignatureData.
  void RequestPublicKeySig(const std::string& user, const std::string& algorithm, const std::string& keyBlob,
                           const std::string& signature);
  // "keyboard-interactive" (kAuthKeyboardInteractive), empty language tag.
  void RequestKbdi(const std::string& user, const std::string& submethods);
  // SSH_MSG_USERAUTH_INFO_RESPONSE (61), kAuthKeyboardInteractive.
  void SendKbdiInfoResponse(const std::vector<CryptoPP::ConstByteArrayParameter>& responses);
  // "gssapi-with-mic" (kAuthGssApiWithMic): the mechanisms, DER-encoded.
  void RequestGssApiWithMic(const std::string& user, const std::vector<CryptoPP::OID>& mechanisms);
  // GSSAPI token (61), kAuthGssApiWithMic.
  void SendGssApiToken(const CryptoPP::ConstByteArrayParameter& token);
  // GSSAPI error token (65); method and "sent" stay as they are.
  void SendGssApiErrTok(const CryptoPP::ConstByteArrayParameter& token);
  // GSSAPI MIC (66), kAuthGssApiWithMic.
  void SendGssApiMic(const CryptoPP::ConstByteArrayParameter& mic);
  // GSSAPI exchange complete (63), kAuthGssApiWithMic.
  void SendGssApiExchangeComplete();
  // "gssapi-keyex" (kAuthGssApiKeyEx) with the MIC over BuildGssApiMicData.
  void RequestGssApiKeyEx(const std::string& user, const CryptoPP::ConstByteArrayParameter& mic);

  // FAILURE, SUCCESS, BANNER and the replies of the method outstanding; false
  // for anything else (the manager answers SSH_MSG_UNIMPLEMENTED).
  bool ProcessUserAuthPacket(CryptoPP::BufferedTransformation& packet) override;

  // ---- hooks; each does nothing ----

  // SSH_MSG_USERAUTH_BANNER, in any state.
  virtual void OnBanner(const std::string& message, const std::string& language);
  // SSH_MSG_USERAUTH_FAILURE: the methods that can continue, as received.
  virtual void OnFailure(const std::string& methods, bool partialSuccess);
  // SSH_MSG_USERAUTH_SUCCESS; IsAuthenticated() is already true.
  virtual void OnSuccess();
  // Message 60 after a password request: the server wants a new password.
  virtual void OnPasswordChangeRequest(const std::string& prompt, const std::string& language);
  // Message 60 after a public-key query: the key may sign.
  virtual void OnPublicKeyOk(const std::string& algorithm, const std::string& keyBlob);
  // Message 60 in keyboard-interactive, unless it is empty (no name, no
  // instruction, no prompt): that one is answered with no responses at once.
  virtual void OnKbdiInfoRequest(const std::string& name, const std::string& instruction,
                                 const std::vector<KbdiPrompt>& prompts);
  // Message 60 in gssapi-with-mic: the mechanism the server chose.
  virtual void OnGssApiResponse(const CryptoPP::OID& mechanism);
  // Messages 61, 64 and 65 in gssapi-with-mic.
  virtual void OnGssApiToken(const CryptoPP::ConstByteArrayParameter& token);
  virtual void OnGssApiError(std::uint32_t majorStatus, std::uint32_t minorStatus, const std::string& message,
                             const std::string& language);
  virtual void OnGssApiErrTok(const CryptoPP::ConstByteArrayParameter& token);

 private:
  class ReplyGuard;

  // Records the method and that a request went out; the stream to write to.
  CryptoPP::BufferedTransformation& StartRequest(std::uint32_t kind);
  // Byte 50, user, "ssh-connection" and the method's name.
  static void PutRequestOpening(CryptoPP::BufferedTransformation& out, const std::string& user, std::uint32_t kind);
  // Writes a message that may reveal a user name or password by its length,
  // then the IGNORE that hides the length and, if asked, the history flush.
  void WriteLengthHidden(const std::function<void(CryptoPP::BufferedTransformation&)>& write, bool flushCompression);

  // Message 60, by the method outstanding.
  bool ProcessMethodReply(CryptoPP::BufferedTransformation& packet);
  void ProcessKbdiInfoRequest(CryptoPP::BufferedTransformation& packet);

  std::uint32_t m_method = 0;
  bool m_requestSent = false;
};

}  // namespace SSH
