// The installer's hold on the process-wide random source for its whole run.
#pragma once

#include <exception>

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/containers/nocrt_string.h"

// The failure of the guard's NoCrtRandom::Init.
class NoCrtRandomException : public std::exception {
 public:
  explicit NoCrtRandomException(const NoCrtString& message) : m_message(message) {}
  // The message; "" when it is empty.
  const char* what() const noexcept override;

 private:
  NoCrtString m_message;
};

// Calls NoCrtRandom::Init on construction and Release on destruction. When Init logs
// an error it throws NoCrtRandomException: "NoCrtRandom::Init() failed with the
// following error info:\n" and the log's messages ("[Error] ..."), one a line.
class NoCrtRandomGuard {
 public:
  NoCrtRandomGuard();
  ~NoCrtRandomGuard();
  NoCrtRandomGuard(const NoCrtRandomGuard&) = delete;
  NoCrtRandomGuard& operator=(const NoCrtRandomGuard&) = delete;

 private:
  CodecLog m_log;
};
