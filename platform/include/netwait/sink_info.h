#pragma once
// What a non-blocking network sink tells its writer about its pace: the bytes
// it still holds and the best sending speed it has seen. The session manager
// sizes its channel data by them.

#include <cstddef>

namespace CryptoPP {

class NonblockingSinkInfo {
 public:
  virtual ~NonblockingSinkInfo() = default;

  // Bytes accepted and not yet sent.
  virtual std::size_t GetCurrentBufferSize() const = 0;
  // The highest sending speed observed, in bytes per second; 0 before any.
  virtual float GetMaxObservedSpeed() const = 0;
};

}  // namespace CryptoPP
