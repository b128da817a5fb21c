// The messages a client sends (RFC 4252, 5 and 7-8; RFC 4256, 3.1 and 3.4;
// RFC 4462, 3.2-3.9 and 4).
#include "SSH2/quassh/auth/client_authenticator.h"
#include "SSH2/quassh/auth/user_auth_messages.h"
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/ssh_wire.h"
#include "VoRarEzu/text/number_text.h"

#include <cryptopp/filters.h>

namespace SSH {

namespace {

// A request that may carry a user name or password costs the wire as much
// as one of this payload length.
const std::size_t kHiddenRequestLength = 300;

}  // namespace

ClientAuthenticator::ClientAuthenticator() = default;
ClientAuthenticator::~ClientAuthenticator() = default;

CryptoPP::BufferedTransformation& ClientAuthenticator::StartRequest(std::uint32_t kind) {
  // Output() is taken before the fields change, so when it throws for want of a manager the method
  // and "sent" keep their old values.
  CryptoPP::BufferedTransformation& out = Output();
  m_method = kind;
  m_requestSent = true;
  return out;
}

void ClientAuthenticator::PutRequestOpening(CryptoPP::BufferedTransformation& out, const std::string& user,
                                            std::uint32_t kind) {
  PutByte(out, kMsgUserAuthRequest);
  PutByteString(out, user);
  PutCString(out, kConnectionService);
  // The name comes from AuthMethodName; every caller passes a single method bit, so the name is
  // never empty.
  PutStdString(out, AuthMethodName(kind));
}

void ClientAuthenticator::WriteLengthHidden(const std::function<void(CryptoPP::BufferedTransformation&)>& write,
                                            bool flushCompression) {
  // The meter counts every byte passing through to the output, so after the message its total is
  // the request's payload length.
  CryptoPP::MeterFilter meter(new CryptoPP::Redirector(Output()));
  write(meter);
  // MessageEnd passes through the redirector and ends the request message before the IGNORE is
  // sent.
  meter.MessageEnd();
  // The manager sizes the IGNORE from the measured length and the 300-byte target, making the
  // request cost as much of the wire as a 300-byte one.
  m_manager->SendLengthHidingIgnore(static_cast<std::size_t>(meter.GetTotalBytes()), kHiddenRequestLength);
  // The history flush follows the IGNORE and is asked for only by the password requests.
  if (flushCompression) m_manager->FlushCompressionHistory();
}

void ClientAuthenticator::RequestNone(const std::string& user) {
  // The stream StartRequest returns goes unused: WriteLengthHidden writes through its own meter
  // onto Output().
  StartRequest(kAuthNone);
  WriteLengthHidden([&](CryptoPP::BufferedTransformation& out) { PutRequestOpening(out, user, kAuthNone); }, false);
}

void ClientAuthenticator::RequestPassword(const std::string& user, const CryptoPP::ConstByteArrayParameter& password,
                                          bool flushCompression) {
  StartRequest(kAuthPassword);
  WriteLengthHidden(
      [&](CryptoPP::BufferedTransformation& out) {
        PutRequestOpening(out, user, kAuthPassword);
        // Change FALSE: a plain password attempt, with the password as the only field after it.
        PutBoolean(out, false);
        PutSecureString(out, password);
      },
      flushCompression);
}

void ClientAuthenticator::RequestPasswordChange(const std::string& user,
                                                const CryptoPP::ConstByteArrayParameter& oldPassword,
                                                const CryptoPP::ConstByteArrayParameter& newPassword,
                                                bool flushCompression) {
  StartRequest(kAuthPassword);
  WriteLengthHidden(
      [&](CryptoPP::BufferedTransformation& out) {
        PutRequestOpening(out, user, kAuthPassword);
        PutBoolean(out, true);
        PutSecureString(out, oldPassword);
        PutSecureString(out, newPassword);
      },
      flushCompression);
}

void ClientAuthenticator::RequestPublicKeyQuery(const std::string& user, const std::string& algorithm,
                                                const std::string& keyBlob) {
  CryptoPP::BufferedTransformation& out = StartRequest(kAuthPublicKey);
  PutRequestOpening(out, user, kAuthPublicKey);
  // FALSE: no signature follows, so the server may answer PK_OK before the key is used to sign.
  PutBoolean(out, false);
  PutStdString(out, algorithm);
  PutByteString(out, keyBlob);
  out.MessageEnd();
}

void ClientAuthenticator::RequestPublicKeySig(const std::string& user, const std::string& algorithm,
                                              const std::string& keyBlob, const std::string& signature) {
  CryptoPP::BufferedTransformation& out = StartRequest(kAuthPublicKey);
  PutRequestOpening(out, user, kAuthPublicKey);
  // TRUE: the signature blob follows the key blob as its own string.
  PutBoolean(out, true);
  PutStdString(out, algorithm);
  PutByteString(out, keyBlob);
  PutByteString(out, signature);
  out.MessageEnd();
}

void ClientAuthenticator::RequestKbdi(const std::string& user, const std::string& submethods) {
  CryptoPP::BufferedTransformation& out = StartRequest(kAuthKeyboardInteractive);
  PutRequestOpening(out, user, kAuthKeyboardInteractive);
  PutCString(out, "");  // language tag, deprecated (RFC 4256, 3.1)
  PutStdString(out, submethods);
  out.MessageEnd();
}

void ClientAuthenticator::SendKbdiInfoResponse(const std::vector<CryptoPP::ConstByteArrayParameter>& responses) {
  // A response is written as a request, so "sent" is set and the guard on the reply handler keeps
  // keyboard-interactive as the method.
  CryptoPP::BufferedTransformation& out = StartRequest(kAuthKeyboardInteractive);
  PutByte(out, kMsgUserAuthInfoResponse);
  // The count precedes the responses; each response is written as a secure string, in the order
  // given.
  PutUInt32(out, NarrowInt(responses.size()));
  for (const CryptoPP::ConstByteArrayParameter& response : responses) PutSecureString(out, response);
  out.MessageEnd();
}

void ClientAuthenticator::RequestGssApiWithMic(const std::string& user, const std::vector<CryptoPP::OID>& mechanisms) {
  CryptoPP::BufferedTransformation& out = StartRequest(kAuthGssApiWithMic);
  PutRequestOpening(out, user, kAuthGssApiWithMic);
  // The count is the number of mechanisms; each follows DER-encoded through PutOid.
  PutUInt32(out, NarrowInt(mechanisms.size()));
  for (const CryptoPP::OID& mechanism : mechanisms) PutOid(out, mechanism);
  out.MessageEnd();
}

void ClientAuthenticator::SendGssApiToken(const CryptoPP::ConstByteArrayParameter& token) {
  // GSSAPI tokens share number 61 with keyboard-interactive responses; the method set here is what
  // tells the replies apart.
  CryptoPP::BufferedTransformation& out = StartRequest(kAuthGssApiWithMic);
  PutByte(out, kMsgUserAuthInfoResponse);
  PutSecureString(out, token);
  out.MessageEnd();
}

void ClientAuthenticator::SendGssApiErrTok(const CryptoPP::ConstByteArrayParameter& token) {
  // Output() directly, not StartRequest, so the method and "sent" stay as they were.
  CryptoPP::BufferedTransformation& out = Output();
  PutByte(out, kMsgUserAuthGssApiErrTok);
  PutSecureString(out, token);
  out.MessageEnd();
}

void ClientAuthenticator::SendGssApiMic(const CryptoPP::ConstByteArrayParameter& mic) {
  CryptoPP::BufferedTransformation& out = StartRequest(kAuthGssApiWithMic);
  PutByte(out, kMsgUserAuthGssApiMic);
  PutSecureString(out, mic);
  out.MessageEnd();
}

void ClientAuthenticator::SendGssApiExchangeComplete() {
  CryptoPP::BufferedTransformation& out = StartRequest(kAuthGssApiWithMic);
  // Exchange complete carries no fields past its number.
  PutByte(out, kMsgUserAuthGssApiExchangeComplete);
  out.MessageEnd();
}

void ClientAuthenticator::RequestGssApiKeyEx(const std::string& user, const CryptoPP::ConstByteArrayParameter& mic) {
  CryptoPP::BufferedTransformation& out = StartRequest(kAuthGssApiKeyEx);
  PutRequestOpening(out, user, kAuthGssApiKeyEx);
  // The MIC is the only field after the method name.
  PutSecureString(out, mic);
  out.MessageEnd();
}

}  // namespace SSH
