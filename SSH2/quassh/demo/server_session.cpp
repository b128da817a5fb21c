#include "SSH2/quassh/demo/server_session.h"

#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/message_numbers.h"
#include "netwait/wait_objects.h"

#include <cstdio>

namespace demo {

namespace {

// A window of 2 MiB, packets of 32 KiB.
const std::uint32_t kWindow = 2 * 1024 * 1024;
const std::uint32_t kMaxPacket = 32768;
// "cat" stops taking input while this much of its output waits.
const CryptoPP::lword kCatBacklog = 1024 * 1024;
const std::uint32_t kCommandNotFound = 127;

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

ServerSession::ServerSession(SSH::Manager& manager)
    : Channel(manager, "session", true, kWindow, kMaxPacket, kMaxPacket, 1.0) {}

bool ServerSession::ProcessChannelRequest(SSH::Manager&, const std::string& requestType, bool,
                                          CryptoPP::BufferedTransformation& packet, CryptoPP::BufferedTransformation&) {
  if (requestType != "exec" || m_started) return false;
  std::string command;
  SSH::GetStdString(packet, command);
  m_started = true;
  Run(command);
  return true;
}

void ServerSession::Run(const std::string& command) {
  const auto put = [this](const std::string& channel, const std::string& text) {
    ChannelPut2(channel, reinterpret_cast<const CryptoPP::byte*>(text.data()), text.size(), 0, true);
  };
  if (StartsWith(command, "echo ")) {
    put("", command.substr(5) + "\n");
    Finish(0);
  } else if (command == "cat") {
    m_cat = true;
  } else if (StartsWith(command, "exit ") && command.size() > 5 && command.size() <= 14 &&
             command.find_first_not_of("0123456789", 5) == std::string::npos) {
    Finish(static_cast<std::uint32_t>(std::stoull(command.substr(5))));
  } else {
    put(std::string("\0\0\0\x01", 4), "unknown command\n");
    Finish(kCommandNotFound);
  }
}

void ServerSession::Finish(std::uint32_t status) {
  m_cat = false;
  m_exitStatus = status;
}

void ServerSession::PumpOutgoing(std::uint32_t) {
  if (!m_exitStatus || m_exitSent || OutgoingBytes() != 0 || !IsOpen()) return;
  // RFC 4254, 6.10.
  CryptoPP::BufferedTransformation& out = *GetManager().AttachedTransformation();
  SSH::PutByte(out, SSH::kMsgChannelRequest);
  SSH::PutUInt32(out, RemoteId());
  SSH::PutStdString(out, "exit-status");
  SSH::PutBoolean(out, false);
  SSH::PutUInt32(out, *m_exitStatus);
  out.MessageEnd();
  m_exitSent = true;
  MessageSeriesEnd();
}

void ServerSession::GetChannelWaitObjects(CryptoPP::WaitObjectContainer& container, bool,
                                          const CryptoPP::CallStack& callStack) {
  if (m_exitStatus && !m_exitSent)
    container.SetNoWait(CryptoPP::CallStack("ServerSession::GetWaitObjects() - exit status", &callStack));
}

void ServerSession::HandleException(const std::exception* error) {
  std::fprintf(stderr, "session: %s\n", error ? error->what() : "unknown exception");
}

std::size_t ServerSession::Input::ChannelPut2(const std::string& channel, const CryptoPP::byte* begin,
                                              std::size_t length, int messageEnd, bool) {
  if (!m_session.m_cat || !channel.empty()) return 0;
  if (length != 0) {
    if (m_session.OutgoingBytes() >= kCatBacklog) return length;
    m_session.ChannelPut2("", begin, length, 0, true);
  }
  if (messageEnd) m_session.Finish(0);
  return 0;
}

}  // namespace demo
