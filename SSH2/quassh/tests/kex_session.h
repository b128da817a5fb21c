#pragma once
// Two transports, a client and a server, running key exchanges through
// message queues the way the session manager drives them.

#include "SSH2/quassh/transport/dh_kex_handler.h"
#include "SSH2/quassh/transport/transport_state.h"
#include "engine_support.h"

#include <cryptopp/mqueue.h>
#include <cryptopp/osrng.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace enginetest {

// Records what it is asked and answers as told.
class RecordingVerifier : public SSH::HostKeyVerifier {
 public:
  bool VerifyHostKey(const std::string& blob, const std::string& algorithm, bool reexchange) override {
    calls.emplace_back(blob, algorithm, reexchange);
    return answer;
  }
  bool answer = true;
  std::vector<std::tuple<std::string, std::string, bool>> calls;
};

struct KexSide {
  CryptoPP::AutoSeededRandomPool rng;
  SSH::TransportState state{rng, nullptr, 0, 0, -1};
  CryptoPP::MessageQueue out;  // what the side's handler wrote, one message each
  std::unique_ptr<SSH::DhKexHandler> handler;

  // The next message the side wrote; "" when none is left.
  std::string Take() {
    if (out.NumberOfMessages() == 0) return "";
    std::string message(static_cast<std::size_t>(out.MaxRetrievable()), '\0');
    out.Get(reinterpret_cast<CryptoPP::byte*>(message.data()), message.size());
    out.GetNextMessage();
    return message;
  }
  // Hands one message to the side's current handler; true once the exchange is complete.
  bool Deliver(const std::string& message) {
    CryptoPP::StringStore reader(message);
    return state.CurrentHandler()->ProcessKexPacket(reader, out);
  }
};

class KexSession {
 public:
  // A client and a server handler for the method list, the server holding the
  // key ssh-keygen made ("dsa" or "rsa").
  KexSession(const std::string& methods, const std::string& keyType, std::uint32_t minBits = 1024,
             std::uint32_t preferredBits = 2048, std::uint32_t maxBits = 8192)
      : KexSession(std::make_unique<SSH::DhKexHandler>(methods, verifier, minBits, preferredBits, maxBits), methods,
                   keyType) {}
  KexSession(std::unique_ptr<SSH::DhKexHandler> clientHandler, const std::string& serverMethods,
             const std::string& keyType) {
    client.handler = std::move(clientHandler);
    client.state.AddKexHandler(*client.handler);
    server.handler = std::make_unique<SSH::DhKexHandler>(serverMethods);
    server.state.AddKexHandler(*server.handler);
    server.state.AddSigner(KeygenSigner(keyType));
    const SSH::VersionInfo clientVersion("test client 1.0", false), serverVersion("test server 1.0", true);
    client.state.SetOwnVersion(clientVersion);
    client.state.SetPeerVersion(serverVersion);
    server.state.SetOwnVersion(serverVersion);
    server.state.SetPeerVersion(clientVersion);
  }

  // Both KEXINITs sent and received (edit lets a test change the server's
  // payload as sent), counted, negotiated, and the handlers started.
  void Begin(const std::function<void(std::string&)>& edit = nullptr) {
    std::string serverPayload = Payload(server.state.BuildKexInit());
    if (edit) {
      edit(serverPayload);
      server.state.SetOwnKexInitPayload(serverPayload);
    }
    client.state.SetPeerKexInitPayload(serverPayload);
    server.state.SetPeerKexInitPayload(Payload(client.state.BuildKexInit()));
    for (KexSide* side : {&client, &server}) {
      side->state.SetKexCount(side->state.KexCount() + 1);
      side->state.Negotiate();
      side->state.CurrentHandler()->StartKeyExchange(side->out);
    }
  }

  // Moves messages both ways until both sides are complete; the numbers sent,
  // as "C30 S31". The server's last message is kept as reply.
  std::string Run() {
    std::string sequence;
    bool clientDone = false, serverDone = false;
    while (!(clientDone && serverDone)) {
      std::string message = client.Take();
      if (!message.empty()) {
        sequence += " C" + std::to_string(static_cast<unsigned char>(message[0]));
        serverDone = server.Deliver(message);
        continue;
      }
      message = server.Take();
      if (message.empty()) throw std::runtime_error("exchange stalled after" + sequence);
      sequence += " S" + std::to_string(static_cast<unsigned char>(message[0]));
      reply = message;
      clientDone = client.Deliver(message);
    }
    return sequence.substr(1);
  }

  static std::string Payload(const SSH::KexInitPacket& record) {
    return Encoded([&](CryptoPP::BufferedTransformation& out) { record.Encode(out); });
  }

  RecordingVerifier verifier;
  KexSide client;
  KexSide server;
  std::string reply;
};

}  // namespace enginetest
