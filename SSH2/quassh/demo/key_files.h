#pragma once
// The files the demo programs read: PEM private keys ("-----BEGIN RSA (or
// DSA) PRIVATE KEY-----", unencrypted), one-line public keys ("ssh-rsa
// AAAA... comment", the authorized-keys form) and secrets of one line.
// Failures are std::runtime_error naming the file, and the line ("PATH:LINE: ...")
// of a key the programs cannot take: another kind of PEM key (ssh-keygen's own
// form, say), an encrypted one, a public key of another algorithm (ssh-ed25519).

#include "SSH2/quassh/signer.h"

#include <cryptopp/secblock.h>

#include <memory>
#include <string>
#include <vector>

namespace demo {

std::unique_ptr<Signer> LoadPemKey(const std::string& path);
// The key blobs of the file's lines; blank lines and "#" comments skipped.
std::vector<std::string> LoadPublicKeys(const std::string& path);
// The first line, without its line end.
CryptoPP::SecByteBlock LoadSecret(const std::string& path);

}  // namespace demo
