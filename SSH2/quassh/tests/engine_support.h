#pragma once
// Shared pieces of the engine tests: caught failures, host keys made by
// ssh-keygen, and byte strings written by the wire helpers.

#include "SSH2/quassh/signer.h"
#include "SSH2/quassh/ssh_err.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/kex_handler.h"
#include "testing/hex.h"
#include "testing/judges.h"
#include "testing/keygen_keys.h"
#include "testing/temp_dir.h"
#include "testing/thrown.h"

#include <cryptopp/filters.h>
#include <cryptopp/sha.h>
#include <gtest/gtest.h>

#include <cctype>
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

using qtest::Thrown;

// The bytes that write puts into a sink.
inline std::string Encoded(const std::function<void(CryptoPP::BufferedTransformation&)>& write) {
  std::string bytes;
  CryptoPP::StringSink sink(bytes);
  write(sink);
  return bytes;
}

// Puts the bytes into a stream, with a message end when asked.
inline void Put(CryptoPP::BufferedTransformation& target, const std::string& bytes, bool messageEnd = false) {
  target.Put2(reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size(), messageEnd ? -1 : 0, true);
}

// Everything the stream holds, taken out.
inline std::string Drain(CryptoPP::BufferedTransformation& source) {
  std::string bytes(static_cast<std::size_t>(source.MaxRetrievable()), '\0');
  source.Get(reinterpret_cast<CryptoPP::byte*>(bytes.data()), bytes.size());
  return bytes;
}

// Upper-case hex of the bytes, as the engine's logs write it.
inline std::string UpperHex(const std::string& bytes) {
  std::string hex = qtest::Hex(bytes);
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
}

// The unsigned big-endian bytes of a number in hex, as the oracle scripts read it.
inline std::string MpintHex(const CryptoPP::Integer& value) {
  std::string bytes(value.MinEncodedSize(), '\0');
  value.Encode(reinterpret_cast<CryptoPP::byte*>(bytes.data()), bytes.size());
  return qtest::Hex(bytes);
}

// SSH_MSG_USERAUTH_REQUEST of "user" for "ssh-connection" with the method,
// followed by the method's own fields as given.
inline std::string UserAuthRequest(const std::string& method, const std::string& rest = "") {
  return Encoded([&](CryptoPP::BufferedTransformation& out) {
    SSH::PutByte(out, 50);
    SSH::PutStdString(out, "user");
    SSH::PutStdString(out, "ssh-connection");
    SSH::PutStdString(out, method);
    SSH::PutRaw(out, rest.data(), rest.size());
  });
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
    const qtest::TempDir dir("hostkey");
    const std::string path = qtest::MakeKeygenKey(dir, "key", type, 0, "", "-m PEM").privatePath;
    const std::string body = qtest::Shell("sed '1d;$d' " + qtest::Quote(path) + " | base64 -d");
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
