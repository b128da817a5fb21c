/*
 * Opens a TCP connection to a target, either directly or through a SOCKS4, SOCKS5 or HTTP CONNECT
 * proxy, as a non-blocking state machine driven by an event loop. StartConnect validates the
 * addresses and starts the first step. Run is called after each wait and moves through lookup,
 * connect and proxy negotiation; it returns true once the outcome, connected or failed, is final.
 * GetWaitObjects tells the loop what to wait on in each state and schedules a wake-up for the
 * phase time limit. Negotiation cycles through composing a request into m_request, sending it
 * through m_sink and parsing replies from m_source. Every failure goes through SetError, which
 * records it and frees the request and the connect event.
 */
#include "SSH2/quassh/net/connecting_socket.h"

#include <cryptopp/base64.h>
#include <cryptopp/queue.h>
#include <cryptopp/secblock.h>

#include <algorithm>
#include <cstring>

#include "SSH2/quassh/net/socket_factory.h"
#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/crypto/wipe.h"
#include "VoRarEzu/exceptions.h"
#include "VoRarEzu/text/host_name.h"
#include "win/crt.h"
#include "win/kernel.h"

namespace SSH {

namespace {

using CryptoPP::byte;

// The HRESULT's bit pattern is kept unchanged as the unsigned error code stored by SetError.
constexpr std::uint32_t Code(HRESULT code) { return static_cast<std::uint32_t>(code); }

// HTTP responses are read line by line: no line may exceed this, CR LF included, and
// no response may have more lines.
constexpr std::size_t kMaxHttpLine = 8192;
// Together the two limits bound the memory a proxy's reply can make m_httpLines use.
constexpr std::size_t kMaxHttpLines = 100;

// Only DNS names are checked; other address kinds pass. When m_data.af_ is set, the name is
// checked with length 0 and no data.
bool IsDnsNameAcceptable(const SocketAddress& address) {
  if (address.m_kind != SocketAddress::DNSNAME) return true;
  const std::uint32_t length = address.m_data.af_ ? 0 : address.m_data.Size();
  return IsValidDnsName(0, reinterpret_cast<const char*>(length ? address.m_data.Data() : nullptr), length);
}

// Supplies the phase wording for CheckTimeout's message.
const char* PhaseText(std::int32_t state) {
  switch (state) {
    case ConnectingSocket::CS_RESOLVING:
      return "resolving connect-to address";
    case ConnectingSocket::CS_RESOLVING_TARGET:
      return "resolving target address (proxy address already resolved)";
    case ConnectingSocket::CS_CONNECTING:
      return "establishing TCP/IP connection";
    case ConnectingSocket::CS_NEGOTIATING:
      return "negotiating with proxy server";
    default:
      return "in unrecognized state";
  }
}

// Code 90, granted, is handled by ReadSocks4 before this is reached.
const char* Socks4ReplyText(byte code) {
  switch (code) {
    case 91:
      return "Request rejected or failed";
    case 92:
      return "Request rejected because SOCKS server cannot connect to identd on the client";
    case 93:
      return "Request rejected because the client program and identd report different user-ids";
    default:
      return "unrecognized reply code";
  }
}

const char* Socks5ReplyText(byte code) {
  static const char* const kTexts[] = {nullptr,
                                       "General SOCKS server failure",
                                       "Connection not allowed by ruleset",
                                       "Network unreachable",
                                       "Host unreachable",
                                       "Connection refused",
                                       "TTL expired",
                                       "Command not supported",
                                       "Address type not supported"};
  // Slot 0 is never returned: code 0 is success and ReadSocks5 handles it before calling this.
  return code >= 1 && code <= 8 ? kTexts[code] : "unrecognized reply code";
}

// text is given with its opening parenthesis. The byte is printed in decimal, so 7 gives "...(7)".
std::string InParentheses(const char* text, byte value) { return text + std::to_string(value) + ")"; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The source starts with no socket and its own ByteQueue for replies; Connect attaches the real
// socket later.
ConnectingSocket::ConnectingSocket() : m_source(INVALID_SOCKET, new CryptoPP::ByteQueue) {
  // The request buffer can hold proxy user names and passwords, so its memory is zeroed when
  // freed.
  m_request.SetFreeHook(WipeWithZeros);
}

ConnectingSocket::~ConnectingSocket() {
  // Empties the request, which may hold credentials, and closes the connect event if it is still
  // open.
  m_request.Resize(0);
  if (m_connectEvent) CloseHandle(m_connectEvent);
}

void ConnectingSocket::SetTarget(const SocketAddress& target) { m_target = target; }

void ConnectingSocket::SetProxy(std::int32_t type, const SocketAddress& address, const std::string& userName,
                                CryptBlock* password) {
  m_proxyType = type;
  m_proxyAddress = address;
  m_proxyUserName = userName;
  // Only the pointer is kept. The password is deciphered later in ComposeSocks5 or ComposeHttp,
  // and its plain form is cleared after use.
  m_proxyPassword = password;
}

// Always returns true, so callers can write return SetError(...) to mean the attempt is finished.
// An empty description becomes "<operation> failed: " followed by the system text for code.
bool ConnectingSocket::SetError(const std::string& operation, std::uint32_t code, const std::string& description) {
  m_request.Resize(0);
  ReleaseConnectEvent();
  m_state = CS_FAILED;
  m_errorOperation = operation;
  m_errorCode = code;
  m_errorDesc = !description.empty() ? description : operation + " failed: " + SystemError(code).what();
  return true;
}

void ConnectingSocket::StartPhase(std::int32_t state) {
  m_state = state;
  // The phase start time is what CheckTimeout and GetWaitObjects measure the limit from.
  m_phaseStart = time(nullptr);
}

void ConnectingSocket::StartLookup(const std::string& name, std::int32_t state) {
  // Any earlier lookup job is replaced.
  m_lookup.Reset(new ResolveHostName);
  m_lookup->SetHost(name);
  m_lookup->Start();
  StartPhase(state);
}

// Returns true after recording a failure, or false with address filled in. All results are read
// before m_lookup is reset, and only the first IPv4 address is used, with the port put in network
// order.
bool ConnectingSocket::TakeLookup(std::uint16_t port, sockaddr_in* address, const char* operation, const char* text) {
  const bool found = m_lookup->Succeeded() && !m_lookup->GetAddresses().empty();
  const std::uint32_t first = found ? m_lookup->GetAddresses().front() : 0;
  const std::uint32_t code = m_lookup->GetErrorCode();
  const std::string desc = m_lookup->GetErrorDesc();
  m_lookup.Reset(nullptr);  // the job and its event are done with
  if (!found) return SetError(operation, code, std::string(text) + desc);
  std::memset(address, 0, sizeof *address);
  address->sin_family = AF_INET;
  address->sin_port = htons(port);
  address->sin_addr.s_addr = first;
  return false;
}

void ConnectingSocket::ReleaseConnectEvent() {
  if (!m_connectEvent) return;
  // Cancels the socket's event association before the handle is closed, so Winsock no longer
  // signals a closed handle.
  if (m_socket.GetSocket() != INVALID_SOCKET) WSAEventSelect(m_socket.GetSocket(), nullptr, 0);
  CloseHandle(m_connectEvent);
  m_connectEvent = nullptr;
}

bool ConnectingSocket::StartConnect() {
  // Any state past CS_IDLE, including failed or connected, means the object has already been
  // started.
  if (m_state > CS_IDLE)
    return SetError("StartConnect()", Code(E_FAIL),
                    "StartConnect() cannot be called more than once on the same object");
  if (m_target.m_kind != SocketAddress::IP4 && m_target.m_kind != SocketAddress::DNSNAME)
    return SetError("StartConnect()", Code(E_INVALIDARG),
                    "StartConnect() - target address type must be IP4 or DNSNAME");
  const std::int32_t proxyKind = m_proxyAddress.m_kind;
  if (proxyKind != SocketAddress::NONE && proxyKind != SocketAddress::IP4 && proxyKind != SocketAddress::DNSNAME)
    return SetError("StartConnect()", Code(E_INVALIDARG),
                    "StartConnect() - proxy address type must be IP4, DNSNAME, or NONE");
  // A name that is not a host name (CR LF, a zero byte ...) would change the requests
  // it goes into: it reaches no lookup and no proxy.
  if (!IsDnsNameAcceptable(m_target) || !IsDnsNameAcceptable(m_proxyAddress))
    return SetError("StartConnect()", Code(E_INVALIDARG), "StartConnect() - invalid DNS name");
  // A manual-reset, initially unsignalled event that Winsock signals on FD_CONNECT.
  m_connectEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (m_connectEvent == nullptr) return SetError("CreateEvent()", GetLastError(), "");
  // With a proxy, the TCP connection goes to the proxy; the target is handed over only during
  // negotiation.
  m_connectTo = proxyKind != SocketAddress::NONE ? m_proxyAddress : m_target;
  // An IP4 address needs no lookup, so Run is entered at once and its result is returned.
  if (m_connectTo.m_kind == SocketAddress::IP4) {
    m_connectToAddress = m_connectTo.ToSockAddr();
    m_state = CS_RESOLVED;
    return Run();
  }
  // A DNS name starts an asynchronous lookup. Run takes it up once the lookup's done event is
  // signalled.
  StartLookup(m_connectTo.DnsNameText(), CS_RESOLVING);
  return false;
}

bool ConnectingSocket::Run() {
  // Once final, every later call returns true without doing anything.
  if (m_state == CS_CONNECTED || m_state == CS_FAILED) return true;
  const bool proxy = m_proxyAddress.m_kind != SocketAddress::NONE;

  // The steps are separate ifs, not else-ifs, so one call can advance several states: a finished
  // lookup can lead through RESOLVED and READY straight into Connect.
  if (m_state == CS_RESOLVING && WaitForSingleObject(m_lookup->DoneEvent(), 0) == WAIT_OBJECT_0) {
    if (TakeLookup(static_cast<std::uint16_t>(m_connectTo.m_port), &m_connectToAddress, "Resolving connect-to address",
                   "Error resolving connect-to address: "))
      return true;
    m_state = CS_RESOLVED;
  }
  if (m_state == CS_RESOLVED) {
    // The target counts as resolved when there is no proxy, since it is then the connect-to
    // address, or when it is given as IP4. A DNS-name target behind a proxy is looked up here only
    // if m_resolveTargetLocally is set; otherwise the name is passed to the proxy.
    m_targetResolved = !proxy || m_target.m_kind == SocketAddress::IP4;
    m_targetAddress = !proxy ? m_connectToAddress : m_target.ToSockAddr();
    if (m_resolveTargetLocally && !m_targetResolved)
      StartLookup(m_target.DnsNameText(), CS_RESOLVING_TARGET);
    else
      m_state = CS_READY;
  }
  if (m_state == CS_RESOLVING_TARGET && WaitForSingleObject(m_lookup->DoneEvent(), 0) == WAIT_OBJECT_0) {
    if (TakeLookup(static_cast<std::uint16_t>(m_target.m_port), &m_targetAddress,
                   "Resolving target address (proxy address already resolved)",
                   "Error resolving target address (proxy address already resolved): "))
      return true;
    m_targetResolved = true;
    m_state = CS_READY;
  }
  // Each step returns true only on failure. Success changes the state, and the following checks
  // carry on within the same call.
  if (m_state == CS_READY && Connect()) return true;
  if (m_state == CS_CONNECTING && CheckConnectEvent()) return true;
  if (m_state == CS_NEGOTIATING && m_proxyStep == PS_WAITINPUT && ReadReply()) return true;
  if (m_state == CS_NEGOTIATING && m_proxyStep == PS_ACTOUTPUT && ComposeRequest()) return true;
  if (m_state == CS_NEGOTIATING && m_proxyStep == PS_SENDOUTPUT && SendRequest()) return true;
  if (m_state == CS_CONNECTED) return true;
  // Nothing has finished yet, so the current phase's time limit decides whether to fail.
  return CheckTimeout();
}

bool ConnectingSocket::Connect() {
  try {
    // The source and the sink are both attached to the same new socket, used first for the proxy
    // exchange and then for the connection.
    TcpSocketFactory::Instance().CreateSocket(m_socket);
    m_source.AttachSocket(m_socket.GetSocket(), false);
    m_sink.AttachSocket(m_socket.GetSocket(), false);
    // FD_CONNECT is registered before connecting so that a quick completion still signals
    // m_connectEvent.
    if (WSAEventSelect(m_socket.GetSocket(), m_connectEvent, FD_CONNECT) == SOCKET_ERROR)
      return SetError("WSAEventSelect()", static_cast<std::uint32_t>(WSAGetLastError()), "");
    // False means the connect is still in progress, so the object waits in CS_CONNECTING. True
    // means it connected at once and falls through below.
    if (!m_socket.Connect(reinterpret_cast<const sockaddr*>(&m_connectToAddress), sizeof m_connectToAddress)) {
      StartPhase(CS_CONNECTING);
      return false;
    }
  } catch (const CryptoPP::Socket::Err& e) {
    return SetError(e.GetOperation(), static_cast<std::uint32_t>(e.GetErrorCode()), "");
  }
  ReleaseConnectEvent();
  if (m_proxyAddress.m_kind != SocketAddress::NONE)
    StartPhase(CS_NEGOTIATING);
  else
    m_state = CS_CONNECTED;
  return false;
}

bool ConnectingSocket::CheckConnectEvent() {
  // Polled with a zero timeout; an unsignalled event just means "not yet".
  if (WaitForSingleObject(m_connectEvent, 0) != WAIT_OBJECT_0) return false;
  // The event is manual-reset, so it stays signalled until reset here.
  ResetEvent(m_connectEvent);
  WSANETWORKEVENTS events;
  std::memset(&events, 0, sizeof events);
  // Reads the network events Winsock recorded for the socket, together with the per-event error
  // codes.
  WSAEnumNetworkEvents(m_socket.GetSocket(), nullptr, &events);
  ReleaseConnectEvent();
  if (!(events.lNetworkEvents & FD_CONNECT))
    return SetError("Checking connect state", Code(E_UNEXPECTED),
                    "Connect event signaled but WSAEnumNetworkEvents() did not report it");
  // A non-zero FD_CONNECT code means the connection attempt itself failed, for example it was
  // refused.
  if (const int code = events.iErrorCode[FD_CONNECT_BIT]; code != 0)
    return SetError("Connect()", static_cast<std::uint32_t>(code), "");
  if (m_proxyAddress.m_kind != SocketAddress::NONE)
    StartPhase(CS_NEGOTIATING);
  else
    m_state = CS_CONNECTED;
  return false;
}

bool ConnectingSocket::CheckTimeout() {
  const std::time_t elapsed = time(nullptr) - m_phaseStart;
  // Failure comes only once strictly more than kPhaseLimit seconds have passed since StartPhase.
  if (elapsed <= kPhaseLimit) return false;
  return SetError("Timeout check", Code(E_FAIL),
                  std::string("Connection attempt timed out while ") + PhaseText(m_state));
}

unsigned int ConnectingSocket::GetMaxWaitObjectCount() const {
  return m_sink.GetMaxWaitObjectCount() + m_source.GetMaxWaitObjectCount();
}

// inputNotWanted matters only once connected. Idle, failed and any other states add nothing.
void ConnectingSocket::GetWaitObjects(CryptoPP::WaitObjectContainer& container, bool inputNotWanted,
                                      const CryptoPP::CallStack& callStack) {
  using CryptoPP::CallStack;
  switch (m_state) {
    case CS_RESOLVING:
      container.AddHandle(m_lookup->DoneEvent(),
                          CallStack("ConnectingSocket::GetWaitObjects() - resolving", &callStack));
      break;
    case CS_RESOLVING_TARGET:
      container.AddHandle(m_lookup->DoneEvent(),
                          CallStack("ConnectingSocket::GetWaitObjects() - resolving target", &callStack));
      break;
    case CS_CONNECTING:
      container.AddHandle(m_connectEvent, CallStack("ConnectingSocket::GetWaitObjects() - connecting", &callStack));
      break;
    case CS_NEGOTIATING:
      // PS_ACTOUTPUT needs no I/O, since a request can be composed right away, so the loop must
      // not block.
      if (m_proxyStep == PS_SENDOUTPUT)
        m_sink.GetWaitObjects(container, CallStack("ConnectingSocket::GetWaitObjects() - proxy send", &callStack));
      else if (m_proxyStep == PS_WAITINPUT)
        m_source.GetWaitObjects(container, CallStack("ConnectingSocket::GetWaitObjects() - proxy receive", &callStack));
      else
        container.SetNoWait(CallStack("ConnectingSocket::GetWaitObjects() - other", &callStack));
      break;
    case CS_CONNECTED:
      m_sink.GetWaitObjects(container, CallStack("ConnectingSocket::GetWaitObjects() - connection sink", &callStack));
      if (!inputNotWanted)
        m_source.GetWaitObjects(container,
                                CallStack("ConnectingSocket::GetWaitObjects() - connection source", &callStack));
      break;
    case CS_RESOLVED:
    case CS_READY:
      container.SetNoWait(CallStack("ConnectingSocket::GetWaitObjects() - other", &callStack));
      break;
    default:
      break;
  }
  // The phases with a time limit wake the loop when it has passed, so that Run notices.
  if (m_state == CS_RESOLVING || m_state == CS_RESOLVING_TARGET || m_state == CS_CONNECTING ||
      m_state == CS_NEGOTIATING) {
    // The +1 puts the wake-up just past the moment CheckTimeout starts failing. For a phase
    // started at t and checked at t+10, left is kPhaseLimit − 9 seconds, and a deadline already
    // passed gives 0.
    const std::time_t left = m_phaseStart + kPhaseLimit + 1 - time(nullptr);
    container.ScheduleEvent(left > 0 ? static_cast<double>(left) * 1000.0 : 0.0,
                            CallStack("ConnectingSocket::GetWaitObjects() - time-out", &callStack));
  }
}

// ----- proxy requests and replies -----

void ConnectingSocket::Append(const void* bytes, std::size_t length) {
  // Empty input is skipped, as is any append while m_request.af_ is set. ComposeRequest checks af_
  // once composing is done.
  if (length == 0 || m_request.af_) return;
  const byte* first = static_cast<const byte*>(bytes);
  m_request.Insert(m_request.End(), first, first + length);
}

// Returns true only when an error was recorded; proxy types other than the three listed fail.
bool ConnectingSocket::ComposeRequest() {
  bool failed;
  switch (m_proxyType) {
    case PROXY_SOCKS4:
      failed = ComposeSocks4();
      break;
    case PROXY_SOCKS5:
      failed = ComposeSocks5();
      break;
    case PROXY_HTTP:
      failed = ComposeHttp();
      break;
    default:
      return SetError("Checking proxy type at PS_ACTOUTPUT", Code(E_INVALIDARG),
                      "Invalid or unsupported proxy type at PS_ACTOUTPUT");
  }
  if (failed) return true;
  // If af_ is set after composing, the request is emptied and std::bad_alloc is thrown.
  if (m_request.af_) {
    m_request.Resize(0);
    throw std::bad_alloc();
  }
  m_proxyStep = PS_SENDOUTPUT;
  return false;
}

// The flush loop pushes out buffered bytes until none move. If any remain, the call returns false
// and retries on the next Run. Once all are sent, the request is wiped and the object waits for
// the reply; m_requestPending is set again for SOCKS5's next request.
bool ConnectingSocket::SendRequest() {
  try {
    if (m_requestPending) {
      // A blocked sink holds what it took; the whole request is offered again next time.
      if (m_sink.Put2(m_request.Data(), m_request.Size(), 0, false) != 0) return false;
      m_requestPending = false;
    }
    while (m_sink.TimedFlush(0) > 0) {
    }
    if (m_sink.GetCurrentBufferSize() > 0) return false;
  } catch (const CryptoPP::Socket::Err& e) {
    return SetError(e.GetOperation(), static_cast<std::uint32_t>(e.GetErrorCode()), "");
  } catch (...) {
    m_request.Resize(0);
    throw;
  }
  m_requestPending = true;
  m_request.Resize(0);
  m_proxyStep = PS_WAITINPUT;
  return false;
}

bool ConnectingSocket::ReadReply() {
  try {
    // Moves everything the socket has ready into the receive queue without blocking; the parser
    // for the proxy type then reads from that queue.
    while (m_source.GeneralPump(CryptoPP::LWORD_MAX, 0) > 0) {
    }
  } catch (const CryptoPP::Socket::Err& e) {
    return SetError(e.GetOperation(), static_cast<std::uint32_t>(e.GetErrorCode()), "");
  }
  switch (m_proxyType) {
    case PROXY_SOCKS4:
      return ReadSocks4();
    case PROXY_SOCKS5:
      return ReadSocks5();
    case PROXY_HTTP:
      return ReadHttp();
    default:
      return SetError("Checking proxy type at PS_WAITINPUT", Code(E_INVALIDARG),
                      "Invalid or unsupported proxy type at PS_WAITINPUT");
  }
}

// Returns true only after recording an error. With no password, a caller that does not require one
// gets false and nothing is deciphered.
bool ConnectingSocket::DecipherPassword(bool required) {
  if (m_proxyPassword == nullptr || m_proxyPassword->IsEmpty()) {
    if (!required) return false;
    return SetError("Authenticating to SOCKS server", Code(E_FAIL),
                    "Authentication is being used and no proxy password has been specified");
  }
  CodecLog log;
  // On failure, every message in the decoding log, joined by newlines, becomes part of the error
  // text.
  if (!m_proxyPassword->SetPlainFromCrypt(log))
    return SetError("Decrypting proxy password", Code(E_FAIL),
                    std::string("Proxy password decryption failed: ") + log.FormatAll("\n").c_str());
  return false;
}

bool ConnectingSocket::ComposeSocks4() {
  m_request.Reserve(200);
  const std::uint16_t port = static_cast<std::uint16_t>(m_target.m_port);
  // SOCKS4 CONNECT starts with version 4, command 1 and the port big-endian, so port 22 is written
  // as 0x00 0x16.
  const byte head[] = {4, 1, static_cast<byte>(port >> 8), static_cast<byte>(port)};
  Append(head, sizeof head);
  if (m_targetResolved) {
    Append(&m_targetAddress.sin_addr.s_addr, 4);
  } else {
    const byte marker[] = {0, 0, 0, 1};
    Append(marker, sizeof marker);
  }
  AppendByte(0);  // an empty user id
  // The host name goes last and ends with a zero byte.
  if (!m_targetResolved) {
    const std::string name = m_target.DnsNameText();
    Append(name.data(), name.size());
    AppendByte(0);
  }
  return false;
}

bool ConnectingSocket::ComposeSocks5() {
  // Phases: 0 composes the greeting and 1 awaits the method reply; 2 composes authentication and 3
  // awaits its reply; 4, handled by the default case, composes CONNECT; 5 awaits the reply head
  // and 6 awaits the bound address and port.
  switch (m_socks5Phase) {
    case 0: {
      m_request.Reserve(4);
      if (!m_proxyUserName.empty()) {
        // With a user name, methods 0 (no authentication) and 2 (user name and password) are
        // offered; otherwise only 0.
        const byte greeting[] = {5, 2, 0, 2};
        Append(greeting, sizeof greeting);
      } else {
        const byte greeting[] = {5, 1, 0};
        Append(greeting, sizeof greeting);
      }
      m_socks5Phase = 1;
      return false;
    }
    // The user name and password are each sent as a length byte and at most 255 bytes, cut off
    // beyond that. After the request is built, the password's plain copy is emptied.
    case 2: {
      if (DecipherPassword(true)) return true;
      m_request.Reserve(513);
      const std::size_t userLength = std::min<std::size_t>(m_proxyUserName.size(), 255);
      AppendByte(1);
      AppendByte(static_cast<byte>(userLength));
      Append(m_proxyUserName.data(), userLength);
      datavect<byte>& plain = m_proxyPassword->Plain();
      const std::size_t passwordLength = plain.af_ ? 0 : std::min<std::size_t>(plain.Size(), 255);
      AppendByte(static_cast<byte>(passwordLength));
      if (passwordLength) Append(plain.Data(), passwordLength);
      plain.Resize(0);
      m_socks5Phase = 3;
      return false;
    }
    default: {
      // 262 bytes covers the 3-byte head, the type byte, a length byte, a 255-byte name and a
      // 2-byte port.
      m_request.Reserve(262);
      const byte head[] = {5, 1, 0};
      Append(head, sizeof head);
      // Address type 1 carries four IPv4 bytes; type 3 carries a length byte and the host name.
      if (m_targetResolved) {
        AppendByte(1);
        Append(&m_targetAddress.sin_addr.s_addr, 4);
      } else {
        const std::string name = m_target.DnsNameText();
        const std::size_t length = std::min<std::size_t>(name.size(), 255);
        AppendByte(3);
        AppendByte(static_cast<byte>(length));
        Append(name.data(), length);
      }
      const std::uint16_t port = static_cast<std::uint16_t>(m_target.m_port);
      AppendByte(static_cast<byte>(port >> 8));
      AppendByte(static_cast<byte>(port));
      m_socks5Phase = 5;
      return false;
    }
  }
}

bool ConnectingSocket::ComposeHttp() {
  m_request.Reserve(1024);
  std::string host;
  if (m_targetResolved) {
    in_addr address;
    address.s_addr = m_targetAddress.sin_addr.s_addr;
    // inet_ntoa returns a shared static buffer, so the text is copied into host at once.
    host = inet_ntoa(address);
  } else {
    host = m_target.DnsNameText();
  }
  // For a name target on port 22 this gives "CONNECT host:22 HTTP/1.0" followed by CR LF.
  const std::string line = "CONNECT " + host + ":" + std::to_string(m_target.m_port) + " HTTP/1.0\r\n";
  Append(line.data(), line.size());
  // The header is added only when a password exists, so DecipherPassword(false) can fail here only
  // on decryption.
  if (m_proxyPassword != nullptr && !m_proxyPassword->IsEmpty()) {
    if (DecipherPassword(false)) return true;
    datavect<byte>& plain = m_proxyPassword->Plain();
    const std::size_t passwordLength = plain.af_ ? 0 : plain.Size();
    // user ":" password, Base64 without line breaks, only ever in wiping buffers.
    const std::size_t clearLength = m_proxyUserName.size() + 1 + passwordLength;
    // Base64 turns n bytes into 4 × ceil(n/3) characters without line breaks. For example, user
    // "ab" with a 4-byte password is 7 bytes and gives 12 characters, which fill the block
    // exactly.
    CryptoPP::SecByteBlock encoded((clearLength + 2) / 3 * 4);
    CryptoPP::Base64Encoder encoder(new CryptoPP::ArraySink(encoded.data(), encoded.size()), false);
    encoder.Put(reinterpret_cast<const byte*>(m_proxyUserName.data()), m_proxyUserName.size());
    encoder.Put(':');
    if (passwordLength) encoder.Put(plain.Data(), passwordLength);
    encoder.MessageEnd();
    // The plain password is cleared once it is encoded; the SecByteBlock zeroes the encoded form
    // when it goes out of scope.
    plain.Resize(0);
    const char header[] = "Proxy-Authorization: Basic ";
    Append(header, sizeof header - 1);
    Append(encoded.data(), encoded.size());
    Append("\r\n", 2);
  }
  // The empty line ends the request headers.
  Append("\r\n", 2);
  return false;
}

bool ConnectingSocket::ReadSocks4() {
  CryptoPP::BufferedTransformation& queue = Received();
  // A SOCKS4 reply is always 8 bytes: version 0, a status, a port and an address. Nothing is read
  // until all 8 have arrived, and status 90 means granted.
  if (queue.MaxRetrievable() < 8) return false;
  byte reply[8];
  queue.Get(reply, sizeof reply);
  if (reply[0] != 0)
    return SetError("Reading SOCKS4 reply version", Code(E_NOTIMPL),
                    InParentheses("SOCKS4 reply has unrecognized version (", reply[0]));
  // The server's status byte becomes the stored error code.
  if (reply[1] != 90)
    return SetError("SOCKS4 connect request", reply[1],
                    std::string("SOCKS4 connect request failed: ") + Socks4ReplyText(reply[1]));
  m_state = CS_CONNECTED;
  return false;
}

bool ConnectingSocket::ReadSocks5() {
  CryptoPP::BufferedTransformation& queue = Received();
  // The loop lets phase 5, after reading the head, go straight on to phase 6 in the same call.
  for (;;) {
    switch (m_socks5Phase) {
      case 1: {
        if (queue.MaxRetrievable() < 2) return false;
        byte reply[2];
        queue.Get(reply, 2);
        if (reply[0] != 5)
          return SetError("Reading SOCKS5 reply version", Code(E_NOTIMPL),
                          InParentheses("SOCKS5 reply has unrecognized version (", reply[0]));
        const char* const operation = "SOCKS5 method negotiation";
        // Method 0 skips authentication and goes to phase 4. Method 2 with a user name goes to
        // phase 2, which composes the authentication request.
        if (reply[1] == 0) {
          m_socks5Phase = 4;
        } else if (reply[1] == 2 && !m_proxyUserName.empty()) {
          m_socks5Phase = 2;
        } else if (reply[1] == 2) {
          return SetError(operation, Code(E_UNEXPECTED),
                          "SOCKS5 method negotiation failed - server demands username-password, but we don't have "
                          "a username");
        } else if (reply[1] == 255) {
          return SetError(operation, Code(E_FAIL),
                          "SOCKS5 method negotiation failed - no matching authentication method");
        } else {
          return SetError(operation, Code(E_NOTIMPL),
                          "SOCKS5 method negotiation failed - unrecognized method presented by server");
        }
        // PS_ACTOUTPUT makes the next Run compose the request for the new phase.
        m_proxyStep = PS_ACTOUTPUT;
        return false;
      }
      case 3: {
        if (queue.MaxRetrievable() < 2) return false;
        byte reply[2];
        queue.Get(reply, 2);
        if (reply[0] != 1)
          return SetError("Reading SOCKS5 auth reply version", Code(E_NOTIMPL),
                          InParentheses("SOCKS5 auth reply has unrecognized version (", reply[0]));
        if (reply[1] != 0)
          return SetError("Authenticating to SOCKS5 proxy server", Code(E_FAIL),
                          "SOCKS5 proxy authentication failed with code " + std::to_string(reply[1]));
        m_socks5Phase = 4;
        m_proxyStep = PS_ACTOUTPUT;
        return false;
      }
      case 5: {
        // The first 5 bytes are peeked rather than taken because byte 4 is either the domain's
        // length or the first address byte. IPv4 and IPv6 skip only 4 bytes, so byte 4 stays as
        // address data; a domain skips 5. For example, an IPv4 reply of 10 bytes skips 4 and
        // leaves 4 address bytes and 2 port bytes for phase 6.
        if (queue.MaxRetrievable() < 5) return false;
        byte reply[5];
        queue.Peek(reply, 5);
        if (reply[0] != 5)
          return SetError("Reading SOCKS5 connect reply version", Code(E_NOTIMPL),
                          InParentheses("SOCKS5 connect reply has unrecognized version (", reply[0]));
        if (reply[1] != 0)
          return SetError("SOCKS5 connect request", reply[1],
                          std::string("SOCKS5 connect request failed: ") + Socks5ReplyText(reply[1]));
        std::uint32_t length;
        if (reply[3] == 1) {
          m_boundKind = SocketAddress::IP4;
          length = 4;
          queue.Skip(4);
        } else if (reply[3] == 3) {
          m_boundKind = SocketAddress::DNSNAME;
          length = reply[4];
          queue.Skip(5);
        } else if (reply[3] == 4) {
          m_boundKind = SocketAddress::IP6;
          length = 16;
          queue.Skip(4);
        } else {
          return SetError("Reading address type in SOCKS5 connect reply", Code(E_NOTIMPL),
                          InParentheses("SOCKS5 connect reply has unrecognized address type (", reply[3]));
        }
        // The buffer is sized to the address length so phase 6 knows how many bytes to wait for.
        m_boundAddress.Resize(length);
        m_socks5Phase = 6;
        continue;
      }
      case 6: {
        const std::uint32_t length = m_boundAddress.af_ ? 0 : m_boundAddress.Size();
        // The address and the two port bytes are read together; the port arrives big-endian.
        if (queue.MaxRetrievable() < length + 2) return false;
        if (length) queue.Get(m_boundAddress.Data(), length);
        byte port[2];
        queue.Get(port, 2);
        m_boundPort = static_cast<std::uint16_t>((port[0] << 8) | port[1]);
        m_state = CS_CONNECTED;
        return false;
      }
      // Phases that compose requests have nothing to read.
      default:
        return false;
    }
  }
}

bool ConnectingSocket::ReadHttp() {
  CryptoPP::BufferedTransformation& queue = Received();
  byte b;
  // Reads byte by byte and stops as soon as the state leaves NEGOTIATING, so bytes after the end
  // of the headers stay in the queue.
  while (m_state == CS_NEGOTIATING && queue.Get(b) == 1) {
    if (m_httpLines.empty()) m_httpLines.emplace_back();
    std::string& line = m_httpLines.back();
    line.push_back(static_cast<char>(b));
    // A line ends at CR LF. A line that reaches kMaxHttpLine bytes without one fails.
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
      if (HttpLineDone()) return true;
    } else if (line.size() >= kMaxHttpLine) {
      return SetError("Reading HTTP response", Code(E_FAIL), "Invalid HTTP response: line too long");
    }
  }
  return false;
}

bool ConnectingSocket::HttpLineDone() {
  const std::string& line = m_httpLines.back();
  const char* const operation = "Reading HTTP response";
  // After the status line, only the empty line that ends the headers matters; other header lines
  // are kept and ignored.
  if (m_httpLines.size() > 1) {
    if (line == "\r\n") {
      m_state = CS_CONNECTED;
      return false;
    }
  } else {
    const std::size_t length = line.size();
    // The shortest valid status line is "HTTP/1.x NNN" plus CR LF, 14 bytes. A longer one must
    // have a space after the code and a reason from byte 13 up to the CR LF.
    if (length < 14) return SetError(operation, Code(E_FAIL), "Invalid HTTP response: status line too short");
    if (line.compare(0, 4, "HTTP") != 0)
      return SetError(operation, Code(E_FAIL), "Invalid HTTP response: unrecognized protocol name");
    if (line.compare(4, 5, "/1.0 ") != 0 && line.compare(4, 5, "/1.1 ") != 0)
      return SetError(operation, Code(E_FAIL), "Invalid HTTP response: unrecognized HTTP protocol version");
    if (!IsDigit(line[9]) || !IsDigit(line[10]) || !IsDigit(line[11]))
      return SetError(operation, Code(E_FAIL), "Invalid HTTP response: status code not numeric");
    if (length > 14 && line[12] != ' ')
      return SetError(operation, Code(E_FAIL), "Invalid HTTP response: status code followed by unexpected character");
    // Any status other than 2xx fails, with the numeric status as the error code. For example,
    // "HTTP/1.1 407 Proxy Authentication Required" plus CR LF gives code 407 and reason "Proxy
    // Authentication Required", since length − 15 drops the 13-byte prefix and the CR LF.
    if (line[9] != '2') {
      const std::string digits = line.substr(9, 3);
      std::string description = "HTTP CONNECT request failed: status " + digits;
      if (length > 14) description += ", reason: " + line.substr(13, length - 15);
      return SetError("HTTP CONNECT request", static_cast<std::uint32_t>(std::stoul(digits)), description);
    }
  }
  // The status line counts toward the limit, and the check runs before the next line is started.
  if (m_httpLines.size() >= kMaxHttpLines)
    return SetError(operation, Code(E_FAIL), "Invalid HTTP response: too many header lines");
  m_httpLines.emplace_back();
  return false;
}

}  // namespace SSH
