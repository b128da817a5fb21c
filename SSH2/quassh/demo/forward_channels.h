#pragma once
// The demo programs' port forwarding: a listener that opens a channel for every TCP
// connection it takes, and the responders of the channels the peer opens.

#include "SSH2/quassh/demo/descriptor_budget.h"
#include "SSH2/quassh/demo/forward_options.h"
#include "SSH2/quassh/manager/connection_handlers.h"
#include "SSH2/quassh/net/listening_socket.h"
#include "SSH2/quassh/tunnels/tunneling_responder.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

// The sizes of every forwarding channel.
constexpr std::uint32_t kForwardWindow = 2 * 1024 * 1024;
constexpr std::uint32_t kForwardPacket = 32768;

// The descriptors a forwarding listener holds, and a forwarding channel: its
// socket, and while it connects the connect's event.
constexpr std::size_t kListenerDescriptors = 1;
constexpr std::size_t kAcceptedChannelDescriptors = 1;
constexpr std::size_t kConnectingChannelDescriptors = 2;

// The share of the process's descriptors for a channel the peer opens; a
// ChannelOpenFailure with reason 4 when there is none to spare.
DescriptorBudget::Share ChannelDescriptors();

// Listens on 127.0.0.1; once it takes part in a connection (added to the manager as a
// component) each accepted TCP connection becomes a channel of `channelType` whose
// open names `target` ("direct-tcpip": where the peer connects; "forwarded-tcpip": the
// address and port that were connected). A connection beyond the process's
// descriptor budget is closed at once; a failed accept is logged and the listener
// pauses a moment (the cause, no descriptor left say, may take that long to pass).
class ForwardListener : public SSH::Component {
 public:
  // Port 0: any free port. Raises what ListeningSocket::Listen raises. The
  // listener's own descriptor is held in `descriptors`, when given.
  ForwardListener(SSH::Manager& manager, std::int32_t port, std::string channelType,
                  DescriptorBudget::Share descriptors = {});
  // Listening address and port.
  SSH::SocketAddress LocalAddress() { return m_listener.LocalAddress(); }
  void SetTarget(const SSH::SocketAddress& target) { m_target = target; }
  const SSH::SocketAddress& Target() const { return m_target; }

  unsigned int GetMaxWaitObjectCount() const override { return 1; }
  void GetWaitObjects(CryptoPP::WaitObjectContainer& container, const CryptoPP::CallStack& callStack) override;
  // Opens a channel for each pending connection.
  void ProcessEvents() override;

 private:
  using Clock = std::chrono::steady_clock;
  void OpenChannel(CryptoPP::Socket& accepted, const SSH::SocketAddress& peer);

  SSH::Manager& m_manager;
  DescriptorBudget::Share m_descriptors;
  SSH::ListeningSocket m_listener;
  std::string m_channelType;
  SSH::SocketAddress m_target;
  Clock::time_point m_pausedUntil;
};

// A responder that holds its share of the process's descriptors, the part for
// the connect's event given back once connected.
class BudgetedResponder : public SSH::TunnelingResponder {
 public:
  BudgetedResponder(SSH::Manager& manager, const std::string& channelType, DescriptorBudget::Share descriptors);
  bool ContinueTargetSelection(SSH::Manager&) override { return true; }
  void OnTargetConnected(SSH::Manager&) override { m_descriptors.Keep(kAcceptedChannelDescriptors); }

 private:
  DescriptorBudget::Share m_descriptors;
};

// A server's "direct-tcpip": only the permitted targets (reason 1 for the others),
// connected through the proxy when one is configured.
class PermittingResponder : public BudgetedResponder {
 public:
  PermittingResponder(SSH::Manager& manager, const std::vector<Permit>& permits, const ProxyConfig& proxy,
                      DescriptorBudget::Share descriptors);
  bool BeginTargetSelection(SSH::Manager& manager) override;

 private:
  const std::vector<Permit>& m_permits;
};

// A client's "forwarded-tcpip": the address and port the server names must be those
// of a remote forward this client asked for (reason 1 otherwise); the connection goes
// to that forward's local target.
struct RemoteForward {
  ForwardSpec spec;
  std::int32_t allocatedPort = -1;  // the server's port once it answered
};
class RemoteForwardResponder : public BudgetedResponder {
 public:
  RemoteForwardResponder(SSH::Manager& manager, const std::vector<RemoteForward>& forwards,
                         DescriptorBudget::Share descriptors);
  bool BeginTargetSelection(SSH::Manager& manager) override;

 private:
  const std::vector<RemoteForward>& m_forwards;
};

}  // namespace demo
