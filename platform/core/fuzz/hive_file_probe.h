// The property every hive file must keep, shared by the fuzz target and the seed-corpus
// test. The first byte is the mode: bit 0 seals the rest (machine_file_probe.h); bit 1
// also puts the file in place of the machine's HKLM hive and creates a key through
// RegCreateKeyExA. A refused file names its fault and leaves the tree it was read into
// as it was; the registry calls then fail with 1015 and never write over it. A read
// file writes a file that reads back to the same bytes; a key created in it is written
// beside what was read.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/fuzz/machine_file_probe.h"
#include "platform/core/hive_text.h"
#include "win/win.h"

namespace hiveprobe {

inline constexpr char kHeaderWord[] = "winplat-hive";
inline constexpr char kProbeKey[] = "FuzzProbe";

// What the tree holds before each read.
inline winplat::HiveKey Held() {
  winplat::HiveKey root;
  root.values.push_back({"held", REG_SZ, {'x', 0}});
  root.AddChild("Held", winplat::KeySecurity());
  return root;
}

inline std::string Text(const winplat::HiveKey& root) { return winplat::FormatHiveText(root, ""); }

// The file in place of HKLM's: a key created in it.
inline std::string InPlace(const std::string& file, bool read, const winplat::HiveKey& root) {
  const std::string path = winplat::RootFile("registry/HKLM.hive");
  if (!machinefileprobe::PutInPlace("registry/HKLM.hive", file)) return "the hive file cannot be put in place";
  HKEY key = nullptr;
  DWORD disposition = 0;
  const LONG created =
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProbeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
  if (key) RegCloseKey(key);
  const std::string after = machinefileprobe::HostFile(path);
  if (!read) {
    if (created != ERROR_REGISTRY_CORRUPT) return "a damaged hive gave " + std::to_string(created) + ", not 1015";
    return after == file ? "" : "a damaged hive was written over";
  }
  if (created == ERROR_ACCESS_DENIED) return after == file ? "" : "a refused change wrote the hive";
  if (created != ERROR_SUCCESS) return "a key of a read hive gave " + std::to_string(created);
  if (disposition == REG_OPENED_EXISTING_KEY) return after == file ? "" : "opening a key wrote the hive";
  winplat::HiveKey written;
  std::string problem;
  if (!winplat::ParseHiveFile(after, written, problem)) return "the hive written is refused: " + problem;
  if (!written.RemoveChild(kProbeKey)) return "the key created is not in the hive written";
  return Text(written) == Text(root) ? "" : "the hive written lost or changed what was read";
}

// "" when the property holds, else what broke it.
inline std::string Probe(const uint8_t* data, size_t size) {
  if (size == 0) return "";
  const std::string file = machinefileprobe::FileOf(data, size, kHeaderWord);
  winplat::HiveKey root = Held();
  const std::string held = Text(root);
  std::string problem;
  const bool read = winplat::ParseHiveFile(file, root, problem);
  if (!read) {
    if (problem.empty()) return "a refused hive names no fault";
    if (Text(root) != held) return "a refused hive changed the tree";
  } else {
    const std::string again = winplat::FormatHiveFile(root);
    winplat::HiveKey second;
    if (!winplat::ParseHiveFile(again, second, problem)) return "the file of a read hive is refused: " + problem;
    if (winplat::FormatHiveFile(second) != again) return "the file of a read hive reads back otherwise";
  }
  return (data[0] & 2) ? InPlace(file, read, root) : "";
}

}  // namespace hiveprobe
