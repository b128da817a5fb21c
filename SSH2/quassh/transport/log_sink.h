#pragma once
// The application's log of one connection, reached through the transport
// (which may hold none). Each "Is...On" switch says whether the log call it
// guards is wanted; the engine builds no text for a switch that is off. The
// defaults log nothing and answer false.
//
// It is also the tracer of the event loop's waits (Trace: the objects of
// each wait and what ended it).

#include "netwait/wait_objects.h"

#include <string>

namespace SSH {

class LogSink : public CryptoPP::WaitObjectsTracer {
 public:
  ~LogSink() override;

  // Sent messages, written by the packet encoder: a summary, or a summary
  // with the data (LogSendData when IsSendDataLogOn, under IsSendLogOn).
  virtual void LogSend(const std::string& text);
  virtual bool IsSendLogOn() const;
  virtual void LogSendData(const std::string& text);
  virtual bool IsSendDataLogOn() const;
  // Bytes as they come from the peer, before any decryption.
  virtual void LogRawReceive(const std::string& text);
  virtual bool IsRawReceiveLogOn() const;
  // Received packets, written by the packet decoder, like the sent ones.
  virtual void LogReceive(const std::string& text);
  virtual bool IsReceiveLogOn() const;
  virtual void LogReceiveData(const std::string& text);
  virtual bool IsReceiveDataLogOn() const;

  // Reports of the session manager.
  virtual void LogNotice(const std::string& text);
  virtual void LogDebug(const std::string& text);
  virtual bool IsDebugOn() const;
  virtual void LogInfo(const std::string& text);
  virtual void LogWarning(const std::string& text);

  // Traces of the authenticators and the manager (TraceScope).
  virtual void LogTrace(const std::string& text);
  virtual bool IsTraceOn() const;

  // Every wait of the event loop.
  void Trace(unsigned int objects, const std::string& text) override;
};

}  // namespace SSH
