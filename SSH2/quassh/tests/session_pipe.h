#pragma once
// An engine client and an engine server joined by an in-memory byte pipe,
// each driven the way the event loop drives a connection: received bytes go
// into the packet decoder, which passes each message through a Redirector to
// the Manager; what the Manager writes goes through the packet encoder into a
// byte queue, from which the pipe moves it to the other side. A
// CauseToDisconnect out of the input is answered with SendDisconnect.

#include "SSH2/quassh/auth/user_auth_handler.h"
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/packets/packet_decoder.h"
#include "SSH2/quassh/packets/packet_encoder.h"
#include "SSH2/quassh/transport/dh_kex_handler.h"
#include "SSH2/quassh/transport/protocol_states.h"
#include "SSH2/quassh/transport/transport_state.h"
#include "engine_support.h"
#include "kex_session.h"
#include "netwait/wait_objects.h"
#include "recording_log.h"

#include <cryptopp/osrng.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace enginetest {

// One text per hook call, in call order: "in 2", "out 4", "kexinit sent 1 0",
// "keys changed", "kex complete 1 0", "ignore 5", "unimplemented 3",
// "debug 1 text en", "late 50"; of the connection layer "new channel TYPE",
// "global NAME 1" (want_reply), "unsolicited 1", "activity",
// "before service", "connection events".
class RecordingManager : public SSH::Manager {
 public:
  RecordingManager(SSH::TransportState& transport, SSH::UserAuthHandler& authenticator,
                   CryptoPP::BufferedTransformation* attachment, std::vector<std::string>& events)
      : Manager(transport, authenticator, attachment), m_events(events) {}

  using Manager::OnUnsolicitedReply;
  unsigned int MaxWaitObjects() const override { return maxWaitObjects; }
  unsigned int ConnectionMaxWaitObjectCount() const override { return connectionWaitObjects; }
  SSH::Channel* NewChannel(const std::string& type, CryptoPP::BufferedTransformation& reader) override {
    Add("new channel " + type);
    return newChannel ? newChannel(type, reader) : nullptr;
  }
  // With connection wait objects, a wake-up far ahead shows the label.
  void GetConnectionWaitObjects(CryptoPP::WaitObjectContainer& container,
                                const CryptoPP::CallStack& callStack) override {
    if (connectionWaitObjects) container.ScheduleEvent(1e9, CryptoPP::CallStack("connection", &callStack));
  }
  void ProcessConnectionEvents() override { Add("connection events"); }
  void BeforeServiceChannels() override { Add("before service"); }
  bool HandleGlobalRequest(const std::string& name, bool wantReply, CryptoPP::BufferedTransformation& reader,
                           CryptoPP::BufferedTransformation& response) override {
    Add("global " + name + " " + std::to_string(wantReply));
    return globalRequest ? globalRequest(reader, response) : false;
  }
  void OnUnsolicitedReply(bool success) override { Add("unsolicited " + std::to_string(success)); }
  void OnActivity() override { Add("activity"); }

  void OnInStateChange(std::uint32_t s) override { Add("in " + std::to_string(s)); }
  void OnOutStateChange(std::uint32_t s) override { Add("out " + std::to_string(s)); }
  void OnKexInitSent(std::uint32_t count, std::uint32_t reason) override {
    Add("kexinit sent " + std::to_string(count) + " " + std::to_string(reason));
  }
  void OnKexComplete(std::uint32_t count, std::uint32_t reason) override {
    Add("kex complete " + std::to_string(count) + " " + std::to_string(reason));
  }
  void OnOutgoingKeysChanged() override { Add("keys changed"); }
  void OnIgnore(std::uint64_t length) override { Add("ignore " + std::to_string(length)); }
  void OnUnimplemented(std::uint32_t sequenceNumber) override {
    Add("unimplemented " + std::to_string(sequenceNumber));
  }
  void OnDebug(bool always, const std::string& message, const std::string& language) override {
    Add("debug " + std::to_string(always) + " " + message + " " + language);
  }
  void OnLateUserAuthMessage(CryptoPP::byte number, CryptoPP::BufferedTransformation&) override {
    Add("late " + std::to_string(number));
  }

  unsigned int maxWaitObjects = 4032;
  unsigned int connectionWaitObjects = 0;
  // Makes the channels of the peer's opens; none when empty.
  std::function<SSH::Channel*(const std::string&, CryptoPP::BufferedTransformation&)> newChannel;
  // Answers global requests; false when empty.
  std::function<bool(CryptoPP::BufferedTransformation&, CryptoPP::BufferedTransformation&)> globalRequest;

 private:
  void Add(const std::string& event) { m_events.push_back(event); }
  std::vector<std::string>& m_events;
};

// Takes every user-authentication message ("auth 50" among the events) and
// keeps its bytes; "auth start" when the service starts.
class RecordingAuthenticator : public SSH::UserAuthHandler {
 public:
  explicit RecordingAuthenticator(std::vector<std::string>& events) : m_events(events) {}

  void OnServiceStart() override { m_events.push_back("auth start"); }
  bool ProcessUserAuthPacket(CryptoPP::BufferedTransformation& packet) override {
    CryptoPP::byte number = 0;
    packet.Peek(number);
    m_events.push_back("auth " + std::to_string(number));
    if (!answer) return false;
    messages.push_back(Drain(packet));
    return true;
  }
  void SetAuthenticated(bool on = true) { m_authenticated = on; }

  bool answer = true;  // false: not handled
  std::vector<std::string> messages;

 private:
  std::vector<std::string>& m_events;
};

// One side of the pipe, with an authenticator made from the events list.
template <class Authenticator>
class BasicEndpoint {
 public:
  BasicEndpoint(std::uint32_t side, std::uint64_t queuedBytesLimit = 1 << 20, std::uint64_t queuedMessagesLimit = 1000)
      : transport(rng, &log, queuedBytesLimit, queuedMessagesLimit, -1) {
    transport.SetProtocolSide(side);
  }

  // Feeds received bytes to the decoder. A CauseToDisconnect is kept in
  // failure and answered with SendDisconnect; from then on input is dropped.
  void Receive(const std::string& bytes) {
    if (failure) return;
    try {
      Put(decoder, bytes);
    } catch (const SSH::CauseToDisconnect& e) {
      failure = e;
      manager.SendDisconnect(e);
    }
  }
  // A message written to the manager's output, as the authenticators write.
  void Write(const std::string& message) { Put(*manager.AttachedTransformation(), message, true); }
  // "reason: description" of the failure; "" when none.
  std::string Failure() const {
    return failure ? std::to_string(failure->ReasonCode()) + ": " + failure->Description() : "";
  }
  bool InService() const {
    return transport.InState() == SSH::InStates::IN_SERVICE && transport.OutState() == SSH::OutStates::IN_SERVICE;
  }

  CryptoPP::AutoSeededRandomPool rng;
  RecordingLog log;
  std::vector<std::string> events;
  std::unique_ptr<SSH::KexHandler> kexHandler;
  SSH::TransportState transport;
  Authenticator authenticator{events};
  CryptoPP::ByteQueue wire;  // written, not yet moved to the peer
  std::string sent;          // everything moved to the peer
  RecordingManager manager{transport, authenticator, new SSH::PacketEncoder(transport, new CryptoPP::Redirector(wire)),
                           events};
  SSH::PacketDecoder decoder{transport, new CryptoPP::Redirector(manager)};
  std::optional<SSH::CauseToDisconnect> failure;
};

using Endpoint = BasicEndpoint<RecordingAuthenticator>;

struct SessionOptions {
  std::string kex = "diffie-hellman-group1-sha1";
  std::string hostKey = "rsa";  // "dsa" or "rsa", made by ssh-keygen
  std::string cipher = "aes128-cbc";
  std::string mac = "hmac-sha1";
  std::string compression = "none";
  std::uint64_t queuedBytesLimit = 1 << 20;
  std::uint64_t queuedMessagesLimit = 1000;
};

// A client and a server with the one algorithm of each kind given.
template <class ClientAuthenticator, class ServerAuthenticator>
class BasicSession {
 public:
  explicit BasicSession(const SessionOptions& o = {})
      : client(SSH::kSideClient, o.queuedBytesLimit, o.queuedMessagesLimit),
        server(SSH::kSideServer, o.queuedBytesLimit, o.queuedMessagesLimit) {
    client.kexHandler = std::make_unique<SSH::DhKexHandler>(o.kex, verifier);
    server.kexHandler = std::make_unique<SSH::DhKexHandler>(o.kex);
    client.transport.SetHostKeyAlgorithms(o.hostKey == "dsa" ? "ssh-dss" : "ssh-rsa");
    server.transport.AddSigner(KeygenSigner(o.hostKey));
    for (SSH::TransportState* t : {&client.transport, &server.transport}) {
      t->SetEncryptionAlgorithms(o.cipher);
      t->SetMacAlgorithms(o.mac);
      t->SetCompressionAlgorithms(o.compression);
    }
    client.transport.AddKexHandler(*client.kexHandler);
    server.transport.AddKexHandler(*server.kexHandler);
  }

  // What the event loop does first: both versions, and the client's KEXINIT.
  void Start() {
    server.manager.SendVersion(SSH::VersionInfo("test server", true));
    client.manager.SendVersion(SSH::VersionInfo("test client", true));
    client.manager.SendKexInit(false);
  }
  // Moves bytes both ways, chunk bytes at a time, until nothing moves.
  void Pump(std::size_t chunk = std::string::npos) {
    while (Move(client, server, chunk) | Move(server, client, chunk)) {
    }
  }
  // Start, then Pump.
  void Connect(std::size_t chunk = std::string::npos) {
    Start();
    Pump(chunk);
  }

  RecordingVerifier verifier;
  BasicEndpoint<ClientAuthenticator> client;
  BasicEndpoint<ServerAuthenticator> server;

 private:
  template <class From, class To>
  static bool Move(From& from, To& to, std::size_t chunk) {
    if (from.wire.IsEmpty()) return false;
    std::string bytes(static_cast<std::size_t>(std::min<CryptoPP::lword>(from.wire.MaxRetrievable(), chunk)), '\0');
    from.wire.Get(reinterpret_cast<CryptoPP::byte*>(bytes.data()), bytes.size());
    from.sent += bytes;
    to.Receive(bytes);
    return true;
  }
};

using Session = BasicSession<RecordingAuthenticator, RecordingAuthenticator>;

}  // namespace enginetest
