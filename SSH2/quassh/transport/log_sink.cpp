/*
 * Gives every log hook an empty body and every switch the answer false. A subclass overrides only
 * what it wants, and since the engine checks the switches first, no text is built for the rest.
 */
#include "SSH2/quassh/transport/log_sink.h"

namespace SSH {

LogSink::~LogSink() = default;

void LogSink::LogSend(const std::string&) {}
bool LogSink::IsSendLogOn() const { return false; }
void LogSink::LogSendData(const std::string&) {}
bool LogSink::IsSendDataLogOn() const { return false; }
void LogSink::LogRawReceive(const std::string&) {}
bool LogSink::IsRawReceiveLogOn() const { return false; }
void LogSink::LogReceive(const std::string&) {}
bool LogSink::IsReceiveLogOn() const { return false; }
void LogSink::LogReceiveData(const std::string&) {}
bool LogSink::IsReceiveDataLogOn() const { return false; }
void LogSink::LogNotice(const std::string&) {}
void LogSink::LogDebug(const std::string&) {}
bool LogSink::IsDebugOn() const { return false; }
void LogSink::LogInfo(const std::string&) {}
void LogSink::LogWarning(const std::string&) {}
void LogSink::LogTrace(const std::string&) {}
bool LogSink::IsTraceOn() const { return false; }

// Waits of the event loop are traced only by a subclass that overrides this.
void LogSink::Trace(unsigned int, const std::string&) {}

}  // namespace SSH
