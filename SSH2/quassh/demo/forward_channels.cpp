#include "SSH2/quassh/demo/forward_channels.h"

#include "SSH2/quassh/channels/channel_open_failure.h"
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/tunnels/tunneling_initiator.h"

#include "VoRarEzu/exceptions.h"

#include <memory>

namespace demo {

ForwardListener::ForwardListener(SSH::Manager& manager, std::int32_t port, std::string channelType)
    : m_manager(manager), m_channelType(std::move(channelType)) {
  m_listener.Listen(SSH::SocketAddress().SetIp4(INADDR_LOOPBACK, port));
}

void ForwardListener::GetWaitObjects(CryptoPP::WaitObjectContainer& container, const CryptoPP::CallStack& callStack) {
  m_listener.GetWaitObjects(container, CryptoPP::CallStack("ForwardListener::GetWaitObjects()", &callStack));
}

void ForwardListener::ProcessEvents() {
  for (;;) {
    CryptoPP::Socket accepted;
    SSH::SocketAddress peer;
    try {
      m_listener.AcceptConnection(accepted, peer);
    } catch (const SystemError& e) {
      if (e.ErrorCode() == WSAEWOULDBLOCK) return;  // nothing more pending
      throw;
    }
    auto channel = std::make_unique<SSH::TunnelingInitiator>(m_manager, m_channelType, true, kForwardWindow,
                                                             kForwardPacket, kForwardPacket, 1.0);
    channel->SetFromSocket(accepted.DetachSocket(), peer, m_target);
    try {
      m_manager.AddChannel(channel.get());
    } catch (const SSH::Manager::TooManyWaitObjects&) {
      continue;  // the connection is closed with the channel
    }
    m_manager.SendChannelOpen(*channel.release());
  }
}

PermittingResponder::PermittingResponder(SSH::Manager& manager, const std::vector<Permit>& permits,
                                         const ProxyConfig& proxy)
    : TunnelingResponder(manager, "direct-tcpip", true, kForwardWindow, kForwardPacket, kForwardPacket, 1.0),
      m_permits(permits) {
  if (proxy.address.m_kind != SSH::SocketAddress::NONE)
    SetProxy(proxy.type, proxy.address, proxy.user, proxy.password.get(), proxy.resolveLocally);
}

bool PermittingResponder::BeginTargetSelection(SSH::Manager&) {
  if (!IsPermitted(m_permits, m_target)) throw SSH::ChannelOpenFailure(SSH::kOpenAdministrativelyProhibited, "", "en");
  return true;
}

RemoteForwardResponder::RemoteForwardResponder(SSH::Manager& manager, const std::vector<RemoteForward>& forwards)
    : TunnelingResponder(manager, "forwarded-tcpip", true, kForwardWindow, kForwardPacket, kForwardPacket, 1.0),
      m_forwards(forwards) {}

bool RemoteForwardResponder::BeginTargetSelection(SSH::Manager&) {
  for (const RemoteForward& f : m_forwards) {
    if (f.allocatedPort == m_target.m_port && f.spec.bindHost == m_target.ToText()) {
      m_target.SetFromText(f.spec.host, f.spec.hostPort);
      return true;
    }
  }
  throw SSH::ChannelOpenFailure(SSH::kOpenAdministrativelyProhibited, "", "en");
}

}  // namespace demo
