// gethostbyname and gethostbyaddr: the machine's hosts file first, the host's resolver
// only where the profile allows network lookups.
#include <array>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host_sockets.h"
#include "socket_object.h"
#include "win/kernel.h"
#include "win/winsock.h"
#include "winplat/machine.h"
#include "winplat/whole_files.h"

namespace winplat::ws2 {

namespace {

constexpr const char* kHostsFile = "drive_c/WINDOWS/system32/drivers/etc/hosts";

struct HostsLine {
  uint32_t address;  // network order
  std::vector<std::string> names;
};

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only ASCII letters are folded; other bytes must match exactly, so "Host" and "HOST" count as
    // one name.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The lines of the hosts file with an IPv4 address and at least one name; "#" starts
// a comment. Other lines (IPv6, malformed) are skipped.
std::vector<HostsLine> ReadHostsFile() {
  std::vector<HostsLine> lines;
  // Read as every machine file is: one that cannot be read is named and gives no line.
  std::string whole;
  // A missing hosts file is not reported; it simply gives no lines.
  if (const int error = ReadFileWhole(RootFile(kHostsFile), whole); error && error != ENOENT)
    MachineFileFailure("read", RootFile(kHostsFile), error);
  std::istringstream in(whole);
  std::string text;
  while (std::getline(in, text)) {
    // Everything from the first '#' on is dropped before the fields are read.
    if (size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    std::istringstream fields(text);
    std::string address, name;
    if (!(fields >> address)) continue;
    HostsLine line{inet_addr(address.c_str()), {}};
    if (line.address == INADDR_NONE || address.find_first_not_of("0123456789.") != std::string::npos) continue;
    while (fields >> name) line.names.push_back(name);
    if (!line.names.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// Network lookups are off unless the profile sets a nonzero number.
bool NetworkLookupsAllowed() { return ProfileNumber("winsock", "networklookups", 0) != 0; }

// The hostent of the calling thread and the storage it points into.
struct HostBuffer {
  hostent entry{};
  std::string name;
  std::vector<std::string> aliases;
  std::vector<char*> aliasPointers;
  std::vector<std::array<char, 4>> addresses;
  std::vector<char*> addressPointers;
};

hostent* Fill(const std::string& name, const std::vector<std::string>& aliases,
              const std::vector<uint32_t>& addresses) {
  // There is one buffer per thread: each call overwrites the entry the thread got last time, and
  // the pointers handed out stay valid only until that thread's next lookup.
  thread_local HostBuffer buffer;
  HostBuffer& b = buffer;
  b.name = name;
  b.aliases = aliases;
  b.aliasPointers.clear();
  // Pointers are taken only after aliases has its final contents, so no later growth of the vector
  // can move the strings they point into.
  for (std::string& alias : b.aliases) b.aliasPointers.push_back(alias.data());
  // Both pointer lists end with a null entry, which is how hostent marks their ends.
  b.aliasPointers.push_back(nullptr);
  b.addresses.clear();
  for (uint32_t a : addresses) {
    std::array<char, 4> bytes;
    // The bytes are copied as stored, so each address stays in network order.
    std::memcpy(bytes.data(), &a, 4);
    b.addresses.push_back(bytes);
  }
  b.addressPointers.clear();
  for (auto& bytes : b.addresses) b.addressPointers.push_back(bytes.data());
  b.addressPointers.push_back(nullptr);
  b.entry.h_name = b.name.data();
  b.entry.h_aliases = b.aliasPointers.data();
  b.entry.h_addrtype = AF_INET;
  b.entry.h_length = 4;
  b.entry.h_addr_list = b.addressPointers.data();
  return &b.entry;
}

hostent* NotFound(int code) {
  // gethostbyname and gethostbyaddr report failure through the thread's last error and a null
  // result.
  SetLastError(static_cast<DWORD>(code));
  return nullptr;
}

}  // namespace

}  // namespace winplat::ws2

using winplat::ws2::HostsLine;

struct hostent* WINAPI gethostbyname(const char* name) {
  if (!winplat::ws2::CheckStarted()) return nullptr;
  if (name == nullptr) return winplat::ws2::NotFound(WSAEFAULT);
  const std::string wanted(name);
  const ULONG dotted = inet_addr(name);
  // Text made only of digits and dots that inet_addr accepts is answered directly, without the
  // hosts file: "127.1" gives the name "127.1" and the address 127.0.0.1.
  if (dotted != INADDR_NONE && wanted.find_first_not_of("0123456789.") == std::string::npos)
    return winplat::ws2::Fill(wanted, {}, {dotted});

  std::string official;
  std::vector<std::string> aliases;
  std::vector<uint32_t> addresses;
  for (const HostsLine& line : winplat::ws2::ReadHostsFile()) {
    bool listed = false;
    // A line matches when any of its names equals the one asked for, ignoring ASCII case.
    for (const std::string& n : line.names) listed = listed || winplat::ws2::SameName(n, wanted);
    if (!listed) continue;
    // The first matching line sets the official name and the aliases; later matches add only their
    // addresses, each once.
    if (official.empty()) {
      official = line.names[0];
      aliases.assign(line.names.begin() + 1, line.names.end());
    }
    bool known = false;
    for (uint32_t a : addresses) known = known || a == line.address;
    if (!known) addresses.push_back(line.address);
  }
  if (!addresses.empty()) return winplat::ws2::Fill(official, aliases, addresses);

  // An empty name never reaches the host's resolver.
  if (!winplat::ws2::NetworkLookupsAllowed() || wanted.empty()) return winplat::ws2::NotFound(WSAHOST_NOT_FOUND);
  int code = 0;
  if (!winplat::ws2::HostLookupName(wanted, &official, &addresses, &code)) return winplat::ws2::NotFound(code);
  // Results from the host's resolver carry no aliases.
  return winplat::ws2::Fill(official, {}, addresses);
}

struct hostent* WINAPI gethostbyaddr(const char* address, int length, int type) {
  if (!winplat::ws2::CheckStarted()) return nullptr;
  // The length must be exactly 4; the type is checked only after that.
  if (address == nullptr || length != 4) return winplat::ws2::NotFound(WSAEFAULT);
  if (type != AF_INET) return winplat::ws2::NotFound(WSAEAFNOSUPPORT);
  uint32_t wanted;
  std::memcpy(&wanted, address, 4);

  std::vector<std::string> names;
  for (const HostsLine& line : winplat::ws2::ReadHostsFile()) {
    if (line.address != wanted) continue;
    for (const std::string& n : line.names) {
      bool known = false;
      for (const std::string& k : names) known = known || winplat::ws2::SameName(k, n);
      // Names from every line with this address are gathered, each once regardless of case,
      // keeping the first spelling; the first name becomes h_name.
      if (!known) names.push_back(n);
    }
  }
  if (!names.empty())
    return winplat::ws2::Fill(names[0], std::vector<std::string>(names.begin() + 1, names.end()), {wanted});

  if (!winplat::ws2::NetworkLookupsAllowed()) return winplat::ws2::NotFound(WSAHOST_NOT_FOUND);
  std::string name;
  int code = 0;
  if (!winplat::ws2::HostLookupAddress(wanted, &name, &code)) return winplat::ws2::NotFound(code);
  return winplat::ws2::Fill(name, {}, {wanted});
}
