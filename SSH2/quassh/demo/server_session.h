#pragma once
// The demo server's "session" channel (RFC 4254, 6). Its "exec" runs a
// built-in, never a shell:
//   "echo TEXT"  TEXT and a line end, status 0;
//   "cat"        what the client sends, back, until its EOF, status 0;
//   "exit N"     nothing, status N;
//   otherwise    "unknown command" on standard error (extended data 1),
//                status 127.
// Once the output is out the channel sends "exit-status", then EOF and
// CLOSE. Other requests are refused.

#include "SSH2/quassh/channels/channel.h"

#include <cryptopp/simple.h>

#include <cstdint>
#include <optional>
#include <string>

namespace demo {

class ServerSession : public SSH::Channel {
 public:
  explicit ServerSession(SSH::Manager& manager);

  unsigned int GetMaxWaitObjectCount() const override { return 0; }
  bool ProcessOpenRequest(SSH::Manager&, CryptoPP::BufferedTransformation&,
                          CryptoPP::BufferedTransformation&) override {
    return true;
  }
  bool ProcessChannelRequest(SSH::Manager& manager, const std::string& requestType, bool wantReply,
                             CryptoPP::BufferedTransformation& packet, CryptoPP::BufferedTransformation& out) override;
  CryptoPP::BufferedTransformation& IncomingSink() override { return m_input; }
  void HandleException(const std::exception* error) override;
  bool IsBusy() override { return false; }
  // Sends the exit status and ends the channel once the command is done and
  // its output sent.
  void PumpOutgoing(std::uint32_t maxBytes) override;
  // No wait while the exit status is due.
  void GetChannelWaitObjects(CryptoPP::WaitObjectContainer& container, bool noInput,
                             const CryptoPP::CallStack& callStack) override;

 private:
  // What the client sends: echoed back by "cat" while less than a backlog
  // waits to be sent (else it blocks), dropped otherwise; its EOF ends "cat".
  class Input : public CryptoPP::Multichannel<CryptoPP::Sink> {
   public:
    explicit Input(ServerSession& session) : m_session(session) {}
    std::size_t ChannelPut2(const std::string& channel, const CryptoPP::byte* begin, std::size_t length, int messageEnd,
                            bool blocking) override;
    bool ChannelFlush(const std::string&, bool, int, bool) override { return false; }
    bool ChannelMessageSeriesEnd(const std::string&, int, bool) override { return false; }

   private:
    ServerSession& m_session;
  };

  void Run(const std::string& command);
  void Finish(std::uint32_t status);

  Input m_input{*this};
  bool m_started = false;
  bool m_cat = false;
  std::optional<std::uint32_t> m_exitStatus;
  bool m_exitSent = false;
};

}  // namespace demo
