#pragma once
// A log sink for the engine tests: every switch is a field, every line is kept
// with the name of the operation that wrote it.

#include "SSH2/quassh/transport/log_sink.h"

#include <string>
#include <vector>

namespace enginetest {

class RecordingLog : public SSH::LogSink {
 public:
  // Every switch on or off.
  void SetAll(bool on) { send = sendData = rawReceive = receive = receiveData = debug = trace = on; }

  void LogSend(const std::string& t) override { Add("send", t); }
  bool IsSendLogOn() const override { return send; }
  void LogSendData(const std::string& t) override { Add("send data", t); }
  bool IsSendDataLogOn() const override { return sendData; }
  void LogRawReceive(const std::string& t) override { Add("raw", t); }
  bool IsRawReceiveLogOn() const override { return rawReceive; }
  void LogReceive(const std::string& t) override { Add("receive", t); }
  bool IsReceiveLogOn() const override { return receive; }
  void LogReceiveData(const std::string& t) override { Add("receive data", t); }
  bool IsReceiveDataLogOn() const override { return receiveData; }
  void LogNotice(const std::string& t) override { Add("notice", t); }
  void LogDebug(const std::string& t) override { Add("debug", t); }
  bool IsDebugOn() const override { return debug; }
  void LogInfo(const std::string& t) override { Add("info", t); }
  void LogWarning(const std::string& t) override { Add("warning", t); }
  void LogTrace(const std::string& t) override { Add("trace", t); }
  bool IsTraceOn() const override { return trace; }

  // The texts that one operation wrote, in order.
  std::vector<std::string> Of(const std::string& operation) const {
    std::vector<std::string> texts;
    for (const auto& [op, text] : lines)
      if (op == operation) texts.push_back(text);
    return texts;
  }
  // Everything written, one "operation: text" per line.
  std::string All() const {
    std::string all;
    for (const auto& [op, text] : lines) all += op + ": " + text + "\n";
    return all;
  }

  bool send = false, sendData = false, rawReceive = false, receive = false, receiveData = false, debug = false,
       trace = false;
  std::vector<std::pair<std::string, std::string>> lines;

 private:
  void Add(const char* operation, const std::string& text) { lines.emplace_back(operation, text); }
};

}  // namespace enginetest
