#pragma once
// Shared pieces of the engine tests: caught failures, host keys made by
// ssh-keygen, and byte strings written by the wire helpers.

#include "SSH2/quassh/signer.h"
#include "SSH2/quassh/ssh_err.h"
#include "SSH2/quassh/transport/kex_handler.h"
#include "test_bytes.h"

#include <cryptopp/filters.h>
#include <cryptopp/sha.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace enginetest {

// "reason: description" of the CauseToDisconnect that body throws; "" when it
// throws nothing (other exceptions pass).
inline std::string Disconnect(const std::function<void()>& body) {
  try {
    body();
  } catch (const SSH::CauseToDisconnect& e) {
    EXPECT_EQ(e.Language(), "en");
    return std::to_string(e.ReasonCode()) + ": " + e.Description();
  }
  return "";
}

// what() of the exception of type E that body throws; "" when it throws nothing.
template <class E>
std::string Thrown(const std::function<void()>& body) {
  try {
    body();
  } catch (const E& e) {
    return e.what();
  }
  return "";
}

// The bytes that write puts into a sink.
inline std::string Encoded(const std::function<void(CryptoPP::BufferedTransformation&)>& write) {
  std::string bytes;
  CryptoPP::StringSink sink(bytes);
  write(sink);
  return bytes;
}

// A handler that only answers the transport's questions.
class FakeKexHandler : public SSH::KexHandler {
 public:
  FakeKexHandler(const std::string& names, std::uint32_t side, bool reusable = true, bool withoutHostKey = false)
      : KexHandler(names), m_side(side), m_reusable(reusable), m_withoutHostKey(withoutHostKey) {}
  std::uint32_t GetSide() const override { return m_side; }
  bool UsableForReexchange() const override { return m_reusable; }
  bool WorksWithoutHostKey() const override { return m_withoutHostKey; }
  void StartKeyExchange(CryptoPP::BufferedTransformation&) override {}
  bool ProcessKexPacket(CryptoPP::BufferedTransformation&, CryptoPP::BufferedTransformation&) override { return true; }
  CryptoPP::HashTransformation& GetHash() override { return m_hash; }

 private:
  std::uint32_t m_side;
  bool m_reusable;
  bool m_withoutHostKey;
  CryptoPP::SHA1 m_hash;
};

// A host key that ssh-keygen makes ("dsa" or "rsa", PEM), loaded once per test
// program; its files are gone once it is loaded.
inline const Signer& KeygenSigner(const std::string& type) {
  auto make = [](const std::string& type) {
    char dir[] = "/tmp/quarvel-hostkey-XXXXXX";
    if (!::mkdtemp(dir)) throw std::runtime_error("mkdtemp failed");
    const std::string path = std::string(dir) + "/key";
    sshtest::Run("ssh-keygen -q -t " + type + " -m PEM -N '' -f '" + path + "'");
    const std::string body = sshtest::Run("sed '1d;$d' '" + path + "' | base64 -d");
    sshtest::Run("rm -rf '" + std::string(dir) + "'");
    auto signer = std::make_unique<Signer>();
    CryptoPP::StringSource in(body, true);
    signer->LoadFromPem(in, type == "dsa" ? "DSA" : "RSA");
    return signer;
  };
  static const std::unique_ptr<Signer> dsa = make("dsa");
  static const std::unique_ptr<Signer> rsa = make("rsa");
  return type == "dsa" ? *dsa : *rsa;
}

}  // namespace enginetest
