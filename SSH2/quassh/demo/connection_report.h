#pragma once
// What the demo programs print about a connection: its end on standard
// error, and, with --verbose, the engine's log lines.

#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/transport/log_sink.h"

#include <exception>
#include <string>

namespace demo {

// When on: notices, information, warnings, debug lines and one line per
// packet sent or received (no data), each as "log: TEXT".
class StderrLog : public SSH::LogSink {
 public:
  explicit StderrLog(bool on) : m_on(on) {}
  void LogSend(const std::string& text) override { Write(text); }
  bool IsSendLogOn() const override { return m_on; }
  void LogReceive(const std::string& text) override { Write(text); }
  bool IsReceiveLogOn() const override { return m_on; }
  void LogNotice(const std::string& text) override { Write(text); }
  void LogInfo(const std::string& text) override { Write(text); }
  void LogWarning(const std::string& text) override { Write(text); }
  void LogDebug(const std::string& text) override { Write(text); }
  bool IsDebugOn() const override { return m_on; }

 private:
  void Write(const std::string& text) const;
  bool m_on;
};

// "connection ended: SSH::RemoteDisconnect; disconnect: received 11
// \"bye\" en" (or "...; disconnect: none"): the exception that ended the
// loop by its class, with its text where it has one of its own, and the
// manager's disconnect record.
std::string EndText(const std::exception_ptr& error, const SSH::Manager& manager);

}  // namespace demo
