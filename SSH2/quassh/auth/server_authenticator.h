#pragma once
// The server side of user authentication (RFC 4252, 4256, 4462): parses every
// message a client sends, keeps the method in progress and its user name,
// hands each step to a hook and writes every reply. A server program derives
// from it and decides in the hooks, answering through the writers; the class
// itself admits nobody.
//
// A request with a known method starts the method (OnUserAuthMethodStart);
// it ends (OnUserAuthMethodEnd, then no method and no user name) with a
// FAILURE, SUCCESS, password change request or PK_OK written, a GSSAPI error
// token received, or the next request. Follow-up messages (61, 63, 65, 66)
// count only while their method is in progress. A request for a service
// other than "ssh-connection" is CauseToDisconnect(7, "", "en"); short fields
// are the wire readers' CauseToDisconnect(2, "unexpected end of packet").
// Exceptions of hooks pass. Every step is traced on the transport's log sink
// (names of user, service and method only, never a secret). The writers throw
// CryptoPP::InvalidArgument "UserAuthHandler: no manager" before a manager
// holds the authenticator.

#include "SSH2/quassh/auth/auth_methods.h"
#include "SSH2/quassh/auth/user_auth_handler.h"

#include <cryptopp/algparam.h>
#include <cryptopp/asn.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace SSH {

class TraceScope;

class ServerAuthenticator : public virtual UserAuthHandler {
 public:
  // enabledMethods: the kAuth... bits offered. No method in progress, no user
  // name, not authenticated.
  explicit ServerAuthenticator(std::uint32_t enabledMethods);
  ~ServerAuthenticator() override;

  // The methods offered, also the list of every FAILURE.
  std::uint32_t GetEnabledMethods() const { return m_enabledMethods; }
  void SetEnabledMethods(std::uint32_t enabledMethods) { m_enabledMethods = enabledMethods; }
  // The method in progress (a kAuth... bit); 0 between methods.
  std::uint32_t GetMethod() const { return m_method; }
  // The user of the method in progress, bytes as received; absent between methods.
  const std::optional<std::string>& GetUserName() const { return m_userName; }

  // False for a follow-up outside its method and for any number but 50, 61,
  // 63, 65 and 66 (the manager answers SSH_MSG_UNIMPLEMENTED).
  bool ProcessUserAuthPacket(CryptoPP::BufferedTransformation& packet) override;

  // ---- replies; each writes one message ----

  void SendUserAuthBanner(const std::string& message, const std::string& language);
  // Lists the enabled methods; ends the method.
  void SendUserAuthFailure(bool partialSuccess);
  // Marks the connection authenticated first; ends the method.
  void SendUserAuthSuccess();
  // Message 60 of "password": the password must change. Ends the method.
  void SendUserAuth_Password_ChangeReq(const std::string& prompt, const std::string& language);
  // Message 60 of "publickey": this key may sign. Ends the method.
  void SendUserAuth_PublicKey_PkOk(const std::string& algorithm, const std::string& keyBlob);
  // Message 60 of "keyboard-interactive", with an empty language tag.
  void SendUserAuth_Kbdi_InfoRequest(const std::string& name, const std::string& instruction,
                                     const std::vector<KbdiPrompt>& prompts);
  // Messages 60, 61, 65 and 64 of "gssapi-with-mic".
  void SendUserAuth_GssApiWithMic_Response(const CryptoPP::OID& mechanism);
  void SendUserAuth_GssApiWithMic_Token(const CryptoPP::ConstByteArrayParameter& token);
  void SendUserAuth_GssApiWithMic_ErrTok(const CryptoPP::ConstByteArrayParameter& token);
  void SendUserAuth_GssApiWithMic_Error(std::uint32_t majorStatus, std::uint32_t minorStatus,
                                        const std::string& message, const std::string& language);

  // ---- public-key helpers; neither throws ----

  // Whether the blob opens with the string algorithm and that is "ssh-rsa"
  // or "ssh-dss"; false also when the blob is cut short.
  static bool IsValidPublicKeyBlob(const std::string& algorithm, const std::string& keyBlob);
  // Whether signatureBlob is algorithm's signature, by the key of keyBlob,
  // over BuildPublicKeySignatureData of this session for user, algorithm and
  // key; both blobs must name algorithm. False on any failure.
  bool VerifyPublicKeySignature(const std::string& user, const std::string& algorithm, const std::string& keyBlob,
                                const std::string& signatureBlob) const;

  // ---- hooks ----
  // Notifications do nothing; CheckMethodAndUserName answers true; every
  // HandleUserAuth_... answers SendUserAuthFailure(false).

  virtual void OnUserAuthMethodStart();
  // Also after an unsupported method, which had no start.
  virtual void OnUserAuthMethodEnd();
  virtual void OnUnsupportedAuthMethod(const std::string& method);
  // Before the method's fields are read; false rejects the request.
  virtual bool CheckMethodAndUserName();
  virtual void HandleUserAuth_None();
  virtual void HandleUserAuth_Password(const CryptoPP::ConstByteArrayParameter& password);
  virtual void HandleUserAuth_PasswordChange(const CryptoPP::ConstByteArrayParameter& oldPassword,
                                             const CryptoPP::ConstByteArrayParameter& newPassword);
  virtual void HandleUserAuth_PublicKey(const std::string& algorithm, const std::string& keyBlob);
  virtual void HandleUserAuth_PublicKeySig(const std::string& algorithm, const std::string& keyBlob,
                                           const std::string& signatureBlob);
  virtual void HandleUserAuth_Kbdi(const std::string& submethods);
  virtual void HandleUserAuth_Kbdi_InfoResponse(const std::vector<CryptoPP::ConstByteArrayParameter>& responses);
  // The mechanisms that decoded, and how many did not.
  virtual void HandleUserAuth_GssApiWithMic(const std::vector<CryptoPP::OID>& mechanisms, std::uint32_t failedCount);
  virtual void HandleUserAuth_GssApiWithMic_Token(const CryptoPP::ConstByteArrayParameter& token);
  virtual void OnUserAuth_GssApiWithMic_ErrTok(const CryptoPP::ConstByteArrayParameter& token);
  virtual void HandleUserAuth_GssApiWithMic_Mic(const CryptoPP::ConstByteArrayParameter& mic);
  virtual void HandleUserAuth_GssApiWithMic_ExchangeComplete();
  virtual void HandleUserAuth_GssApiKeyEx(const CryptoPP::ConstByteArrayParameter& mic);

 private:
  void ProcessRequest(CryptoPP::BufferedTransformation& packet, const TraceScope& trace);
  // The method's own fields and its hook.
  void ProcessMethodFields(std::uint32_t kind, CryptoPP::BufferedTransformation& packet, const TraceScope& trace);
  void ProcessKbdiInfoResponse(CryptoPP::BufferedTransformation& packet, const TraceScope& trace);
  // OnUserAuthMethodEnd, then no method and no user name.
  void EndMethod();
  // Traces "In " + writer + "()"; the stream to write to.
  CryptoPP::BufferedTransformation& StartReply(const char* writer) const;

  std::uint32_t m_method = 0;
  std::optional<std::string> m_userName;
  std::uint32_t m_enabledMethods;
};

}  // namespace SSH
