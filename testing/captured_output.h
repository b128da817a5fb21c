// Standard output, and standard error with it or apart, caught in files of the machine
// root while the object lives.
#pragma once

#include <string>

#include "testing/temp_dir.h"

namespace qtest {

class CapturedOutput {
 public:
  enum Streams { kOutOnly, kBothMerged, kBothApart };

  explicit CapturedOutput(Streams streams = kOutOnly);
  // Puts the streams back if End was not called.
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  // Puts the streams back and reads what was written: Out() holds standard output (and
  // error when merged), Err() standard error when apart.
  void End();
  const std::string& Out() const { return m_out; }
  const std::string& Err() const { return m_err; }

 private:
  void Restore();

  TempDir m_dir;
  Streams m_streams;
  int m_savedOut = -1;
  int m_savedErr = -1;
  std::string m_out;
  std::string m_err;
};

}  // namespace qtest
