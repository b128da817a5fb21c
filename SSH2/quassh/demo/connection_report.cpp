#include "SSH2/quassh/demo/connection_report.h"

#include "SSH2/quassh/channels/channel_open_failure.h"
#include "SSH2/quassh/ssh_err.h"
#include "netwait/socket.h"

#include <cstdio>

namespace demo {

void StderrLog::Write(const std::string& text) const {
  if (m_on) std::fprintf(stderr, "log: %s\n", text.c_str());
}

namespace {

std::string Kind(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const SSH::RemoteNotResponding&) {
    return "SSH::RemoteNotResponding";
  } catch (const SSH::RemoteDisconnect&) {
    return "SSH::RemoteDisconnect";
  } catch (const SSH::CauseToDisconnect& e) {
    return std::string("SSH::CauseToDisconnect: ") + e.what();
  } catch (const SSH::ChannelOpenFailure& e) {
    return std::string("SSH::ChannelOpenFailure: ") + e.what();
  } catch (const CryptoPP::Socket::Err& e) {
    return std::string("CryptoPP::Socket::Err: ") + e.what();
  } catch (const std::exception& e) {
    return std::string("std::exception: ") + e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

std::string EndText(const std::exception_ptr& error, const SSH::Manager& manager) {
  const SSH::DisconnectRecord& record = manager.GetDisconnectRecord();
  std::string text = "connection ended: " + Kind(error) + "; disconnect: ";
  if (record.origin == SSH::DisconnectRecord::NONE) return text + "none";
  return text + (record.origin == SSH::DisconnectRecord::SENT ? "sent " : "received ") +
         std::to_string(record.reasonCode) + " \"" + record.description + "\" " + record.language;
}

}  // namespace demo
