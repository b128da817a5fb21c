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
#include <vector>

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
  // What standard input holds now, without waiting; its end queues EOF. The
  // output of the pass so far goes out first.
  void PumpOutgoing(std::uint32_t maxBytes) override;
  // Standard input while the channel is open and takes more; no wait while
  // output waits to be written.
  void GetChannelWaitObjects(CryptoPP::WaitObjectContainer& container, bool noInput,
                             const CryptoPP::CallStack& callStack) override;
  // Writes the output of the last pass.
  void OnLoopTick() override;

 private:
  // Data to standard output, gathered over a pass and written in one piece,
  // and extended data 1 to standard error at once, after what is gathered.
  class Output : public CryptoPP::Multichannel<CryptoPP::Sink> {
   public:
    ~Output() override;
    std::size_t ChannelPut2(const std::string& channel, const CryptoPP::byte* begin, std::size_t length, int messageEnd,
                            bool blocking) override;
    bool ChannelFlush(const std::string&, bool, int, bool) override { return false; }
    bool ChannelMessageSeriesEnd(const std::string&, int, bool) override;
    // Writes what is gathered.
    void WriteGathered();
    bool AnyGathered() const { return !m_gathered.empty(); }

   private:
    std::vector<CryptoPP::byte> m_gathered;
  };

  void WriteOutput();
  std::size_t ReadInput(std::uint32_t maxBytes);

  std::string m_command;
  SessionOutcome& m_outcome;
  Output m_output;
  bool m_inputEnded = false;
  // A regular file never blocks a read: no poll before each.
  bool m_inputIsFile = false;
  std::vector<CryptoPP::byte> m_readBuffer;
};

}  // namespace demo
