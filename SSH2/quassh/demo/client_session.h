#pragma once
// The demo client's "session" channel: once open it asks the server to
// "exec" one command; standard input goes to the command, its output to
// standard output and its standard error (extended data 1) to ours. The
// outcome records the exit status the server sends.

#include "SSH2/quassh/channels/channel.h"

#include <cryptopp/simple.h>

#include <cstdint>
#include <optional>
#include <string>

namespace demo {

struct SessionOutcome {
  bool started = false;  // the channel was asked for
  std::string refusal;   // why the open or the exec was refused; "" when not
  std::optional<std::uint32_t> exitStatus;
};

class ClientSession : public SSH::Channel {
 public:
  ClientSession(SSH::Manager& manager, const std::string& command, SessionOutcome& outcome);

  unsigned int GetMaxWaitObjectCount() const override { return 1; }
  void OnOpenConfirmation(SSH::Manager& manager, CryptoPP::BufferedTransformation& packet,
                          CryptoPP::BufferedTransformation& out) override;
  void OnOpenFailure(SSH::Manager& manager, std::uint32_t reason, const std::string& description,
                     const std::string& language) override;
  bool ProcessChannelRequest(SSH::Manager& manager, const std::string& requestType, bool wantReply,
                             CryptoPP::BufferedTransformation& packet, CryptoPP::BufferedTransformation& out) override;
  void OnRequestResult(SSH::Manager& manager, bool success) override;
  CryptoPP::BufferedTransformation& IncomingSink() override { return m_output; }
  void HandleException(const std::exception* error) override;
  bool IsBusy() override { return false; }
  // What standard input holds now, without waiting; its end queues EOF.
  void PumpOutgoing(std::uint32_t maxBytes) override;
  // Standard input while the channel is open and takes more.
  void GetChannelWaitObjects(CryptoPP::WaitObjectContainer& container, bool noInput,
                             const CryptoPP::CallStack& callStack) override;

 private:
  // Data to standard output, extended data 1 to standard error.
  class Output : public CryptoPP::Multichannel<CryptoPP::Sink> {
   public:
    std::size_t ChannelPut2(const std::string& channel, const CryptoPP::byte* begin, std::size_t length, int messageEnd,
                            bool blocking) override;
    bool ChannelFlush(const std::string&, bool, int, bool) override { return false; }
    bool ChannelMessageSeriesEnd(const std::string&, int, bool) override { return false; }
  };

  std::string m_command;
  SessionOutcome& m_outcome;
  Output m_output;
  bool m_inputEnded = false;
};

}  // namespace demo
