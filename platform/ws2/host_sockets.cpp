// The host side of ws2: POSIX sockets and the errno to Winsock code table.
#include "host_sockets.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "win/kernel.h"

namespace winplat::ws2 {

namespace {

// One row of kCodes: a host errno value and the Winsock code it becomes; the table is searched in
// order and the first match wins.
struct ErrnoCode {
  int error;
  int code;
};

// The Winsock numbers are the documented ones.
const ErrnoCode kCodes[] = {
    {EINTR, 10004},        {EBADF, 10038},        {EACCES, 10013},     {EPERM, 10013},         {EFAULT, 10014},
    {EINVAL, 10022},       {EMFILE, 10024},       {ENFILE, 10024},     {EAGAIN, 10035},        {EINPROGRESS, 10035},
    {EALREADY, 10037},     {ENOTSOCK, 10038},     {EMSGSIZE, 10040},   {ENOPROTOOPT, 10042},   {EPROTONOSUPPORT, 10043},
    {EOPNOTSUPP, 10045},   {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048}, {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},
    {ENETUNREACH, 10051},  {ECONNABORTED, 10053}, {ECONNRESET, 10054}, {EPIPE, 10054},         {ENOBUFS, 10055},
    {ENOMEM, 10055},       {EISCONN, 10056},      {ENOTCONN, 10057},   {ESHUTDOWN, 10058},     {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061}, {EHOSTUNREACH, 10065},
};

// Fails the call with the code of errno.
template <typename T>
T Fail(T result, bool sendShutDown = false) {
  // The argument is evaluated before SetLastError runs, so errno is read first; Fail must come
  // straight after the failing host call, before anything else can change errno.
  SetLastError(static_cast<DWORD>(WsaCodeOfErrno(errno, sendShutDown)));
  return result;
}

sockaddr_in ToHost(const Endpoint& e) {
  sockaddr_in a;
  // Zeroing first leaves sin_zero cleared; the port and address are copied unchanged, since
  // Endpoint already holds them in network order.
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = e.port;
  a.sin_addr.s_addr = e.address;
  return a;
}

Endpoint FromHost(const sockaddr_in& a) { return Endpoint{a.sin_addr.s_addr, a.sin_port}; }

bool SetFlag(int fd, int level, int name, bool on) {
  int value = on ? 1 : 0;
  // The option is set as an int of 0 or 1; a host failure becomes the thread's last error through
  // Fail.
  if (setsockopt(fd, level, name, &value, sizeof value) != 0) return Fail(false);
  return true;
}

}  // namespace

int WsaCodeOfErrno(int error, bool sendShutDown) {
  // Checked before the table, where EPIPE would match and give 10054; a broken pipe after our own
  // shutdown of sending gets 10058 instead.
  if (error == EPIPE && sendShutDown) return 10058;
  // EWOULDBLOCK is tested on its own because the table lists only EAGAIN; where the host defines
  // the two as one value, both give the same 10035.
  if (error == EWOULDBLOCK) return 10035;
  for (const ErrnoCode& c : kCodes)
    if (c.error == error) return c.code;
  // Any errno not in the table, zero included, gets 10022, the code EINVAL maps to.
  return 10022;
}

int HostOpenStream() {
  // SOCK_CLOEXEC sets close-on-exec when the socket is created, so no separate fcntl step is
  // needed afterwards.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  return fd < 0 ? Fail(-1) : fd;
}

bool HostBind(int fd, const Endpoint& local) {
  sockaddr_in a = ToHost(local);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return Fail(false);
  return true;
}

bool HostListen(int fd, int backlog) {
  // A negative backlog is passed to the host as 0.
  if (::listen(fd, backlog < 0 ? 0 : backlog) != 0) return Fail(false);
  return true;
}

int HostAccept(int fd, bool nonBlocking, Endpoint* peer) {
  sockaddr_in a;
  socklen_t length = sizeof a;
  // accept4 sets close-on-exec and, when asked, non-blocking on the new descriptor in the same
  // call, because the host does not carry O_NONBLOCK over from the listening socket.
  int flags = SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0);
  int accepted;
  do {
    // An interrupted accept is retried; any other failure sets last error, and *peer is written
    // only on success.
    accepted = ::accept4(fd, reinterpret_cast<sockaddr*>(&a), &length, flags);
  } while (accepted < 0 && errno == EINTR);
  if (accepted < 0) return Fail(-1);
  if (peer) *peer = FromHost(a);
  return accepted;
}

bool HostConnect(int fd, const Endpoint& remote) {
  sockaddr_in a = ToHost(remote);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return Fail(false);
  return true;
}

bool HostLocalName(int fd, Endpoint* local) {
  sockaddr_in a;
  socklen_t length = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) return Fail(false);
  *local = FromHost(a);
  return true;
}

long HostSend(int fd, const void* data, size_t length, bool sendShutDown) {
  ssize_t n;
  do {
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE;
    // interrupted sends are retried.
    n = ::send(fd, data, length, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? Fail(-1L, sendShutDown) : static_cast<long>(n);
}

long HostReceive(int fd, void* buffer, size_t length, bool peek) {
  ssize_t n;
  do {
    // A result of 0 is the peer's orderly close and is returned as 0, not as a failure; with peek
    // the bytes stay queued for the next receive.
    n = ::recv(fd, buffer, length, peek ? MSG_PEEK : 0);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? Fail(-1L) : static_cast<long>(n);
}

bool HostShutDown(int fd, int how) {
  // Any how other than 0 or 1 shuts down both directions; the Winsock shutdown call checks the
  // value first.
  int host = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR;
  if (::shutdown(fd, host) != 0) return Fail(false);
  return true;
}

bool HostSetNonBlocking(int fd, bool on) {
  // The flags are read, one bit is changed and they are written back, so the descriptor's other
  // status flags are kept.
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return Fail(false);
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (fcntl(fd, F_SETFL, flags) != 0) return Fail(false);
  return true;
}

bool HostSetNoDelay(int fd, bool on) { return SetFlag(fd, IPPROTO_TCP, TCP_NODELAY, on); }

bool HostSetReuseAddress(int fd, bool on) { return SetFlag(fd, SOL_SOCKET, SO_REUSEADDR, on); }

bool HostTakePendingError(int fd, int* code) {
  int error = 0;
  socklen_t length = sizeof error;
  // Reading SO_ERROR clears it on the host, so a second call reports 0; a zero error stays 0
  // rather than going through WsaCodeOfErrno, which would turn it into 10022.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return Fail(false);
  *code = error ? WsaCodeOfErrno(error) : 0;
  return true;
}

// The result of close is not checked and no last error is set.
void HostClose(int fd) { ::close(fd); }

namespace {

int LookupCode(int result) {
  // A temporary failure (EAI_AGAIN) gets 11002 and resolver or system faults get 11003; everything
  // else, including a name that does not exist, gets 11001.
  if (result == EAI_AGAIN) return 11002;
  if (result == EAI_FAIL || result == EAI_MEMORY || result == EAI_SYSTEM) return 11003;
  return 11001;
}

}  // namespace

bool HostLookupName(const std::string& name, std::string* official, std::vector<uint32_t>* addresses, int* code) {
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  // With SOCK_STREAM each address comes back once, rather than once per socket type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* found = nullptr;
  if (int result = ::getaddrinfo(name.c_str(), nullptr, &hints, &found); result != 0) {
    *code = LookupCode(result);
    return false;
  }
  *official = found->ai_canonname ? found->ai_canonname : name;
  // Only the first entry carries the canonical name; without one, the name asked for is used. On
  // failure *official and *addresses are left as they were.
  addresses->clear();
  for (addrinfo* a = found; a; a = a->ai_next) {
    const uint32_t address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
    bool known = false;
    // The host may list an address more than once; each is kept once, in the resolver's order, and
    // the list is freed only after every address is copied.
    for (uint32_t k : *addresses) known = known || k == address;
    if (!known) addresses->push_back(address);
  }
  ::freeaddrinfo(found);
  return true;
}

bool HostLookupAddress(uint32_t address, std::string* name, int* code) {
  Endpoint e{address, 0};
  sockaddr_in a = ToHost(e);
  char host[NI_MAXHOST];
  // NI_NAMEREQD makes an address with no name fail, instead of returning its dotted text.
  int result =
      ::getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof a, host, sizeof host, nullptr, 0, NI_NAMEREQD);
  if (result != 0) {
    *code = LookupCode(result);
    return false;
  }
  *name = host;
  return true;
}

}  // namespace winplat::ws2
