/*
 * Captures standard output, and standard error either merged into it or in a file of its own, by
 * pointing file descriptors 1 and 2 at files in a temporary directory. The constructor keeps dup
 * copies of the original descriptors; Restore puts them back once, whether End or the destructor
 * calls it. End also reads the files into the strings Out and Err return.
 */
#include "testing/captured_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace qtest {
namespace {

// Points `stream` at a new file; throws when it cannot be made.
void Redirect(int stream, const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) throw std::runtime_error("cannot make " + path);
  // dup2 makes the stream refer to the file; closing fd then leaves the stream holding it.
  dup2(fd, stream);
  close(fd);
}

}  // namespace

CapturedOutput::CapturedOutput(Streams streams) : m_dir("streams"), m_streams(streams) {
  // Flushed first so output buffered earlier is not written into the capture.
  std::fflush(stdout);
  std::fflush(stderr);
  m_savedOut = dup(1);
  // Standard error is saved only when it is about to be changed.
  if (m_streams != kOutOnly) m_savedErr = dup(2);
  Redirect(1, m_dir.File("out"));
  if (m_streams == kBothMerged) dup2(1, 2);
  if (m_streams == kBothApart) Redirect(2, m_dir.File("err"));
}

CapturedOutput::~CapturedOutput() { Restore(); }

void CapturedOutput::Restore() {
  // m_savedOut of -1 means the streams are already back, so End followed by the destructor
  // restores once.
  if (m_savedOut < 0) return;
  // Flushed so captured output reaches the files before the streams switch back.
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(m_savedOut, 1);
  close(m_savedOut);
  m_savedOut = -1;
  if (m_savedErr >= 0) {
    dup2(m_savedErr, 2);
    close(m_savedErr);
    m_savedErr = -1;
  }
}

void CapturedOutput::End() {
  Restore();
  m_out = ReadFile(m_dir.File("out"));
  if (m_streams == kBothApart) m_err = ReadFile(m_dir.File("err"));
}

}  // namespace qtest
