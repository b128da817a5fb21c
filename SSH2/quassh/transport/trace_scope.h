#pragma once
// Trace lines of one operation, written to the log sink's LogTrace while its
// IsTraceOn answers true (checked once, when the scope is made).

#include <string>

namespace SSH {

class LogSink;

class TraceScope {
 public:
  // An unnamed scope: only the lines passed to Trace. sink may be null.
  explicit TraceScope(LogSink* sink);
  // A named scope also writes "Entering " + name now and "Exiting " + name
  // when it ends, also when an exception leaves it.
  TraceScope(LogSink* sink, std::string name);
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;
  ~TraceScope();

  bool Enabled() const { return m_sink != nullptr; }
  // Nothing when the scope is not enabled.
  void Trace(const std::string& text) const;

 private:
  LogSink* m_sink;  // null unless enabled
  std::string m_name;
};

}  // namespace SSH
