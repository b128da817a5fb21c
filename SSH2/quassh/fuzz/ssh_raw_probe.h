// The property of the SSH engine over raw bytes from its peer, shared by the fuzz target
// and the seed-corpus test: the rest of the input goes to a fresh server (mode bit 0
// clear), which offers every user-authentication method, or to a fresh client that has
// sent its version and KEXINIT, as the socket gives it in pieces of 1 + bits 1-7 bytes.
// Only the engine's own disconnect leaves the input path (ssh_endpoint.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "SSH2/quassh/fuzz/ssh_endpoint.h"

namespace sshprobe {

template <class Side>
std::string Feed(Side& side, const std::string& bytes, size_t piece) {
  side.Start();
  side.TakeSent();
  for (size_t at = 0; at < bytes.size() && !side.Ended(); at += piece) {
    side.Receive(bytes.substr(at, piece));
    side.TakeSent();
  }
  return side.broken;
}

// What a client and a server of ProbeRaw's kind send each other in a whole session:
// the key exchange, a password login, then the client's `messages`, whose answers the
// client does not read. The run repeats exactly (FixedRandom), so either side's bytes
// replay to a fresh peer of that kind.
struct Transcript {
  std::string toServer, toClient;
};

inline Transcript Record(const std::vector<std::string>& messages) {
  Endpoint<PlainClient> client(SSH::kSideClient, 1);
  Endpoint<AllMethodsServer> server(SSH::kSideServer, 2);
  Transcript t;
  const auto pump = [&] {
    for (int round = 0; round < 1000; ++round) {
      const std::string toServer = client.TakeSent(), toClient = server.TakeSent();
      if (toServer.empty() && toClient.empty()) return;
      t.toServer += toServer;
      t.toClient += toClient;
      server.Receive(toServer);
      client.Receive(toClient);
    }
  };
  server.Start();
  client.Start();
  pump();
  client.authenticator.RequestPassword(kUser, CryptoPP::ConstByteArrayParameter(kPassword), false);
  pump();
  for (const std::string& message : messages) {
    client.Send(message);
    const std::string sent = client.TakeSent();
    t.toServer += sent;
    server.Receive(sent);
    t.toClient += server.TakeSent();
  }
  return t;
}

// "" when the property holds, else what broke it.
inline std::string ProbeRaw(const uint8_t* data, size_t size) {
  if (size == 0) return "";
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t piece = 1 + (data[0] >> 1);
  if (data[0] & 1) {
    Endpoint<PlainClient> client(SSH::kSideClient, 1);
    return Feed(client, bytes, piece);
  }
  Endpoint<AllMethodsServer> server(SSH::kSideServer, 2);
  return Feed(server, bytes, piece);
}

}  // namespace sshprobe
