// The property of the SSH engine's server over messages after a real key exchange,
// shared by the fuzz target and the seed-corpus test. An engine client and server (the
// server offering every user-authentication method, ssh_endpoint.h) exchange keys; with
// mode bit 0 the client then logs in with the password. The rest of the input is
// messages, each a 2-byte big-endian length and the payload, which the client's packet
// encoder sends (compressed, enciphered and sealed as negotiated) to the server; what the
// server answers is dropped. Bit 1 turns compression off, bits 2-3 pick the cipher and
// bit 4 the MAC. Only the engine's own disconnect leaves the server's input path.
#pragma once

#include <cstdint>
#include <string>

#include "SSH2/quassh/fuzz/ssh_endpoint.h"

namespace sshprobe {

struct Session {
  explicit Session(uint8_t mode)
      : client(SSH::kSideClient, 3, Cipher(mode), (mode & 16) ? "hmac-md5-96" : "hmac-sha1",
               (mode & 2) ? "none" : "zlib"),
        server(SSH::kSideServer, 4) {}

  static const char* Cipher(uint8_t mode) {
    static const char* const kCiphers[] = {"aes128-cbc", "arcfour", "3des-cbc", "blowfish-cbc"};
    return kCiphers[(mode >> 2) & 3];
  }

  // Moves bytes both ways until nothing moves; false when it never stops.
  bool Pump() {
    for (int round = 0; round < 1000; ++round) {
      const std::string toServer = client.TakeSent(), toClient = server.TakeSent();
      if (toServer.empty() && toClient.empty()) return true;
      server.Receive(toServer);
      client.Receive(toClient);
    }
    return false;
  }

  Endpoint<PlainClient> client;
  Endpoint<AllMethodsServer> server;
};

// "" when the property holds, else what broke it.
inline std::string ProbeSession(const uint8_t* data, size_t size) {
  if (size == 0) return "";
  Session s(data[0]);
  s.server.Start();
  s.client.Start();
  if (!s.Pump() || !s.client.InService() || !s.server.InService())
    return "the key exchange did not complete: " + s.client.broken + s.server.broken;
  if (data[0] & 1) {
    s.client.authenticator.RequestPassword(kUser, CryptoPP::ConstByteArrayParameter(kPassword), false);
    if (!s.Pump() || !s.server.authenticator.IsAuthenticated()) return "the password login failed";
  }
  s.server.TakeSent();
  for (size_t at = 1; at + 2 <= size && !s.server.Ended();) {
    const size_t length = std::min<size_t>(static_cast<size_t>(data[at]) << 8 | data[at + 1], size - at - 2);
    s.client.Send(std::string(reinterpret_cast<const char*>(data + at + 2), length));
    at += 2 + length;
    s.server.Receive(s.client.TakeSent());
    s.server.TakeSent();
  }
  if (!s.client.broken.empty()) return s.client.broken;
  return s.server.broken;
}

}  // namespace sshprobe
