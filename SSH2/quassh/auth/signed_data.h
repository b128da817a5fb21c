#pragma once
// The bytes that prove a user: what a public-key signature covers (RFC 4252,
// 7) and what a GSSAPI MIC covers (RFC 4462, 3.5). Both begin with the
// session identifier as a string, then the request's opening fields for the
// "ssh-connection" service. Neither throws but for a length over 32 bits.

#include <cryptopp/algparam.h>

#include <string>

namespace SSH {

// out becomes: string session id, byte 50, string user, string
// "ssh-connection", string "publickey", boolean TRUE, string algorithm,
// string key blob.
void BuildPublicKeySignatureData(std::string& out, const CryptoPP::ConstByteArrayParameter& sessionId,
                                 const std::string& user, const std::string& algorithm, const std::string& keyBlob);

// out becomes: string session id, byte 50, string user, string
// "ssh-connection", string method name.
void BuildGssApiMicData(std::string& out, const CryptoPP::ConstByteArrayParameter& sessionId, const std::string& user,
                        const std::string& methodName);

}  // namespace SSH
