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

// "PATH:LINE: ", the start of a message about one line of a file.
std::string At(const std::string& path, int line) { return path + ":" + std::to_string(line) + ": "; }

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
  std::string line, type, body, other;
  int number = 0, begin = 0, otherLine = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!begin) {
      if (line.rfind("-----BEGIN ", 0) != 0) continue;
      for (const char* t : {"RSA", "DSA"})
        if (line == std::string("-----BEGIN ") + t + " PRIVATE KEY-----") type = t;
      if (!type.empty()) {
        begin = number;
      } else if (other.empty()) {
        other = line.substr(11, line.find("-----", 11) - 11);
        otherLine = number;
      }
    } else if (line.rfind("-----END ", 0) == 0) {
      break;
    } else if (line.find(':') != std::string::npos) {
      throw std::runtime_error(At(path, number) + "encrypted keys are not supported");
    } else {
      body += line;
    }
  }
  if (type.empty() && !other.empty())
    throw std::runtime_error(At(path, otherLine) + "an " + other +
                             "; the demo programs take RSA or DSA private keys in PEM form (ssh-keygen -t rsa -m PEM)");
  if (type.empty() || body.empty()) throw std::runtime_error(path + ": no RSA or DSA private key in PEM form");
  try {
    std::string der;
    CryptoPP::StringSource decode(body, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(der)));
    auto signer = std::make_unique<Signer>();
    CryptoPP::StringStore source(der);
    signer->LoadFromPem(source, type);
    return signer;
  } catch (const std::exception& e) {
    throw std::runtime_error(At(path, begin) + e.what());
  }
}

std::vector<std::string> LoadPublicKeys(const std::string& path) {
  std::istringstream lines(ReadAll(path));
  std::vector<std::string> blobs;
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (line.empty() || line[0] == '#' || line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const CryptoPP::SecByteBlock bytes(reinterpret_cast<const CryptoPP::byte*>(line.data()), line.size());
    try {
      const PublicKeyWithComment key = ReadOneLinePublicKey(bytes);
      blobs.emplace_back(reinterpret_cast<const char*>(key.m_blob.data()), key.m_blob.size());
    } catch (const std::exception& e) {
      const std::string algorithm = line.substr(0, line.find_first_of(" \t\r"));
      if (algorithm == "ssh-rsa" || algorithm == "ssh-dss") throw std::runtime_error(At(path, number) + e.what());
      throw std::runtime_error(At(path, number) + "unsupported algorithm \"" + algorithm.substr(0, 40) +
                               "\" (ssh-rsa and ssh-dss keys only)");
    }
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
