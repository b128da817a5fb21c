/*
 * Runs blocking Winsock lookups inside job bodies. Each Run wraps one gethostbyname or
 * gethostbyaddr call in RunLookup, which brackets the call with WSAStartup and WSACleanup and
 * turns any exception into a failure record. The lookup writes its results and error fields
 * straight into the job's members. Each accessor calls CheckNotRunning first, so results are read
 * only once the body has finished.
 */
#include "SSH2/quassh/net/host_lookup.h"

#include <cstring>
#include <exception>

#include "VoRarEzu/exceptions.h"
#include "win/kernel.h"
#include "win/winsock.h"

namespace SSH {

namespace {

// Builds the description from SystemError's message for the call name, converted with the code
// page from GetACP, and the numeric code.
std::string CallFailed(const char* call, std::uint32_t code) {
  return SystemError(CodePageText(call, kTextAll, GetACP()), code).what();
}

// Runs the lookup between WSAStartup and WSACleanup; any exception becomes the error.
template <class Lookup>
void RunLookup(bool& succeeded, std::uint32_t& errorCode, std::string& errorDesc, Lookup lookup) {
  bool started = false;
  try {
    WSADATA data;
    // WSAStartup returns its error code instead of setting WSAGetLastError, so the result itself
    // is recorded.
    if (int result = WSAStartup(MAKEWORD(2, 2), &data); result != 0) {
      succeeded = false;
      errorCode = static_cast<std::uint32_t>(result);
      errorDesc = CallFailed("WSAStartup()", errorCode);
    } else {
      // This is set before the lookup runs, so WSACleanup still balances this startup if the
      // lookup throws.
      started = true;
      lookup();
    }
  } catch (const std::exception& e) {
    succeeded = false;
    errorCode = static_cast<std::uint32_t>(E_FAIL);
    errorDesc = std::string("Terminated by std::exception: ") + e.what();
  } catch (...) {
    succeeded = false;
    errorCode = static_cast<std::uint32_t>(E_FAIL);
    errorDesc = "Terminated by unrecognized exception";
  }
  if (started) {
    try {
      // Its own try keeps a throw from escaping the job body.
      WSACleanup();
    } catch (...) {
    }
  }
}

}  // namespace

void ResolveHostName::SetHost(const std::string& host) {
  CheckNotRunning("ResolveHostName::SetHost()");
  m_host = host;
}

bool ResolveHostName::Succeeded() const {
  CheckNotRunning("ResolveHostName::Succeeded()");
  return m_succeeded;
}

const std::vector<std::uint32_t>& ResolveHostName::GetAddresses() const {
  CheckNotRunning("ResolveHostName::GetAddresses()");
  return m_addresses;
}

std::uint32_t ResolveHostName::GetErrorCode() const {
  CheckNotRunning("ResolveHostName::GetErrorCode()");
  return m_errorCode;
}

std::string ResolveHostName::GetErrorDesc() const {
  CheckNotRunning("ResolveHostName::GetErrorDesc()");
  return m_errorDesc;
}

void ResolveHostName::Run() {
  RunLookup(m_succeeded, m_errorCode, m_errorDesc, [this] {
    const hostent* found = gethostbyname(m_host.c_str());
    if (found == nullptr) {
      m_succeeded = false;
      m_errorCode = static_cast<std::uint32_t>(WSAGetLastError());
      m_errorDesc = CallFailed("gethostbyname()", m_errorCode);
      return;
    }
    // Only 4-byte (IPv4) addresses are accepted; any other length fails with E_FAIL and leaves no
    // addresses.
    if (found->h_length != 4) {
      m_succeeded = false;
      m_errorCode = static_cast<std::uint32_t>(E_FAIL);
      m_errorDesc = "gethostbyname() returned invalid address length";
      return;
    }
    m_succeeded = true;
    for (char** entry = found->h_addr_list; *entry; ++entry) {
      std::uint32_t address;
      // memcpy reads the entry's 4 bytes whatever their alignment; they stay in network order.
      std::memcpy(&address, *entry, 4);
      m_addresses.push_back(address);
    }
  });
}

void ResolveHostAddress::SetAddress(std::uint32_t address) {
  CheckNotRunning("ResolveHostAddress::SetAddress()");
  m_address = address;
}

bool ResolveHostAddress::Succeeded() const {
  CheckNotRunning("ResolveHostAddress::Succeeded()");
  return m_succeeded;
}

const std::vector<std::string>& ResolveHostAddress::GetNames() const {
  CheckNotRunning("ResolveHostAddress::GetNames()");
  return m_names;
}

std::uint32_t ResolveHostAddress::GetErrorCode() const {
  CheckNotRunning("ResolveHostAddress::GetErrorCode()");
  return m_errorCode;
}

std::string ResolveHostAddress::GetErrorDesc() const {
  CheckNotRunning("ResolveHostAddress::GetErrorDesc()");
  return m_errorDesc;
}

void ResolveHostAddress::Run() {
  RunLookup(m_succeeded, m_errorCode, m_errorDesc, [this] {
    // The address is passed as its 4 bytes in memory, so m_address must already be in network
    // order.
    const hostent* found = gethostbyaddr(reinterpret_cast<const char*>(&m_address), 4, AF_INET);
    if (found == nullptr) {
      m_succeeded = false;
      m_errorCode = static_cast<std::uint32_t>(WSAGetLastError());
      m_errorDesc = CallFailed("gethostbyaddr()", m_errorCode);
      return;
    }
    m_succeeded = true;
    m_names.push_back(found->h_name);
    // h_aliases ends at a null pointer; a host with no aliases yields just the official name.
    for (char** alias = found->h_aliases; *alias; ++alias) m_names.push_back(*alias);
  });
}

}  // namespace SSH
