// The C run time's calendar time on the layer's clock: it stands in for the host C
// library's time(), so a test that sets or steps the clock moves it as well.
#include <time.h>

#include "winplat/clock.h"

extern "C" time_t time(time_t* result) noexcept {
  const uint64_t fileTime = winplat::Clock().NowFileTime();
  const time_t seconds =
      fileTime < winplat::kUnixEpochFileTime
          ? 0
          : static_cast<time_t>((fileTime - winplat::kUnixEpochFileTime) / winplat::kFileTimePerSecond);
  if (result) *result = seconds;
  return seconds;
}
