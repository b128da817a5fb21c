// One side of an SSH connection for the engine's fuzz probes, driven as the event loop
// drives it but without a socket: received bytes go through the packet decoder into the
// manager, which then services its channels; what the manager sends goes through the
// packet encoder into a byte queue. A CauseToDisconnect out of the input path is
// answered with SendDisconnect and ends the input, as the loop ends the connection;
// anything else that leaves it breaks the probes' property.
#pragma once

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>
#include <cryptopp/queue.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "SSH2/quassh/auth/auth_methods.h"
#include "SSH2/quassh/auth/client_authenticator.h"
#include "SSH2/quassh/auth/server_authenticator.h"
#include "SSH2/quassh/demo/server_session.h"
#include "SSH2/quassh/kex_names.h"
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/packets/packet_decoder.h"
#include "SSH2/quassh/packets/packet_encoder.h"
#include "SSH2/quassh/signer.h"
#include "SSH2/quassh/ssh_err.h"
#include "SSH2/quassh/transport/dh_kex_handler.h"
#include "SSH2/quassh/transport/protocol_states.h"
#include "SSH2/quassh/transport/sides.h"
#include "SSH2/quassh/transport/transport_state.h"
#include "SSH2/quassh/transport/version_info.h"

namespace sshprobe {

inline constexpr char kKexMethods[] =
    "diffie-hellman-group1-sha1,diffie-hellman-group14-sha1,"
    "diffie-hellman-group-exchange-sha1";
inline constexpr char kUser[] = "user";
inline constexpr char kPassword[] = "pw";

// Random bytes that repeat from run to run, so that an input replays alike.
class FixedRandom : public CryptoPP::OFB_Mode<CryptoPP::AES>::Encryption {
 public:
  explicit FixedRandom(CryptoPP::byte seed) {
    CryptoPP::byte key[16] = {seed}, iv[16] = {};
    SetKeyWithIV(key, sizeof key, iv, sizeof iv);
  }
};

// The server's host keys, made once.
inline const Signer& HostKey(const std::string& algorithm) {
  static FixedRandom rng(7);
  static const Signer dsa(rng, "ssh-dss", 1024);
  static const Signer rsa(rng, "ssh-rsa", 1024);
  return algorithm == "ssh-dss" ? dsa : rsa;
}

// A server that offers every method: the password "pw" (or, after a change request,
// any new one), any key whose signature verifies, the keyboard-interactive answers "pw"
// and "1", and a GSSAPI exchange that echoes the client's tokens and takes the MIC "mic".
class AllMethodsServer : public SSH::ServerAuthenticator {
 public:
  AllMethodsServer()
      : ServerAuthenticator(SSH::kAuthNone | SSH::kAuthPassword | SSH::kAuthPublicKey | SSH::kAuthKeyboardInteractive |
                            SSH::kAuthGssApiWithMic | SSH::kAuthGssApiKeyEx) {}

  void HandleUserAuth_Password(const CryptoPP::ConstByteArrayParameter& password) override {
    const std::string given(reinterpret_cast<const char*>(password.begin()), password.size());
    if (given == kPassword)
      SendUserAuthSuccess();
    else if (given == "expired")
      SendUserAuth_Password_ChangeReq("Change it", "en");
    else
      SendUserAuthFailure(false);
  }
  void HandleUserAuth_PasswordChange(const CryptoPP::ConstByteArrayParameter&,
                                     const CryptoPP::ConstByteArrayParameter& newPassword) override {
    if (newPassword.size() > 0)
      SendUserAuthSuccess();
    else
      SendUserAuthFailure(true);
  }
  void HandleUserAuth_PublicKey(const std::string& algorithm, const std::string& keyBlob) override {
    if (IsValidPublicKeyBlob(algorithm, keyBlob))
      SendUserAuth_PublicKey_PkOk(algorithm, keyBlob);
    else
      SendUserAuthFailure(false);
  }
  void HandleUserAuth_PublicKeySig(const std::string& algorithm, const std::string& keyBlob,
                                   const std::string& signature) override {
    if (VerifyPublicKeySignature(*GetUserName(), algorithm, keyBlob, signature))
      SendUserAuthSuccess();
    else
      SendUserAuthFailure(false);
  }
  void HandleUserAuth_Kbdi(const std::string&) override {
    SendUserAuth_Kbdi_InfoRequest("Login", "Answer both", {{"Password: ", false}, {"Code: ", true}});
  }
  void HandleUserAuth_Kbdi_InfoResponse(const std::vector<CryptoPP::ConstByteArrayParameter>& responses) override {
    const auto text = [](const CryptoPP::ConstByteArrayParameter& r) {
      return std::string(reinterpret_cast<const char*>(r.begin()), r.size());
    };
    if (responses.size() == 2 && text(responses[0]) == kPassword && text(responses[1]) == "1")
      SendUserAuthSuccess();
    else
      SendUserAuthFailure(false);
  }
  void HandleUserAuth_GssApiWithMic(const std::vector<CryptoPP::OID>& mechanisms, std::uint32_t) override {
    if (mechanisms.empty())
      SendUserAuthFailure(false);
    else
      SendUserAuth_GssApiWithMic_Response(mechanisms.front());
  }
  void HandleUserAuth_GssApiWithMic_Token(const CryptoPP::ConstByteArrayParameter& token) override {
    SendUserAuth_GssApiWithMic_Token(token);
  }
  void HandleUserAuth_GssApiWithMic_Mic(const CryptoPP::ConstByteArrayParameter& mic) override {
    if (mic.size() == 3 && std::string(reinterpret_cast<const char*>(mic.begin()), 3) == "mic")
      SendUserAuthSuccess();
    else
      SendUserAuthFailure(false);
  }
};

class PlainClient : public SSH::ClientAuthenticator {};

// The connection layer of a probe side: the demo's "session" channels on the server,
// no channel the peer opens on the client; global requests refused.
class ProbeManager : public SSH::Manager {
 public:
  ProbeManager(SSH::TransportState& transport, SSH::UserAuthHandler& authenticator,
               CryptoPP::BufferedTransformation* attachment)
      : Manager(transport, authenticator, attachment) {}
  unsigned int MaxWaitObjects() const override { return 4032; }
  unsigned int ConnectionMaxWaitObjectCount() const override { return 0; }
  SSH::Channel* NewChannel(const std::string& type, CryptoPP::BufferedTransformation&) override {
    if (type == "session" && GetTransport().IsServer()) return new demo::ServerSession(*this);
    return nullptr;
  }
};

template <class Authenticator>
class Endpoint {
 public:
  // The side, and the algorithms of every kind the side offers ("" for all it has).
  Endpoint(std::uint32_t side, CryptoPP::byte seed, const std::string& cipher = "", const std::string& mac = "",
           const std::string& compression = "")
      : rng(seed), transport(rng, nullptr, 1 << 20, 1000, -1) {
    transport.SetProtocolSide(side);
    if (side == SSH::kSideServer) {
      kex = std::make_unique<SSH::DhKexHandler>(kKexMethods);
      transport.AddSigner(HostKey("ssh-rsa"));
      transport.AddSigner(HostKey("ssh-dss"));
    } else {
      kex = std::make_unique<SSH::DhKexHandler>(kKexMethods, verifier);
    }
    transport.AddKexHandler(*kex);
    if (!cipher.empty()) transport.SetEncryptionAlgorithms(cipher);
    if (!mac.empty()) transport.SetMacAlgorithms(mac);
    if (!compression.empty()) transport.SetCompressionAlgorithms(compression);
  }

  // What the loop does first: the version line, and a client's KEXINIT.
  void Start() {
    manager.SendVersion(SSH::VersionInfo(transport.IsServer() ? "probe server" : "probe client", true));
    if (transport.IsClient()) manager.SendKexInit(false);
  }

  // Received bytes, as one read of the socket gives them; nothing once the connection
  // has ended.
  void Receive(const std::string& bytes) {
    if (Ended()) return;
    Guarded([&] {
      decoder.Put2(reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size(), 0, true);
      manager.ServiceChannels();
    });
  }
  // A message written as the application writes one, through the encoder.
  void Send(const std::string& message) {
    if (Ended()) return;
    Guarded([&] {
      manager.AttachedTransformation()->Put2(reinterpret_cast<const CryptoPP::byte*>(message.data()), message.size(),
                                             -1, true);
    });
  }
  // Everything sent since the last call.
  std::string TakeSent() {
    std::string bytes(static_cast<std::size_t>(wire.MaxRetrievable()), '\0');
    wire.Get(reinterpret_cast<CryptoPP::byte*>(bytes.data()), bytes.size());
    return bytes;
  }

  bool Ended() const { return disconnected || !broken.empty() || transport.InState() == SSH::InStates::DISCONNECTED; }
  bool InService() const {
    return transport.InState() == SSH::InStates::IN_SERVICE && transport.OutState() == SSH::OutStates::IN_SERVICE;
  }

  class AnyHostKey : public SSH::HostKeyVerifier {
   public:
    bool VerifyHostKey(const std::string&, const std::string&, bool) override { return true; }
  };

  FixedRandom rng;
  AnyHostKey verifier;
  SSH::TransportState transport;
  std::unique_ptr<SSH::DhKexHandler> kex;
  Authenticator authenticator;
  CryptoPP::ByteQueue wire;
  ProbeManager manager{transport, authenticator, new SSH::PacketEncoder(transport, new CryptoPP::Redirector(wire))};
  SSH::PacketDecoder decoder{transport, new CryptoPP::Redirector(manager)};
  bool disconnected = false;
  std::string broken;  // what left the input path other than the engine's disconnect

 private:
  template <class Body>
  void Guarded(Body body) {
    const char* side = transport.IsServer() ? "the server's" : "the client's";
    try {
      body();
    } catch (const SSH::CauseToDisconnect& e) {
      disconnected = true;
      try {
        manager.SendDisconnect(e);
      } catch (const std::exception& again) {
        broken = std::string("sending ") + side + " disconnect threw: " + again.what();
      }
    } catch (const std::exception& e) {
      broken = std::string("an exception other than the engine's disconnect left ") + side + " input: " + e.what();
    } catch (...) {
      broken = std::string("something other than the engine's disconnect left ") + side + " input";
    }
  }
};

}  // namespace sshprobe
