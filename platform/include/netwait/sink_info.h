// What a non-blocking sink tells its producer: how much it holds and how fast it has
// moved data, and the bounds that govern its queue.
#pragma once

#include <cstddef>

namespace CryptoPP {

class NonblockingSinkInfo {
 public:
  virtual ~NonblockingSinkInfo() = default;
  // Bytes put to the sink and not yet passed on.
  virtual size_t GetCurrentBufferSize() const = 0;
  // The best rate seen so far, in bytes per second; 0 before any measurement.
  virtual float GetMaxObservedSpeed() const = 0;
  // Above this many held bytes a non-blocking put reports itself blocked.
  virtual void SetMaxBufferSize(size_t maxBufferSize) = 0;
  // Above this many held bytes a put sends what it can at once; below it, bytes wait
  // for a flush.
  virtual void SetAutoFlushBound(size_t bound) = 0;
};

}  // namespace CryptoPP
