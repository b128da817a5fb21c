/*
 * Builds the byte strings that a public-key signature and a GSSAPI MIC are computed over. Both
 * start with the fields written by PutRequestOpening. Each function writes into a local string
 * through a StringSink and then swaps it into out, so out changes only once the whole layout has
 * been written.
 */
#include "SSH2/quassh/auth/signed_data.h"

#include "SSH2/quassh/auth/auth_methods.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/message_numbers.h"

#include <cryptopp/filters.h>

namespace SSH {

namespace {

// The fields both layouts open with.
void PutRequestOpening(CryptoPP::BufferedTransformation& out, const CryptoPP::ConstByteArrayParameter& sessionId,
                       const std::string& user, const std::string& methodName) {
  // The session id comes first as a length-prefixed string, ahead of the request's own message
  // number.
  PutSecureString(out, sessionId);
  PutByte(out, kMsgUserAuthRequest);
  PutByteString(out, user);
  PutCString(out, kConnectionService);
  PutStdString(out, methodName);
}

}  // namespace

void BuildPublicKeySignatureData(std::string& out, const CryptoPP::ConstByteArrayParameter& sessionId,
                                 const std::string& user, const std::string& algorithm, const std::string& keyBlob) {
  std::string data;
  CryptoPP::StringSink sink(data);
  PutRequestOpening(sink, sessionId, user, AuthMethodName(kAuthPublicKey));
  PutBoolean(sink, true);
  PutStdString(sink, algorithm);
  PutByteString(sink, keyBlob);
  out.swap(data);
}

void BuildGssApiMicData(std::string& out, const CryptoPP::ConstByteArrayParameter& sessionId, const std::string& user,
                        const std::string& methodName) {
  std::string data;
  CryptoPP::StringSink sink(data);
  PutRequestOpening(sink, sessionId, user, methodName);
  out.swap(data);
}

}  // namespace SSH
