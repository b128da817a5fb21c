// Seeds of the fuzz targets kept for a fuzz run: with QUARVEL_FUZZ_CORPUS set, the seed
// corpus tests also write each seed to <that folder>/<target>/seed-<index>.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/temp_dir.h"

inline void KeepFuzzSeed(const std::string& target, const std::string& input, int index) {
  const char* folder = std::getenv("QUARVEL_FUZZ_CORPUS");
  if (folder == nullptr || *folder == '\0') return;
  const std::string dir = std::string(folder) + "/" + target;
  std::filesystem::create_directories(dir);
  qtest::WriteFile(dir + "/seed-" + std::to_string(index), input);
}
