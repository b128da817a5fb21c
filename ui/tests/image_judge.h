// ImageMagick as the judge of image files the tests write.
#pragma once

#include <string>
#include <vector>

#include "win/win.h"

// Every pixel that `convert FILE txt:-` reports, rows top first; the size in width
// and height.
std::vector<COLORREF> ConvertPixels(const std::string& file, int* width, int* height);
