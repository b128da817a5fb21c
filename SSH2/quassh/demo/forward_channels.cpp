#include "SSH2/quassh/demo/forward_channels.h"

#include "SSH2/quassh/channels/channel_open_failure.h"
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/tunnels/tunneling_initiator.h"

#include "VoRarEzu/exceptions.h"

#include <cstdio>
#include <memory>

namespace demo {

namespace {

// After a failed accept, before the next.
const auto kAcceptPause = std::chrono::milliseconds(100);

// An accepted connection's channel with its share of the descriptors.
class BudgetedInitiator : public SSH::TunnelingInitiator {
 public:
  BudgetedInitiator(SSH::Manager& manager, const std::string& channelType, DescriptorBudget::Share descriptors)
      : TunnelingInitiator(manager, channelType, true, kForwardWindow, kForwardPacket, kForwardPacket, 1.0),
        m_descriptors(std::move(descriptors)) {}

 private:
  DescriptorBudget::Share m_descriptors;
};

}  // namespace

DescriptorBudget::Share ChannelDescriptors() {
  DescriptorBudget::Share share = DescriptorBudget::Process().Take(kConnectingChannelDescriptors);
  if (!share) throw SSH::ChannelOpenFailure(SSH::kOpenResourceShortage, "no descriptor to spare", "en");
  return share;
}

ForwardListener::ForwardListener(SSH::Manager& manager, std::int32_t port, std::string channelType,
                                 DescriptorBudget::Share descriptors)
    : m_manager(manager), m_descriptors(std::move(descriptors)), m_channelType(std::move(channelType)) {
  m_listener.Listen(SSH::SocketAddress().SetIp4(INADDR_LOOPBACK, port));
}

void ForwardListener::GetWaitObjects(CryptoPP::WaitObjectContainer& container, const CryptoPP::CallStack& callStack) {
  const CryptoPP::CallStack here("ForwardListener::GetWaitObjects()", &callStack);
  const Clock::time_point now = Clock::now();
  if (now < m_pausedUntil)
    container.ScheduleEvent(std::chrono::duration<double, std::milli>(m_pausedUntil - now).count(), here);
  else
    m_listener.GetWaitObjects(container, here);
}

void ForwardListener::ProcessEvents() {
  if (Clock::now() < m_pausedUntil) return;
  for (;;) {
    CryptoPP::Socket accepted;
    SSH::SocketAddress peer;
    try {
      m_listener.AcceptConnection(accepted, peer);
    } catch (const SystemError& e) {
      if (e.ErrorCode() == WSAEWOULDBLOCK) return;  // nothing more pending
      std::fprintf(stderr, "port forwarding: accept failed: %s\n", e.what());
      m_pausedUntil = Clock::now() + kAcceptPause;
      return;
    } catch (const CryptoPP::Socket::Err& e) {
      std::fprintf(stderr, "port forwarding: accept failed: %s\n", e.what());
      m_pausedUntil = Clock::now() + kAcceptPause;
      return;
    }
    OpenChannel(accepted, peer);
  }
}

void ForwardListener::OpenChannel(CryptoPP::Socket& accepted, const SSH::SocketAddress& peer) {
  DescriptorBudget::Share share = DescriptorBudget::Process().Take(kAcceptedChannelDescriptors);
  if (!share) {
    std::fprintf(stderr, "port forwarding: no descriptor to spare, connection from %s:%d closed\n",
                 peer.ToText().c_str(), peer.m_port);
    return;  // closed with the socket
  }
  auto channel = std::make_unique<BudgetedInitiator>(m_manager, m_channelType, std::move(share));
  channel->SetFromSocket(accepted.DetachSocket(), peer, m_target);
  try {
    m_manager.AddChannel(channel.get());
  } catch (const SSH::Manager::TooManyWaitObjects&) {
    return;  // the connection is closed with the channel
  }
  m_manager.SendChannelOpen(*channel.release());
}

BudgetedResponder::BudgetedResponder(SSH::Manager& manager, const std::string& channelType,
                                     DescriptorBudget::Share descriptors)
    : TunnelingResponder(manager, channelType, true, kForwardWindow, kForwardPacket, kForwardPacket, 1.0),
      m_descriptors(std::move(descriptors)) {}

PermittingResponder::PermittingResponder(SSH::Manager& manager, const std::vector<Permit>& permits,
                                         const ProxyConfig& proxy, DescriptorBudget::Share descriptors)
    : BudgetedResponder(manager, "direct-tcpip", std::move(descriptors)), m_permits(permits) {
  if (proxy.address.m_kind != SSH::SocketAddress::NONE)
    SetProxy(proxy.type, proxy.address, proxy.user, proxy.password.get(), proxy.resolveLocally);
}

bool PermittingResponder::BeginTargetSelection(SSH::Manager&) {
  if (!IsPermitted(m_permits, m_target))
    throw SSH::ChannelOpenFailure(SSH::kOpenAdministrativelyProhibited, "target not permitted", "en");
  return true;
}

RemoteForwardResponder::RemoteForwardResponder(SSH::Manager& manager, const std::vector<RemoteForward>& forwards,
                                               DescriptorBudget::Share descriptors)
    : BudgetedResponder(manager, "forwarded-tcpip", std::move(descriptors)), m_forwards(forwards) {}

bool RemoteForwardResponder::BeginTargetSelection(SSH::Manager&) {
  for (const RemoteForward& f : m_forwards) {
    if (f.allocatedPort == m_target.m_port && f.spec.bindHost == m_target.ToText()) {
      m_target.SetFromText(f.spec.host, f.spec.hostPort);
      return true;
    }
  }
  throw SSH::ChannelOpenFailure(SSH::kOpenAdministrativelyProhibited, "no such remote forward", "en");
}

}  // namespace demo
