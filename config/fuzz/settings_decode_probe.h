// The property every input to HalvernCfg::Decode must keep, shared by the fuzz target and
// the seed-corpus test: a failed decode leaves the tree as it was; a successful one gives
// a tree that encodes, and that encoding decodes and encodes to the same bytes (a tree
// without a Windows group is taken but cannot be encoded).
#pragma once

#include <cryptopp/filters.h>
#include <cryptopp/queue.h>

#include <cstdint>
#include <string>

#include "config/store/halvern_cfg.h"

namespace settingsprobe {

inline std::string EncodeOf(HalvernCfg& cfg, bool& ok) {
  std::string out;
  CryptoPP::StringSink sink(out);
  ok = cfg.Encode(sink);
  return out;
}

inline bool DecodeOf(HalvernCfg& cfg, const uint8_t* data, size_t size) {
  CryptoPP::ByteQueue queue;
  queue.Put(data, size);
  return cfg.Decode(queue);
}

// "" when the property holds, else what broke it.
inline std::string Probe(const uint8_t* data, size_t size) {
  HalvernCfg cfg(false);
  bool ok = false;
  const std::string before = EncodeOf(cfg, ok);
  if (!ok) return "the default tree does not encode";
  if (!DecodeOf(cfg, data, size)) {
    const std::string after = EncodeOf(cfg, ok);
    return ok && after == before ? "" : "a failed decode changed the tree";
  }
  const std::string first = EncodeOf(cfg, ok);
  if (!ok) return cfg.Root().access.winGroups.Count() == 0 ? "" : "a decoded tree does not encode";
  HalvernCfg again(false);
  if (!DecodeOf(again, reinterpret_cast<const uint8_t*>(first.data()), first.size()))
    return "the encoding of a decoded tree does not decode";
  const std::string second = EncodeOf(again, ok);
  return ok && second == first ? "" : "the second encoding differs";
}

}  // namespace settingsprobe
