// Received messages: the choice of branch by message number, and the
// transport-layer messages outside the key exchange (RFC 4253, 4.2, 10, 11).
#include "SSH2/quassh/auth/user_auth_handler.h"
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/log_sink.h"
#include "SSH2/quassh/transport/message_numbers.h"
#include "SSH2/quassh/transport/protocol_states.h"
#include "SSH2/quassh/transport/trace_scope.h"
#include "SSH2/quassh/transport/transport_state.h"

#include <cryptopp/filters.h>

namespace SSH {

namespace {

const std::uint32_t kServiceNotAvailable = 7;
const char kUserAuthService[] = "ssh-userauth";
const char kVersionPrefix[] = "SSH-";

bool IsConnectionMessage(CryptoPP::byte number) {
  return (number >= kMsgGlobalRequest && number <= kMsgRequestFailure) ||
         (number >= kMsgChannelOpen && number <= kMsgChannelFailure);
}

// "2.0" and every later protocol; "1.99" speaks both 1 and 2.
bool IsSupportedProtocol(const std::string& version) {
  return (!version.empty() && version[0] >= '2' && version[0] <= '9') || version == "1.99";
}

}  // namespace

void Manager::ProcessMessage(IncomingMessage& m) {
  const CryptoPP::byte number = m.number;
  if (number >= kMsgKexFirst && number <= kMsgKexLast) {
    ProcessKexPacket(m);
  } else if (number >= kMsgUserAuthRequest && number <= kMsgUserAuthLast) {
    ProcessUserAuthPacket(m);
  } else if (IsConnectionMessage(number)) {
    ProcessConnectionMessage(m);
  } else {
    switch (number) {
      case kMsgDisconnect:
        ProcessDisconnect(m);
        break;
      case kMsgIgnore:
        ProcessIgnore(m);
        break;
      case kMsgUnimplemented:
        ProcessUnimplemented(m);
        break;
      case kMsgDebug:
        ProcessDebug(m);
        break;
      case kMsgServiceRequest:
        ProcessServiceRequest(m);
        break;
      case kMsgServiceAccept:
        ProcessServiceAccept(m);
        break;
      case kMsgKexInit:
        ProcessKexInit(m);
        break;
      case kMsgNewKeys:
        ProcessNewKeys(m);
        break;
      case kMsgVersionLine:
        ProcessVersionLine(m);
        break;
      default:
        WriteUnimplemented(m.sequenceNumber);
        break;
    }
  }
  LogSink* log = m_transport->GetLogSink();
  if (log && m.reader->AnyRetrievable()) log->LogWarning("Packet not completely processed");
}

void Manager::ProcessUserAuthPacket(IncomingMessage& m) {
  m_transport->RequireInState(InStates::IN_SERVICE, "unexpected user auth packet: service not started");
  if (m_authenticator->IsAuthenticated()) {
    OnLateUserAuthMessage(m.number, *m.reader);
    m.reader->Skip();
    return;
  }
  if (!m_authenticator->ProcessUserAuthPacket(*m.reader)) WriteUnimplemented(m.sequenceNumber);
}

void Manager::ProcessDisconnect(IncomingMessage& m) {
  SetInState(InStates::DISCONNECTED);
  SetOutState(OutStates::DISCONNECTED);
  m_disconnect = {DisconnectRecord::RECEIVED, 0, "", ""};
  CryptoPP::BufferedTransformation& in = *m.reader;
  ExpectMessage(in, kMsgDisconnect);
  GetUInt32(in, m_disconnect.reasonCode);
  GetStdString(in, m_disconnect.description);
  GetStdString(in, m_disconnect.language);
}

void Manager::ProcessIgnore(IncomingMessage& m) {
  OnIgnore(m.reader->MaxRetrievable());
  m.reader->Skip();
}

void Manager::ProcessUnimplemented(IncomingMessage& m) {
  ExpectMessage(*m.reader, kMsgUnimplemented);
  std::uint32_t sequenceNumber = 0;
  GetUInt32(*m.reader, sequenceNumber);
  OnUnimplemented(sequenceNumber);
}

void Manager::ProcessDebug(IncomingMessage& m) {
  CryptoPP::BufferedTransformation& in = *m.reader;
  ExpectMessage(in, kMsgDebug);
  bool alwaysDisplay = false;
  std::string message, language;
  GetBoolean(in, alwaysDisplay);
  GetStdString(in, message);
  GetStdString(in, language);
  OnDebug(alwaysDisplay, message, language);
}

void Manager::ProcessServiceRequest(IncomingMessage& m) {
  m_transport->RequireServer();
  m_transport->RequireInState(InStates::WAITING_FOR_SERVICE_REQUEST, "unexpected service request");
  ExpectMessage(*m.reader, kMsgServiceRequest);
  std::string name;
  GetStdString(*m.reader, name);
  const TraceScope trace(m_transport->GetLogSink());
  trace.Trace("Handling SSH_MSG_SERVICE_REQUEST for '" + name + "'");
  if (name != kUserAuthService) throw CauseToDisconnect(kServiceNotAvailable, "", "en");

  CryptoPP::BufferedTransformation& out = *AttachedTransformation();
  PutByte(out, kMsgServiceAccept);
  PutStdString(out, name);
  out.MessageEnd();
  StartService();
}

void Manager::ProcessServiceAccept(IncomingMessage& m) {
  m_transport->RequireClient();
  m_transport->RequireInState(InStates::WAITING_FOR_SERVICE_ACCEPT, "unexpected service accept packet");
  ExpectMessage(*m.reader, kMsgServiceAccept);
  StartService();
}

// RFC 4253, 4.2: "SSH-protoversion-softwareversion SP comments", possibly
// after other lines, which are ignored.
void Manager::ProcessVersionLine(IncomingMessage& m) {
  m_transport->RequireInState(InStates::WAITING_FOR_VERSION,
                              "unexpected version prolog: not waiting for version string");
  ExpectMessage(*m.reader, kMsgVersionLine);
  std::string line;
  CryptoPP::StringSink sink(line);
  m.reader->TransferAllTo(sink);
  if (line.compare(0, 4, kVersionPrefix) != 0) return;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();

  const std::size_t dash = line.find('-', 4);
  const std::string protocol = line.substr(4, dash == std::string::npos ? std::string::npos : dash - 4);
  std::string software, comments;
  if (dash != std::string::npos) {
    const std::size_t blank = line.find(' ', dash + 1);
    software = line.substr(dash + 1, blank == std::string::npos ? std::string::npos : blank - dash - 1);
    if (blank != std::string::npos) comments = line.substr(blank + 1);
  }
  if (!IsSupportedProtocol(protocol))
    throw CauseToDisconnect(kDisconnectProtocolError, "protocol version not supported", "en");

  m_transport->SetPeerVersion(VersionInfo(protocol, software, comments, line));
  SetInState(InStates::READY_FOR_KEX);
  if (m_transport->OutState() == OutStates::VERSION_SENT) SendKexInit(true);
}

}  // namespace SSH
