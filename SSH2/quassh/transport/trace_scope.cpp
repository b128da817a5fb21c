#include "SSH2/quassh/transport/trace_scope.h"

#include "SSH2/quassh/transport/log_sink.h"

#include <utility>

namespace SSH {

TraceScope::TraceScope(LogSink* sink) : m_sink(sink && sink->IsTraceOn() ? sink : nullptr) {}

TraceScope::TraceScope(LogSink* sink, std::string name) : TraceScope(sink) {
  m_name = std::move(name);
  Trace("Entering " + m_name);
}

TraceScope::~TraceScope() {
  if (m_sink && !m_name.empty()) {
    try {
      m_sink->LogTrace("Exiting " + m_name);
    } catch (...) {
      // A failing log must not replace the exception that may be leaving.
    }
  }
}

void TraceScope::Trace(const std::string& text) const {
  if (m_sink) m_sink->LogTrace(text);
}

}  // namespace SSH
