/*
 * Runs ImageMagick's convert to print an image file as text, one line per pixel, and rebuilds
 * those pixels as a row-major COLORREF array sized from the header line, for comparison with
 * bitmaps the code under test makes.
 */
#include "image_judge.h"

#include <cstdio>
#include <sstream>

#include "testing/judges.h"

std::vector<COLORREF> ConvertPixels(const std::string& file, int* width, int* height) {
  std::istringstream lines(qtest::Shell("/usr/bin/convert " + qtest::Quote(file) + " txt:-"));
  std::string line;
  std::getline(lines, line);  // "# ImageMagick pixel enumeration: W,H,MAX,srgb"
  *width = *height = 0;
  std::sscanf(line.c_str(), "# ImageMagick pixel enumeration: %d,%d", width, height);
  std::vector<COLORREF> pixels(static_cast<size_t>(*width) * static_cast<size_t>(*height));
  while (std::getline(lines, line)) {
    int x = 0, y = 0;
    unsigned rgb = 0;
    const size_t hash = line.find('#');
    // A line that fails to parse or falls outside the header's size is skipped, and that pixel
    // stays 0.
    if (std::sscanf(line.c_str(), "%d,%d:", &x, &y) != 2 || hash == std::string::npos ||
        std::sscanf(line.c_str() + hash + 1, "%6x", &rgb) != 1 || x < 0 || y < 0 || x >= *width || y >= *height)
      continue;
    pixels[static_cast<size_t>(y * *width + x)] = RGB(rgb >> 16, rgb >> 8 & 0xFF, rgb & 0xFF);
  }
  return pixels;
}
