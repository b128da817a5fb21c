#include "SSH2/quassh/demo/key_files.h"

#include "keys/public_key_text.h"

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>

#include <cryptopp/misc.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace demo {

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

std::unique_ptr<Signer> LoadPemKey(const std::string& path) {
  std::istringstream lines(ReadAll(path));
  std::string line, type, body;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!inside) {
      for (const char* t : {"RSA", "DSA"})
        if (line == std::string("-----BEGIN ") + t + " PRIVATE KEY-----") type = t;
      inside = !type.empty();
    } else if (line.rfind("-----END ", 0) == 0) {
      break;
    } else if (line.find(':') != std::string::npos) {
      throw std::runtime_error(path + ": encrypted keys are not supported");
    } else {
      body += line;
    }
  }
  if (type.empty() || body.empty()) throw std::runtime_error(path + ": no RSA or DSA private key in PEM form");
  std::string der;
  CryptoPP::StringSource decode(body, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(der)));
  auto signer = std::make_unique<Signer>();
  CryptoPP::StringStore source(der);
  signer->LoadFromPem(source, type);
  return signer;
}

std::vector<std::string> LoadPublicKeys(const std::string& path) {
  std::istringstream lines(ReadAll(path));
  std::vector<std::string> blobs;
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#' || line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const CryptoPP::SecByteBlock bytes(reinterpret_cast<const CryptoPP::byte*>(line.data()), line.size());
    const PublicKeyWithComment key = ReadOneLinePublicKey(bytes);
    blobs.emplace_back(reinterpret_cast<const char*>(key.m_blob.data()), key.m_blob.size());
  }
  return blobs;
}

CryptoPP::SecByteBlock LoadSecret(const std::string& path) {
  std::string text = ReadAll(path);
  const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
  CryptoPP::SecByteBlock secret(reinterpret_cast<const CryptoPP::byte*>(text.data()), end);
  CryptoPP::SecureWipeBuffer(reinterpret_cast<CryptoPP::byte*>(text.data()), text.size());
  return secret;
}

}  // namespace demo
