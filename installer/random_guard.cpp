/*
 * Ties the random source's Init and Release to the guard's lifetime and turns errors logged by
 * Init into an exception.
 */
#include "installer/random_guard.h"

#include "VoRarEzu/crypto/nocrt_random.h"

const char* NoCrtRandomException::what() const noexcept {
  return m_message.Size() > 0 && !m_message.af_ ? m_message.c_str() : "";
}

NoCrtRandomGuard::NoCrtRandomGuard() {
  NoCrtRandom::Init(m_log);
  // Only error-level messages count; other messages let construction succeed.
  if (m_log.Messages(CodecLog::kError).Count() == 0) return;
  NoCrtString details = m_log.FormatAll("\n");
  throw NoCrtRandomException("NoCrtRandom::Init() failed with the following error info:\n" + details);
}

NoCrtRandomGuard::~NoCrtRandomGuard() { NoCrtRandom::Release(); }
