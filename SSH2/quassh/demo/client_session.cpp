#include "SSH2/quassh/demo/client_session.h"

#include "SSH2/quassh/byte_words.h"
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/message_numbers.h"
#include "netwait/wait_objects.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace demo {

namespace {

// A window of 2 MiB; the server may send packets as large as the engine
// takes, and is sent packets of 32 KiB at most.
const std::uint32_t kWindow = 2 * 1024 * 1024;
const std::uint32_t kMaxPacket = SSH::Channel::kMaxLocalPacket;
const std::uint32_t kOutgoingLimit = 32768;
const std::size_t kReadSize = 65536;
const int kStdin = 0, kStdout = 1, kStderr = 2;

void WriteAll(int fd, const CryptoPP::byte* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write to descriptor " + std::to_string(fd));
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

}  // namespace

ClientSession::ClientSession(SSH::Manager& manager, const std::string& command, SessionOutcome& outcome)
    : Channel(manager, "session", false, kWindow, kMaxPacket, kOutgoingLimit, 1.0),
      m_command(command),
      m_outcome(outcome) {
  m_outcome.started = true;
}

// RFC 4254, 6.5.
void ClientSession::OnOpenConfirmation(SSH::Manager&, CryptoPP::BufferedTransformation&,
                                       CryptoPP::BufferedTransformation& out) {
  SSH::PutByte(out, SSH::kMsgChannelRequest);
  SSH::PutUInt32(out, RemoteId());
  SSH::PutStdString(out, "exec");
  SSH::PutBoolean(out, true);
  SSH::PutStdString(out, m_command);
  out.MessageEnd();
}

void ClientSession::OnOpenFailure(SSH::Manager&, std::uint32_t reason, const std::string& description,
                                  const std::string&) {
  m_outcome.refusal = "channel open refused: " + std::to_string(reason) + " " + description;
}

bool ClientSession::ProcessChannelRequest(SSH::Manager&, const std::string& requestType, bool,
                                          CryptoPP::BufferedTransformation& packet, CryptoPP::BufferedTransformation&) {
  if (requestType == "exit-status") {
    std::uint32_t status = 0;
    SSH::GetUInt32(packet, status);
    m_outcome.exitStatus = status;
  } else if (requestType == "exit-signal") {
    m_outcome.exitStatus = 255;
  }
  return false;
}

void ClientSession::OnRequestResult(SSH::Manager&, bool success) {
  if (success) return;
  m_outcome.refusal = "exec refused";
  CloseNow();
}

void ClientSession::HandleException(const std::exception* error) {
  std::fprintf(stderr, "session: %s\n", error ? error->what() : "unknown exception");
}

void ClientSession::PumpOutgoing(std::uint32_t maxBytes) {
  if (m_inputEnded || maxBytes == 0) return;
  pollfd ready{kStdin, POLLIN, 0};
  if (::poll(&ready, 1, 0) <= 0) return;
  std::vector<CryptoPP::byte> buffer(std::min<std::size_t>(maxBytes, kReadSize));
  const ssize_t n = ::read(kStdin, buffer.data(), buffer.size());
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n > 0) {
    ChannelPut2("", buffer.data(), static_cast<std::size_t>(n), 0, true);
  } else {
    m_inputEnded = true;
    MessageEnd();
  }
}

void ClientSession::GetChannelWaitObjects(CryptoPP::WaitObjectContainer& container, bool noInput,
                                          const CryptoPP::CallStack& callStack) {
  if (IsOpen() && !noInput && !m_inputEnded)
    container.AddReadFd(kStdin, CryptoPP::CallStack("ClientSession::GetWaitObjects() - stdin", &callStack));
}

std::size_t ClientSession::Output::ChannelPut2(const std::string& channel, const CryptoPP::byte* begin,
                                               std::size_t length, int, bool) {
  if (channel.empty()) {
    WriteAll(kStdout, begin, length);
  } else if (SSH::ReadUInt32(channel) == 1) {
    WriteAll(kStderr, begin, length);
  }
  return 0;
}

}  // namespace demo
