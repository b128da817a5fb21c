// What a server sends (RFC 4252, 5.1-5.4 and 7-8; RFC 4256, 3.2; RFC 4462,
// 3.3-3.9), the end of a method, and the hooks' defaults.
#include "SSH2/quassh/auth/server_authenticator.h"
#include "SSH2/quassh/auth/user_auth_messages.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/trace_scope.h"
#include "VoRarEzu/text/number_text.h"

namespace SSH {

CryptoPP::BufferedTransformation& ServerAuthenticator::StartReply(const char* writer) const {
  // The trace names only the writer, so it carries no field of the message.
  TraceScope(GetLogSink()).Trace(std::string("In ") + writer + "()");
  // Output() is reached after the trace, so a writer without a manager throws before writing or
  // changing any state.
  return Output();
}

void ServerAuthenticator::EndMethod() {
  // OnUserAuthMethodEnd runs before the reset, so the hook still sees GetMethod() and
  // GetUserName() of the method that is ending.
  TraceScope(GetLogSink()).Trace("Calling OnUserAuthMethodEnd()");
  OnUserAuthMethodEnd();
  m_method = 0;
  m_userName.reset();
}

void ServerAuthenticator::SendUserAuthBanner(const std::string& message, const std::string& language) {
  CryptoPP::BufferedTransformation& out = StartReply("SendUserAuthBanner");
  PutByte(out, kMsgUserAuthBanner);
  PutByteString(out, message);
  PutStdString(out, language);
  out.MessageEnd();
}

void ServerAuthenticator::SendUserAuthFailure(bool partialSuccess) {
  CryptoPP::BufferedTransformation& out = StartReply("SendUserAuthFailure");
  PutByte(out, kMsgUserAuthFailure);
  // The list is always every enabled method, whatever the method that failed: with password and
  // publickey enabled it reads "publickey,password".
  PutStdString(out, AuthMethodListText(m_enabledMethods));
  PutBoolean(out, partialSuccess);
  out.MessageEnd();
  // The method ends only after the message is complete, so OnUserAuthMethodEnd runs with the
  // FAILURE already written.
  EndMethod();
}

void ServerAuthenticator::SendUserAuthSuccess() {
  CryptoPP::BufferedTransformation& out = StartReply("SendUserAuthSuccess");
  // Marked after StartReply, so a missing manager throws before the connection counts as
  // authenticated and before the SUCCESS is written.
  m_authenticated = true;
  PutByte(out, kMsgUserAuthSuccess);
  out.MessageEnd();
  EndMethod();
}

void ServerAuthenticator::SendUserAuth_Password_ChangeReq(const std::string& prompt, const std::string& language) {
  CryptoPP::BufferedTransformation& out = StartReply("SendUserAuth_Password_ChangeReq");
  PutByte(out, kMsgUserAuthMethodReply);
  PutByteString(out, prompt);
  PutStdString(out, language);
  out.MessageEnd();
  // The change request ends the method; the client's next "password" request with change TRUE
  // starts a new one.
  EndMethod();
}

void ServerAuthenticator::SendUserAuth_PublicKey_PkOk(const std::string& algorithm, const std::string& keyBlob) {
  CryptoPP::BufferedTransformation& out = StartReply("SendUserAuth_PublicKey_PkOk");
  PutByte(out, kMsgUserAuthMethodReply);
  PutStdString(out, algorithm);
  PutByteString(out, keyBlob);
  out.MessageEnd();
  // PK_OK ends the method too; the signed request that follows arrives as a new request.
  EndMethod();
}

void ServerAuthenticator::SendUserAuth_Kbdi_InfoRequest(const std::string& name, const std::string& instruction,
                                                        const std::vector<KbdiPrompt>& prompts) {
  // No EndMethod: the method stays in progress so the client's INFO_RESPONSE (61) still counts.
  CryptoPP::BufferedTransformation& out = StartReply("SendUserAuth_Kbdi_InfoRequest");
  PutByte(out, kMsgUserAuthMethodReply);
  PutByteString(out, name);
  PutByteString(out, instruction);
  PutCString(out, "");  // language tag, deprecated (RFC 4256, 3.2)
  // The count comes before the prompts; each prompt is its text then its echo flag.
  PutUInt32(out, NarrowInt(prompts.size()));
  for (const KbdiPrompt& prompt : prompts) {
    PutByteString(out, prompt.text);
    PutBoolean(out, prompt.echo);
  }
  out.MessageEnd();
}

void ServerAuthenticator::SendUserAuth_GssApiWithMic_Response(const CryptoPP::OID& mechanism) {
  // Like the other GSSAPI writers, this keeps the method in progress for the client's token, MIC
  // or completion messages.
  CryptoPP::BufferedTransformation& out = StartReply("SendUserAuth_GssApiWithMic_Response");
  PutByte(out, kMsgUserAuthMethodReply);
  PutOid(out, mechanism);
  out.MessageEnd();
}

void ServerAuthenticator::SendUserAuth_GssApiWithMic_Token(const CryptoPP::ConstByteArrayParameter& token) {
  CryptoPP::BufferedTransformation& out = StartReply("SendUserAuth_GssApiWithMic_Token");
  PutByte(out, kMsgUserAuthInfoResponse);
  PutSecureString(out, token);
  out.MessageEnd();
}

void ServerAuthenticator::SendUserAuth_GssApiWithMic_ErrTok(const CryptoPP::ConstByteArrayParameter& token) {
  CryptoPP::BufferedTransformation& out = StartReply("SendUserAuth_GssApiWithMic_ErrTok");
  PutByte(out, kMsgUserAuthGssApiErrTok);
  PutSecureString(out, token);
  out.MessageEnd();
}

void ServerAuthenticator::SendUserAuth_GssApiWithMic_Error(std::uint32_t majorStatus, std::uint32_t minorStatus,
                                                           const std::string& message, const std::string& language) {
  CryptoPP::BufferedTransformation& out = StartReply("SendUserAuth_GssApiWithMic_Error");
  // Leaves the method in progress; the hooks decide what follows.
  PutByte(out, kMsgUserAuthGssApiError);
  PutUInt32(out, majorStatus);
  PutUInt32(out, minorStatus);
  PutByteString(out, message);
  PutStdString(out, language);
  out.MessageEnd();
}

void ServerAuthenticator::OnUserAuthMethodStart() {}
void ServerAuthenticator::OnUserAuthMethodEnd() {}
void ServerAuthenticator::OnUnsupportedAuthMethod(const std::string&) {}
// Accepting every method and user name by default leaves the refusing to the Handle hooks below.
bool ServerAuthenticator::CheckMethodAndUserName() { return true; }
// Every default handler answers FAILURE, which ends the method, so a program that overrides
// nothing admits no user.
void ServerAuthenticator::HandleUserAuth_None() { SendUserAuthFailure(false); }
void ServerAuthenticator::HandleUserAuth_Password(const CryptoPP::ConstByteArrayParameter&) {
  SendUserAuthFailure(false);
}
void ServerAuthenticator::HandleUserAuth_PasswordChange(const CryptoPP::ConstByteArrayParameter&,
                                                        const CryptoPP::ConstByteArrayParameter&) {
  SendUserAuthFailure(false);
}
void ServerAuthenticator::HandleUserAuth_PublicKey(const std::string&, const std::string&) {
  SendUserAuthFailure(false);
}
void ServerAuthenticator::HandleUserAuth_PublicKeySig(const std::string&, const std::string&, const std::string&) {
  SendUserAuthFailure(false);
}
void ServerAuthenticator::HandleUserAuth_Kbdi(const std::string&) { SendUserAuthFailure(false); }
void ServerAuthenticator::HandleUserAuth_Kbdi_InfoResponse(const std::vector<CryptoPP::ConstByteArrayParameter>&) {
  SendUserAuthFailure(false);
}
void ServerAuthenticator::HandleUserAuth_GssApiWithMic(const std::vector<CryptoPP::OID>&, std::uint32_t) {
  SendUserAuthFailure(false);
}
void ServerAuthenticator::HandleUserAuth_GssApiWithMic_Token(const CryptoPP::ConstByteArrayParameter&) {
  SendUserAuthFailure(false);
}
// Unlike the Handle hooks, this default writes nothing in answer to the client's error token.
void ServerAuthenticator::OnUserAuth_GssApiWithMic_ErrTok(const CryptoPP::ConstByteArrayParameter&) {}
void ServerAuthenticator::HandleUserAuth_GssApiWithMic_Mic(const CryptoPP::ConstByteArrayParameter&) {
  SendUserAuthFailure(false);
}
// The completed exchange is answered with FAILURE by default; a server must override this to admit
// a GSSAPI user.
void ServerAuthenticator::HandleUserAuth_GssApiWithMic_ExchangeComplete() { SendUserAuthFailure(false); }
void ServerAuthenticator::HandleUserAuth_GssApiKeyEx(const CryptoPP::ConstByteArrayParameter&) {
  SendUserAuthFailure(false);
}

}  // namespace SSH
