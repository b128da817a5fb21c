#pragma once
// Channels over the test pipe: a test channel whose sink takes everything,
// takes a part, blocks or throws, and whose hooks record their calls; and an
// authenticated client and server whose sent messages the tests read back
// byte for byte.

#include "SSH2/quassh/byte_words.h"
#include "SSH2/quassh/channels/channel.h"
#include "SSH2/quassh/channels/channel_open_failure.h"
#include "session_pipe.h"

#include "netwait/wait_objects.h"

#include <cryptopp/simple.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace enginetest {

// Wire fields for expected messages: Msg({Byte(92), U32(0), Str("en")}) is
// the message's upper-case hex, as the send log shows it.
inline std::string Byte(int value) { return std::string(1, static_cast<char>(value)); }
inline std::string U32(std::uint32_t value) {
  std::string bytes;
  return SSH::AppendUInt32(bytes, value);
}
inline std::string Str(const std::string& text) { return U32(static_cast<std::uint32_t>(text.size())) + text; }
inline std::string Msg(std::initializer_list<std::string> fields) {
  std::string bytes;
  for (const std::string& f : fields) bytes += f;
  return UpperHex(bytes);
}

// Payloads over 32 bytes shortened to their first 16 bytes, their size and a
// digest of the whole, so a failure prints a readable line.
inline std::vector<std::string> Briefly(const std::vector<std::string>& hexPayloads) {
  std::vector<std::string> brief;
  for (const std::string& hex : hexPayloads)
    brief.push_back(hex.size() <= 64 ? hex
                                     : hex.substr(0, 32) + "... " + std::to_string(hex.size() / 2) + " bytes #" +
                                           std::to_string(std::hash<std::string>{}(hex) % 100000));
  return brief;
}

// What a test channel saw; it outlives the channel, which the table deletes.
struct ChannelLog {
  // "open request", "poll", "confirmed <extra bytes>", "open failure 3
  // text [en]", "request TYPE 1", "request result 1", "exception TEXT",
  // "data after eof 5", "component removed", "eof", "close", "deleted".
  std::vector<std::string> events;
  std::string data;                               // ordinary data the sink took
  std::map<std::uint32_t, std::string> extended;  // extended data by code
  std::vector<std::uint32_t> pumps;               // PumpOutgoing's limits
  std::vector<bool> waits;                        // GetChannelWaitObjects' noInput

  // The events so far, then forgotten.
  std::vector<std::string> Take() { return std::exchange(events, {}); }
  bool Has(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
};

enum class SinkMode { TAKE_ALL, TAKE_PART, BLOCK, THROW };

// The incoming sink: in TAKE_PART it takes `allowance` bytes, then reports
// blocked; a blocked put is offered again whole, so it skips what it took.
class TestSink : public CryptoPP::Multichannel<CryptoPP::Sink> {
 public:
  explicit TestSink(ChannelLog& log) : m_log(log) {}

  std::size_t ChannelPut2(const std::string& channel, const CryptoPP::byte* begin, std::size_t length, int messageEnd,
                          bool) override {
    if (mode == SinkMode::THROW) throw std::runtime_error("sink failed");
    if (mode == SinkMode::BLOCK) return std::max<std::size_t>(length, 1);
    begin += m_skip;
    length -= m_skip;
    const std::size_t take =
        mode == SinkMode::TAKE_ALL ? length : std::min<std::size_t>(length, static_cast<std::size_t>(allowance));
    std::string& target = channel.empty() ? m_log.data : m_log.extended[SSH::ReadUInt32(channel)];
    target.append(reinterpret_cast<const char*>(begin), take);
    if (mode == SinkMode::TAKE_PART) allowance -= take;
    if (take < length) {
      m_skip += take;
      return length - take;
    }
    m_skip = 0;
    if (messageEnd) m_log.events.push_back("eof");
    return 0;
  }
  bool ChannelFlush(const std::string&, bool, int, bool) override { return false; }
  bool ChannelMessageSeriesEnd(const std::string&, int, bool) override {
    if (mode == SinkMode::THROW) throw std::runtime_error("sink failed");
    if (mode == SinkMode::BLOCK) return true;
    m_log.events.push_back("close");
    return false;
  }

  SinkMode mode = SinkMode::TAKE_ALL;
  std::uint64_t allowance = 0;

 private:
  ChannelLog& m_log;
  std::size_t m_skip = 0;
};

struct ChannelOptions {
  std::string type = "test";
  bool autoClose = false;
  std::uint32_t window = 32768;
  std::uint32_t maxPacket = 32768;
  std::uint32_t outgoingLimit = 32768;
  double weight = 1;
  unsigned int waitObjects = 1;
  // How a peer's open is answered: nullopt refuses as the library does; 0
  // confirms at once; n answers false, then PollOpen false n - 1 times.
  std::optional<int> polls = 0;
  std::optional<SSH::ChannelOpenFailure> pollRefusal;
  std::string openData;   // our open's type-specific fields
  std::string openReply;  // after the confirmation's fields
};

class TestChannel : public SSH::Channel {
 public:
  TestChannel(SSH::Manager& manager, ChannelLog& log, const ChannelOptions& o = {})
      : Channel(manager, o.type, o.autoClose, o.window, o.maxPacket, o.outgoingLimit, o.weight),
        sink(log),
        m_log(log),
        m_options(o) {}
  ~TestChannel() override { m_log.events.push_back("deleted"); }

  unsigned int GetMaxWaitObjectCount() const override { return m_options.waitObjects; }
  void OnComponentRemoved() override { m_log.events.push_back("component removed"); }
  void WriteOpenData(SSH::Manager&, CryptoPP::BufferedTransformation& out) override {
    SSH::PutRaw(out, m_options.openData.data(), m_options.openData.size());
  }
  bool ProcessOpenRequest(SSH::Manager& manager, CryptoPP::BufferedTransformation& packet,
                          CryptoPP::BufferedTransformation& reply) override {
    m_log.events.push_back("open request " + Drain(packet));
    if (!m_options.polls) return Channel::ProcessOpenRequest(manager, packet, reply);
    m_pollsLeft = *m_options.polls;
    return Answer(reply);
  }
  bool PollOpen(SSH::Manager&, CryptoPP::BufferedTransformation& reply) override {
    m_log.events.push_back("poll");
    if (m_options.pollRefusal) throw *m_options.pollRefusal;
    return Answer(reply);
  }
  void OnOpenConfirmation(SSH::Manager&, CryptoPP::BufferedTransformation& packet,
                          CryptoPP::BufferedTransformation&) override {
    m_log.events.push_back("confirmed " + Drain(packet));
  }
  void OnOpenFailure(SSH::Manager&, std::uint32_t reason, const std::string& description,
                     const std::string& language) override {
    m_log.events.push_back("open failure " + std::to_string(reason) + " " + description + " [" + language + "]");
  }
  bool ProcessChannelRequest(SSH::Manager&, const std::string& type, bool wantReply,
                             CryptoPP::BufferedTransformation& packet, CryptoPP::BufferedTransformation& out) override {
    m_log.events.push_back("request " + type + " " + std::to_string(wantReply) + " " + Drain(packet));
    enginetest::Put(out, requestReply);
    return requestAnswer;
  }
  void OnRequestResult(SSH::Manager&, bool success) override {
    m_log.events.push_back("request result " + std::to_string(success));
  }
  CryptoPP::BufferedTransformation& IncomingSink() override { return sink; }
  void HandleException(const std::exception* error) override {
    m_log.events.push_back(std::string("exception ") + (error ? error->what() : "(other)"));
  }
  void OnDataAfterEof(CryptoPP::BufferedTransformation& packet, bool extended, std::uint32_t code) override {
    m_log.events.push_back("data after eof " + std::to_string(packet.MaxRetrievable()) + " " +
                           std::to_string(extended) + " " + std::to_string(code));
    Channel::OnDataAfterEof(packet, extended, code);
  }
  bool IsBusy() override { return busy; }
  // Moves up to maxBytes of `source` into the channel.
  void PumpOutgoing(std::uint32_t maxBytes) override {
    m_log.pumps.push_back(maxBytes);
    const std::size_t n = std::min<std::size_t>(maxBytes, source.size());
    if (n == 0) return;
    enginetest::Put(*this, source.substr(0, n));
    source.erase(0, n);
  }
  // Records noInput; its wake-up far ahead shows the label chain.
  void GetChannelWaitObjects(CryptoPP::WaitObjectContainer& container, bool noInput,
                             const CryptoPP::CallStack& callStack) override {
    m_log.waits.push_back(noInput);
    container.ScheduleEvent(1e9, CryptoPP::CallStack("TestChannel", &callStack));
  }
  void OnLoopTick() override { m_log.events.push_back("tick"); }

  TestSink sink;
  bool busy = false;
  bool requestAnswer = true;
  std::string requestReply;
  std::string source;

 private:
  bool Answer(CryptoPP::BufferedTransformation& reply) {
    if (m_pollsLeft > 0) {
      --m_pollsLeft;
      return false;
    }
    enginetest::Put(reply, m_options.openReply);
    return true;
  }
  ChannelLog& m_log;
  ChannelOptions m_options;
  int m_pollsLeft = 0;
};

// The channels' logs, made before the session and gone after it, whose
// managers delete the channels.
struct ChannelLogs {
  std::deque<ChannelLog> logs;
};

// A client and a server past key exchange and authentication, with their
// sent messages logged.
class ChannelSession : private ChannelLogs, public Session {
 public:
  explicit ChannelSession(const SessionOptions& o = {}) : Session(o) {
    for (Endpoint* e : {&client, &server}) e->log.send = e->log.sendData = true;
    Connect();
    client.authenticator.SetAuthenticated();
    server.authenticator.SetAuthenticated();
    Sent(client);
    Sent(server);
  }

  // The payloads the endpoint sent since the last call, in hex; an IGNORE
  // shows as "IGNORE".
  std::vector<std::string> Sent(Endpoint& e) {
    std::size_t& mark = &e == &client ? m_clientMark : m_serverMark;
    const std::vector<std::string> lines = e.log.Of("send data");
    std::vector<std::string> payloads;
    for (std::size_t i = mark; i < lines.size(); ++i) {
      const std::size_t data = lines[i].find("\nData: ");
      payloads.push_back(data == std::string::npos ? "IGNORE" : lines[i].substr(data + 7));
    }
    mark = lines.size();
    return payloads;
  }

  // One pass of the event loop on both sides, the messages moved.
  void Pass() {
    client.manager.ServiceChannels();
    server.manager.ServiceChannels();
    Pump();
  }
  void Passes(int n) {
    for (int i = 0; i < n; ++i) Pass();
  }

  // A log that lives as long as the session.
  ChannelLog& NewLog() { return logs.emplace_back(); }

  struct Pair {
    TestChannel* ours = nullptr;    // the client's
    TestChannel* theirs = nullptr;  // the server's; null when it made none
    ChannelLog* ourLog = nullptr;
    ChannelLog* theirLog = nullptr;
  };
  // A channel the client opens and the server takes as its own test channel
  // when the types agree (confirmed at once unless the options say
  // otherwise). Open forgets what the open sent and recorded; Start keeps it.
  Pair Start(const ChannelOptions& ours = {}, const ChannelOptions& theirs = {}) {
    Pair pair{nullptr, nullptr, &NewLog(), &NewLog()};
    server.manager.newChannel = [&](const std::string& type, CryptoPP::BufferedTransformation&) {
      if (type == theirs.type) pair.theirs = new TestChannel(server.manager, *pair.theirLog, theirs);
      return pair.theirs;
    };
    pair.ours = new TestChannel(client.manager, *pair.ourLog, ours);
    client.manager.AddChannel(pair.ours);
    client.manager.SendChannelOpen(*pair.ours);
    Pump();
    server.manager.newChannel = nullptr;
    return pair;
  }
  Pair Open(const ChannelOptions& ours = {}, const ChannelOptions& theirs = {}) {
    const Pair pair = Start(ours, theirs);
    Sent(client);
    Sent(server);
    pair.ourLog->Take();
    pair.theirLog->Take();
    return pair;
  }

  // A message written as the client's.
  void FromClient(const std::string& hexMessage) {
    client.Write(qtest::Unhex(hexMessage));
    Pump();
  }
  void FromServer(const std::string& hexMessage) {
    server.Write(qtest::Unhex(hexMessage));
    Pump();
  }

 private:
  std::size_t m_clientMark = 0, m_serverMark = 0;
};

}  // namespace enginetest
