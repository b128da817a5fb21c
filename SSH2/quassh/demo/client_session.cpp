#include "SSH2/quassh/demo/client_session.h"

#include "SSH2/quassh/byte_words.h"
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/message_numbers.h"
#include "netwait/wait_objects.h"

#include <poll.h>
#include <sys/stat.h>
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
// Gathered output beyond this is written at once.
const std::size_t kGatherSize = 262144;
// Standard input sent in one pass at most.
const std::size_t kBatchSize = 262144;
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
  struct stat input;
  m_inputIsFile = ::fstat(kStdin, &input) == 0 && S_ISREG(input.st_mode);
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

// A failed write fails the channel, as it does from the sink.
void ClientSession::WriteOutput() {
  try {
    m_output.WriteGathered();
  } catch (const std::exception& e) {
    Fail(&e);
  }
}

// Rounds of at most maxBytes, each but the last sent at once within the
// server's window while the socket takes them, up to kBatchSize a pass: the
// server takes a batch of packets at a time. The last waits for the
// channel's turn.
void ClientSession::PumpOutgoing(std::uint32_t maxBytes) {
  WriteOutput();
  for (std::size_t taken = 0; maxBytes != 0;) {
    const std::size_t n = ReadInput(maxBytes);
    taken += n;
    if (n == 0 || taken >= kBatchSize || !GetManager().CanSendChannelData()) return;
    ChannelFlush("", false);
    maxBytes = SendRoom(GetManager().MaxChannelDataChunk());
  }
}

// What standard input holds now, at most maxBytes, queued; its end queues EOF.
std::size_t ClientSession::ReadInput(std::uint32_t maxBytes) {
  if (m_inputEnded) return 0;
  if (!m_inputIsFile) {
    pollfd ready{kStdin, POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0) return 0;
  }
  m_readBuffer.resize(std::min<std::size_t>(maxBytes, kReadSize));
  const ssize_t n = ::read(kStdin, m_readBuffer.data(), m_readBuffer.size());
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  if (n > 0) {
    ChannelPut2("", m_readBuffer.data(), static_cast<std::size_t>(n), 0, true);
    return static_cast<std::size_t>(n);
  }
  m_inputEnded = true;
  MessageEnd();
  return 0;
}

void ClientSession::GetChannelWaitObjects(CryptoPP::WaitObjectContainer& container, bool noInput,
                                          const CryptoPP::CallStack& callStack) {
  if (m_output.AnyGathered())
    container.SetNoWait(CryptoPP::CallStack("ClientSession::GetWaitObjects() - output", &callStack));
  if (IsOpen() && !noInput && !m_inputEnded)
    container.AddReadFd(kStdin, CryptoPP::CallStack("ClientSession::GetWaitObjects() - stdin", &callStack));
}

void ClientSession::OnLoopTick() { WriteOutput(); }

ClientSession::Output::~Output() {
  try {
    WriteGathered();
  } catch (const std::exception&) {
  }
}

std::size_t ClientSession::Output::ChannelPut2(const std::string& channel, const CryptoPP::byte* begin,
                                               std::size_t length, int messageEnd, bool) {
  if (channel.empty()) {
    m_gathered.insert(m_gathered.end(), begin, begin + length);
    if (messageEnd || m_gathered.size() >= kGatherSize) WriteGathered();
  } else if (SSH::ReadUInt32(channel) == 1) {
    WriteGathered();
    WriteAll(kStderr, begin, length);
  }
  return 0;
}

bool ClientSession::Output::ChannelMessageSeriesEnd(const std::string&, int, bool) {
  WriteGathered();
  return false;
}

// Gone whether written or not: a failed write is not tried again.
void ClientSession::Output::WriteGathered() {
  if (m_gathered.empty()) return;
  try {
    WriteAll(kStdout, m_gathered.data(), m_gathered.size());
  } catch (...) {
    m_gathered.clear();
    throw;
  }
  m_gathered.clear();
}

}  // namespace demo
