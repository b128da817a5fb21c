// Icon groups from their sizes: the header (reserved 0, type 1, count) and 14-byte
// entries (width, height, colour count, reserved, planes, bits per pixel, image size,
// icon id), little-endian; 256 pixels are written as 0.
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "compiled_resources.h"

namespace winplat::rc {

namespace {

void Word(std::vector<unsigned char>& out, unsigned value) {
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>(value >> 8 & 0xFF));
}

}  // namespace

std::vector<unsigned char> IconGroupOfSizes(const std::string& sizes) {
  std::istringstream words(sizes);
  std::vector<std::pair<unsigned, unsigned>> list;
  for (std::string word; words >> word;) {
    unsigned cx = 0, cy = 0;
    char extra = 0;
    if (std::sscanf(word.c_str(), "%ux%u%c", &cx, &cy, &extra) != 2 || cx == 0 || cy == 0 || cx > 256 || cy > 256)
      throw std::runtime_error("the icon size " + word + " is not WIDTHxHEIGHT from 1 to 256");
    list.emplace_back(cx, cy);
  }
  if (list.empty()) throw std::runtime_error("an icon group needs at least one size");
  std::vector<unsigned char> out;
  Word(out, 0);
  Word(out, 1);
  Word(out, static_cast<unsigned>(list.size()));
  for (size_t i = 0; i < list.size(); ++i) {
    out.push_back(static_cast<unsigned char>(list[i].first & 0xFF));
    out.push_back(static_cast<unsigned char>(list[i].second & 0xFF));
    out.push_back(0);
    out.push_back(0);
    Word(out, 1);
    Word(out, 32);
    Word(out, 0);
    Word(out, 0);
    Word(out, static_cast<unsigned>(i + 1));
  }
  return out;
}

}  // namespace winplat::rc
