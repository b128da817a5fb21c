// ws2_32: TCP sockets over IPv4. Included only by the files that use sockets (its
// names, socket, send, bind ..., are the host C library's too, so no file includes
// both). A failed call returns SOCKET_ERROR or INVALID_SOCKET and leaves its code for
// WSAGetLastError.
#pragma once

#include "win/types.h"

typedef UINT_PTR SOCKET;
#define INVALID_SOCKET (static_cast<SOCKET>(~static_cast<SOCKET>(0)))
#define SOCKET_ERROR (-1)

#ifndef MAKEWORD
#define MAKEWORD(low, high) \
  static_cast<WORD>((static_cast<BYTE>(low)) | (static_cast<WORD>(static_cast<BYTE>(high)) << 8))
#endif
// LOBYTE as win/user_windows.h has it, so that either header may come first.
#ifndef LOBYTE
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xFF))
#endif
#ifndef HIBYTE
#define HIBYTE(w) static_cast<BYTE>(((w) >> 8) & 0xFF)
#endif

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
typedef struct WSAData {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  USHORT iMaxSockets;
  USHORT iMaxUdpDg;
  char* lpVendorInfo;
} WSADATA, *LPWSADATA;

#define AF_INET 2
#define PF_INET AF_INET
#define SOCK_STREAM 1
#define IPPROTO_TCP 6
#define SOMAXCONN 0x7FFFFFFF

// Options: setsockopt(SOL_SOCKET, SO_REUSEADDR), setsockopt(IPPROTO_TCP, TCP_NODELAY),
// getsockopt(SOL_SOCKET, SO_ERROR).
#define SOL_SOCKET 0xFFFF
#define SO_REUSEADDR 0x0004
#define SO_ERROR 0x1007
#define TCP_NODELAY 0x0001

#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

#define MSG_PEEK 0x2

// ioctlsocket: a non-zero value makes the socket non-blocking.
#define FIONBIO (static_cast<LONG>(0x8004667Eu))

#define INADDR_ANY 0x00000000u
#define INADDR_LOOPBACK 0x7F000001u
#define INADDR_NONE 0xFFFFFFFFu

#define WSAEINTR 10004L
#define WSAEBADF 10009L
#define WSAEACCES 10013L
#define WSAEFAULT 10014L
#define WSAEINVAL 10022L
#define WSAEMFILE 10024L
#define WSAEWOULDBLOCK 10035L
#define WSAEINPROGRESS 10036L
#define WSAEALREADY 10037L
#define WSAENOTSOCK 10038L
#define WSAEMSGSIZE 10040L
#define WSAENOPROTOOPT 10042L
#define WSAEPROTONOSUPPORT 10043L
#define WSAESOCKTNOSUPPORT 10044L
#define WSAEOPNOTSUPP 10045L
#define WSAEAFNOSUPPORT 10047L
#define WSAEADDRINUSE 10048L
#define WSAEADDRNOTAVAIL 10049L
#define WSAENETDOWN 10050L
#define WSAENETUNREACH 10051L
#define WSAECONNABORTED 10053L
#define WSAECONNRESET 10054L
#define WSAENOBUFS 10055L
#define WSAEISCONN 10056L
#define WSAENOTCONN 10057L
#define WSAESHUTDOWN 10058L
#define WSAETIMEDOUT 10060L
#define WSAECONNREFUSED 10061L
#define WSAEHOSTUNREACH 10065L
#define WSAVERNOTSUPPORTED 10092L
#define WSANOTINITIALISED 10093L
#define WSAHOST_NOT_FOUND 11001L
#define WSATRY_AGAIN 11002L
#define WSANO_RECOVERY 11003L
#define WSANO_DATA 11004L

// Addresses and ports are in network byte order.
struct in_addr {
  ULONG s_addr;
};

struct sockaddr {
  USHORT sa_family;
  CHAR sa_data[14];
};

struct sockaddr_in {
  USHORT sin_family;
  USHORT sin_port;
  in_addr sin_addr;
  CHAR sin_zero[8];
};

typedef struct sockaddr SOCKADDR;
typedef struct sockaddr* PSOCKADDR;
typedef struct sockaddr_in SOCKADDR_IN;
typedef struct sockaddr_in* PSOCKADDR_IN;

// Counted: each successful WSAStartup needs a WSACleanup. Every socket call before the
// first fails with WSANOTINITIALISED. The result is the error code itself (0: started).
int WINAPI WSAStartup(WORD versionRequested, LPWSADATA data);
int WINAPI WSACleanup();
int WINAPI WSAGetLastError();

// Only AF_INET stream sockets (protocol 0 or IPPROTO_TCP).
SOCKET WINAPI socket(int family, int type, int protocol);
int WINAPI bind(SOCKET s, const struct sockaddr* address, int length);
int WINAPI listen(SOCKET s, int backlog);
// The new socket is non-blocking when the listening one is.
SOCKET WINAPI accept(SOCKET s, struct sockaddr* address, int* length);
// A non-blocking connect still under way fails with WSAEWOULDBLOCK.
int WINAPI connect(SOCKET s, const struct sockaddr* address, int length);
// Flags: 0 or MSG_PEEK. 0 bytes: the peer has closed its sending side.
int WINAPI recv(SOCKET s, char* buffer, int length, int flags);
// Never raises a signal: a send to a peer that has gone fails with WSAECONNRESET,
// and with WSAESHUTDOWN after our own shutdown of sending.
int WINAPI send(SOCKET s, const char* buffer, int length, int flags);
int WINAPI shutdown(SOCKET s, int how);
int WINAPI closesocket(SOCKET s);
int WINAPI ioctlsocket(SOCKET s, LONG command, ULONG* argument);
// TCP_NODELAY and SO_REUSEADDR take a BOOL, or one byte.
int WINAPI setsockopt(SOCKET s, int level, int name, const char* value, int length);
int WINAPI getsockopt(SOCKET s, int level, int name, char* value, int* length);
int WINAPI getsockname(SOCKET s, struct sockaddr* address, int* length);

// "a.b.c.d" (each part decimal, 0-octal or 0x-hex; "a.b.c", "a.b" and "a" pack the
// last part into the remaining bytes) in network order; INADDR_NONE when the text is
// no address, and for "255.255.255.255".
ULONG WINAPI inet_addr(const char* text);
// Dotted decimal in a buffer of the calling thread, overwritten by its next call.
char* WINAPI inet_ntoa(struct in_addr address);

USHORT WINAPI htons(USHORT value);
USHORT WINAPI ntohs(USHORT value);
ULONG WINAPI htonl(ULONG value);
ULONG WINAPI ntohl(ULONG value);

// Name lookups: the machine's hosts file (C:\WINDOWS\system32\drivers\etc\hosts),
// then, only where the profile allows network lookups ([winsock] networklookups=1),
// the host's resolver. IPv4 only. The result lives in a buffer of the calling thread,
// overwritten by its next lookup; null with WSAHOST_NOT_FOUND (or WSATRY_AGAIN) when
// nothing is found.
struct hostent {
  char* h_name;
  char** h_aliases;
  SHORT h_addrtype;
  SHORT h_length;
  char** h_addr_list;
};
#define h_addr h_addr_list[0]
typedef struct hostent HOSTENT;
typedef struct hostent* PHOSTENT;
typedef struct hostent* LPHOSTENT;

// A dotted address gives itself; a name gives every address the hosts file lists
// for it, in file order: the official name is the first name of its first line.
struct hostent* WINAPI gethostbyname(const char* name);
// The names of a 4-byte AF_INET address: the first name of its first hosts line,
// then every other name of its lines as aliases.
struct hostent* WINAPI gethostbyaddr(const char* address, int length, int type);

// The protocol catalogue (the profile's [winsock] catalogue, else one TCP record).
#define MAX_PROTOCOL_CHAIN 7
#define WSAPROTOCOL_LEN 255
typedef struct _WSAPROTOCOLCHAIN {
  int ChainLen;
  DWORD ChainEntries[MAX_PROTOCOL_CHAIN];
} WSAPROTOCOLCHAIN, *LPWSAPROTOCOLCHAIN;

typedef struct _WSAPROTOCOL_INFOA {
  DWORD dwServiceFlags1;
  DWORD dwServiceFlags2;
  DWORD dwServiceFlags3;
  DWORD dwServiceFlags4;
  DWORD dwProviderFlags;
  GUID ProviderId;
  DWORD dwCatalogEntryId;
  WSAPROTOCOLCHAIN ProtocolChain;
  int iVersion;
  int iAddressFamily;
  int iMaxSockAddr;
  int iMinSockAddr;
  int iSocketType;
  int iProtocol;
  int iProtocolMaxOffset;
  int iNetworkByteOrder;
  int iSecurityScheme;
  DWORD dwMessageSize;
  DWORD dwProviderReserved;
  CHAR szProtocol[WSAPROTOCOL_LEN + 1];
} WSAPROTOCOL_INFOA, *LPWSAPROTOCOL_INFOA;
static_assert(sizeof(WSAPROTOCOL_INFOA) == 372, "one catalogue record is 372 bytes");

// The records of the catalogue whose protocol is in the zero-ended list (null: every
// record). The count, or SOCKET_ERROR with WSAENOBUFS and the size needed in
// *bufferLength when the buffer is null or too small.
int WINAPI WSAEnumProtocolsA(int* protocols, LPWSAPROTOCOL_INFOA buffer, LPDWORD bufferLength);

#define FROM_PROTOCOL_INFO (-1)
#define WSA_FLAG_OVERLAPPED 0x01
typedef unsigned int GROUP;
// A socket of a catalogue record (each FROM_PROTOCOL_INFO takes the record's value),
// or as socket() does without one. Group 0 only.
SOCKET WINAPI WSASocketA(int family, int type, int protocol, LPWSAPROTOCOL_INFOA info, GROUP group, DWORD flags);

// Network events: only the end of a connect (FD_CONNECT) is reported.
#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_OOB 0x04
#define FD_ACCEPT 0x08
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20
#define FD_CONNECT_BIT 4
#define FD_MAX_EVENTS 10

typedef HANDLE WSAEVENT;
typedef struct _WSANETWORKEVENTS {
  LONG lNetworkEvents;
  int iErrorCode[FD_MAX_EVENTS];
} WSANETWORKEVENTS, *LPWSANETWORKEVENTS;

// Binds the socket to an event and makes it non-blocking: once a connect it starts
// has ended, the event is set and FD_CONNECT is recorded with the connect's error
// code (0: connected). Every wait on the event watches the socket. Events 0 unbinds.
int WINAPI WSAEventSelect(SOCKET s, WSAEVENT event, LONG networkEvents);
// The events recorded since the last call, which are then cleared; the event given
// (may be null) is reset.
int WINAPI WSAEnumNetworkEvents(SOCKET s, WSAEVENT event, LPWSANETWORKEVENTS networkEvents);
