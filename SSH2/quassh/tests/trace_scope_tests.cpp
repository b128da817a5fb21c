// Trace scopes on the log sink.
#include "SSH2/quassh/transport/trace_scope.h"
#include "recording_log.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace trace_scope_tests {

using enginetest::RecordingLog;

// Checks that a TraceScope writes "Entering" and "Exiting" lines around its Trace lines only while
// the RecordingLog's trace flag is on, and that leaving the block by an exception still writes the
// exit line. An unnamed scope traces its lines but adds no entry or exit line. With a null log the
// scope is disabled and Trace must still be callable.
TEST(TraceScope, LinesOnlyWhileTracingIsOn) {
  for (bool on : {false, true}) {
    RecordingLog log;
    log.trace = on;
    try {
      const SSH::TraceScope outer(&log, "Outer()");
      outer.Trace("a line");
      const SSH::TraceScope unnamed(&log);
      unnamed.Trace("unnamed line");
      EXPECT_EQ(unnamed.Enabled(), on);
      throw std::runtime_error("leaves");
    } catch (const std::runtime_error&) {
    }
    const std::vector<std::string> expected =
        on ? std::vector<std::string>{"Entering Outer()", "a line", "unnamed line", "Exiting Outer()"}
           : std::vector<std::string>{};
    EXPECT_EQ(log.Of("trace"), expected);
    EXPECT_EQ(log.lines.size(), expected.size());
  }
  const SSH::TraceScope none(nullptr, "Nothing()");
  EXPECT_FALSE(none.Enabled());
  none.Trace("dropped");
}

}  // namespace trace_scope_tests
