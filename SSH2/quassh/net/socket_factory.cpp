/*
 * Makes TCP sockets over IPv4 for the engine and decides only once how to make them. On the first
 * CreateSocket, Decide reads the Winsock catalogue of TCP protocols under m_lock and may keep one
 * record. From then on, sockets come from WSASocketA with that record, or from plain socket() when
 * no record was kept. TakenRecord reports the choice once it has been made. Instance hands out a
 * single factory for the whole process, and that factory is never deleted.
 */
#include "SSH2/quassh/net/socket_factory.h"

#include <cstring>
#include <vector>

namespace SSH {

namespace {

// Providers taken at once, and those taken only after a record of another provider.
const GUID kPreferred[] = {
    {0xE70F1AA0, 0xAB8B, 0x11CF, {0x8C, 0xA3, 0x00, 0x80, 0x5F, 0x48, 0xA1, 0x92}},
    {0xFF017DE0, 0xCAE9, 0x11CF, {0x8A, 0x99, 0x00, 0xAA, 0x00, 0x62, 0xC6, 0x09}},
    {0xADACE6A1, 0x3BB1, 0x11D0, {0xA7, 0xCA, 0x00, 0xA0, 0x24, 0x8E, 0x63, 0x1B}},
};
const GUID kLayered[] = {
    {0x8862F9CC, 0x4108, 0x4B71, {0x8D, 0x05, 0xF5, 0x8C, 0xA4, 0x4D, 0x66, 0xB0}},
    {0xA6274706, 0x7D07, 0x4D2C, {0x9A, 0x52, 0x4B, 0x93, 0xAB, 0xA3, 0xB0, 0xB8}},
};

template <size_t N>
bool IsOneOf(const GUID& id, const GUID (&list)[N]) {
  // Each entry is compared byte for byte over the whole GUID, in array order.
  for (const GUID& g : list)
    if (std::memcmp(&g, &id, sizeof id) == 0) return true;
  return false;
}

}  // namespace

TcpSocketFactory& TcpSocketFactory::Instance() {
  // The function-local static is initialised once, even when first calls race. Because the object
  // is never deleted, it stays usable while other statics are being destroyed.
  static TcpSocketFactory* const factory = new TcpSocketFactory;
  return *factory;
}

const WSAPROTOCOL_INFOA* TcpSocketFactory::TakenRecord() const {
  std::lock_guard<std::mutex> guard(m_lock);
  // The lock keeps this from reading the fields while Decide is still writing them. Until a
  // decision exists, the result is null.
  return m_decided && m_haveRecord ? &m_record : nullptr;
}

void TcpSocketFactory::Decide() {
  int protocols[] = {IPPROTO_TCP, 0};
  DWORD length = 0;
  // This first call passes no buffer and only learns the size needed. WSAENOBUFS is the expected
  // failure here; any other error is raised.
  if (WSAEnumProtocolsA(protocols, nullptr, &length) == SOCKET_ERROR && WSAGetLastError() != WSAENOBUFS)
    throw CryptoPP::Socket::Err(INVALID_SOCKET, "WSAEnumProtocols - first call", WSAGetLastError());
  // The +1 keeps the buffer non-empty when length is 0 and covers any remainder lost to the
  // integer division.
  std::vector<WSAPROTOCOL_INFOA> records(length / sizeof(WSAPROTOCOL_INFOA) + 1);
  // The length is reset to the buffer's real byte size so that the second call can fill all of it.
  length = static_cast<DWORD>(records.size() * sizeof(WSAPROTOCOL_INFOA));
  const int count = WSAEnumProtocolsA(protocols, records.data(), &length);
  if (count == SOCKET_ERROR)
    throw CryptoPP::Socket::Err(INVALID_SOCKET, "WSAEnumProtocols - second call", WSAGetLastError());

  bool otherSeen = false;
  // Only AF_INET stream TCP entries count, taken in catalogue order. For example, with the order
  // [other, layered] the layered entry is taken. With [other, preferred] the preferred one is
  // taken. With [layered, …] the search stops with nothing kept, and socket() is used.
  for (int i = 0; i < count; ++i) {
    const WSAPROTOCOL_INFOA& r = records[static_cast<size_t>(i)];
    if (r.iAddressFamily != AF_INET || r.iSocketType != SOCK_STREAM || r.iProtocol != IPPROTO_TCP) continue;
    const bool layered = IsOneOf(r.ProviderId, kLayered);
    if (IsOneOf(r.ProviderId, kPreferred) || (layered && otherSeen)) {
      m_record = r;
      m_haveRecord = true;
      break;
    }
    if (layered) break;
    otherSeen = true;
  }
  // This is set even when no record was kept, so the catalogue is read only once. If Decide
  // throws, the flag stays false and the next CreateSocket tries again.
  m_decided = true;
}

void TcpSocketFactory::CreateSocket(CryptoPP::Socket& socket) {
  SOCKET s;
  const char* call;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_decided) Decide();
    if (m_haveRecord) {
      call = "WSASocket";
      s = WSASocketA(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &m_record, 0, WSA_FLAG_OVERLAPPED);
    } else {
      call = "socket";
      s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    }
  }
  // The error is read right after the failed call, and `call` names which of the two functions
  // failed.
  if (s == INVALID_SOCKET) throw CryptoPP::Socket::Err(INVALID_SOCKET, call, WSAGetLastError());
  // The true argument hands ownership of the handle to `socket`.
  socket.AttachSocket(s, true);
}

}  // namespace SSH
