// NoCrtRandom: the process-wide random source over the Windows cryptographic provider.
// A program calls Init once before anything draws random bytes and Release at the end;
// until then every draw fails with "NoCrtRandom::GenRandom() - not initialized".
// Nothing here throws: failures return false with a message in the caller's log.
#pragma once

#include <cstdint>
#include <string>

#include "VoRarEzu/codec/codec_log.h"

class NoCrtRandom {
 public:
  // Opens the provider, or counts one more user when it is open. On failure logs
  // "NoCrtRandom::Init() - CryptAcquireContext() failed" and leaves the source closed,
  // so that the next Init tries again.
  static bool Init(CodecLog& log);
  // Counts one user less; the last one closes the provider. Without a user it does nothing.
  static void Release();
  // Fills the buffer; a length of 0 succeeds at once. Logs "NoCrtRandom::GenRandom() - not
  // initialized" or "NoCrtRandom::GenRandom() - CryptGenRandom() failed" on failure.
  static bool GenRandom(void* buffer, uint32_t length, CodecLog& log);
};

// Holds the random source for a program's run: Init on construction, Release on
// destruction when Init succeeded. Programs make one at the start of main.
class NoCrtRandomScope {
 public:
  NoCrtRandomScope();
  ~NoCrtRandomScope();
  NoCrtRandomScope(const NoCrtRandomScope&) = delete;
  NoCrtRandomScope& operator=(const NoCrtRandomScope&) = delete;

  // The failure of Init ("NoCrtRandom::Init() - ..."), or "" when the source is open.
  const std::string& Error() const { return m_error; }

 private:
  std::string m_error;
};
