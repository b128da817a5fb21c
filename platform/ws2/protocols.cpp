// The protocol catalogue and WSASocketA. The profile's [winsock] catalogue lists the
// records, separated by ";": "{provider id} family type protocol name"; without it the
// catalogue holds one TCP record whose provider id is the layer's own.
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "socket_object.h"
#include "win/kernel.h"
#include "win/winsock.h"
#include "winplat/machine.h"

namespace winplat::ws2 {

namespace {

constexpr const char* kDefaultCatalogue = "{5A1C7E20-93D4-4B0F-9E26-7A8C1D3F5B60} 2 1 6 Quarvel TCP/IP";
// When the profile value read equals kMissing, the default catalogue is used; an empty catalogue
// setting is not equal to it, so it yields no records.
constexpr const char* kMissing = "\x01";

bool ParseGuid(const std::string& text, GUID* guid) {
  unsigned int d1, d2, d3, b[8];
  char end;
  // The %c must read the closing '}' and the text must be 38 characters long (two braces, 32 hex
  // digits, four dashes); this forces every field to its full width, since %8x and the others also
  // accept fewer digits, and it rejects anything after the brace.
  if (std::sscanf(text.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%c", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3],
                  &b[4], &b[5], &b[6], &b[7], &end) != 12 ||
      end != '}' || text.size() != 38)
    return false;
  guid->Data1 = d1;
  guid->Data2 = static_cast<WORD>(d2);
  guid->Data3 = static_cast<WORD>(d3);
  for (int i = 0; i < 8; ++i) guid->Data4[i] = static_cast<BYTE>(b[i]);
  return true;
}

// The records in catalogue order; a record that does not parse is left out.
std::vector<WSAPROTOCOL_INFOA> Catalogue() {
  // The profile is read again on every call, so a change to it shows in the next enumeration.
  std::string text = ProfileValue("winsock", "catalogue", kMissing);
  if (text == kMissing) text = kDefaultCatalogue;
  std::vector<WSAPROTOCOL_INFOA> records;
  std::istringstream items(text);
  std::string item;
  while (std::getline(items, item, ';')) {
    std::istringstream fields(item);
    std::string guid, name;
    WSAPROTOCOL_INFOA r;
    std::memset(&r, 0, sizeof r);
    // A record needs a GUID and three integers; a record that lacks them or has a malformed GUID
    // is skipped.
    if (!(fields >> guid >> r.iAddressFamily >> r.iSocketType >> r.iProtocol) || !ParseGuid(guid, &r.ProviderId))
      continue;
    // The rest of the record after the leading whitespace is the name, inner spaces kept; snprintf
    // cuts it to fit szProtocol.
    std::getline(fields >> std::ws, name);
    std::snprintf(r.szProtocol, sizeof r.szProtocol, "%s", name.c_str());
    // Ids count accepted records only: a bad record between two good ones leaves no gap, so the
    // good ones get 1001 and 1002.
    r.dwCatalogEntryId = static_cast<DWORD>(1001 + records.size());
    r.ProtocolChain.ChainLen = 1;
    r.iVersion = 2;
    r.iMaxSockAddr = r.iMinSockAddr = sizeof(sockaddr_in);
    records.push_back(r);
  }
  return records;
}

bool Wanted(const int* protocols, int protocol) {
  // A null list asks for every protocol; otherwise the list ends at 0, so protocol 0 itself cannot
  // be asked for.
  if (protocols == nullptr) return true;
  for (; *protocols != 0; ++protocols)
    if (*protocols == protocol) return true;
  return false;
}

}  // namespace

}  // namespace winplat::ws2

int WINAPI WSAEnumProtocolsA(int* protocols, LPWSAPROTOCOL_INFOA buffer, LPDWORD bufferLength) {
  if (!winplat::ws2::CheckStarted()) return SOCKET_ERROR;
  if (bufferLength == nullptr) return winplat::ws2::FailWith(WSAEFAULT);
  std::vector<WSAPROTOCOL_INFOA> chosen;
  for (const WSAPROTOCOL_INFOA& r : winplat::ws2::Catalogue())
    if (winplat::ws2::Wanted(protocols, r.iProtocol)) chosen.push_back(r);
  // *bufferLength is in bytes: two chosen records need twice sizeof(WSAPROTOCOL_INFOA).
  const DWORD needed = static_cast<DWORD>(chosen.size() * sizeof(WSAPROTOCOL_INFOA));
  // A null buffer fails even when nothing matched and needed is 0; a non-null buffer with no match
  // returns 0.
  if (buffer == nullptr || *bufferLength < needed) {
    *bufferLength = needed;
    return winplat::ws2::FailWith(WSAENOBUFS);
  }
  if (!chosen.empty()) std::memcpy(buffer, chosen.data(), needed);
  return static_cast<int>(chosen.size());
}

SOCKET WINAPI WSASocketA(int family, int type, int protocol, LPWSAPROTOCOL_INFOA info, GROUP group, DWORD flags) {
  if (!winplat::ws2::CheckStarted()) return INVALID_SOCKET;
  const bool fromInfo = family == FROM_PROTOCOL_INFO || type == FROM_PROTOCOL_INFO || protocol == FROM_PROTOCOL_INFO;
  // Only WSA_FLAG_OVERLAPPED may be set, and it is not passed on; any group other than 0 is
  // refused.
  if ((fromInfo && info == nullptr) || group != 0 || (flags & ~static_cast<DWORD>(WSA_FLAG_OVERLAPPED)) != 0) {
    winplat::ws2::FailWith(WSAEINVAL);
    return INVALID_SOCKET;
  }
  if (family == FROM_PROTOCOL_INFO) family = info->iAddressFamily;
  if (type == FROM_PROTOCOL_INFO) type = info->iSocketType;
  if (protocol == FROM_PROTOCOL_INFO) protocol = info->iProtocol;
  // socket() then applies its own checks, so only an IPv4 TCP record gives a socket.
  return socket(family, type, protocol);
}
