// Bitmaps from BMP files: CreateDIBitmap gives the pixels Pillow reads from the same
// files (1, 8 and 24 bits written by Pillow, 4 bits by struct); 16 and 32 bits give null.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "testing/judges.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/draw.h"
#include "winplat/testing.h"

namespace dib_test {

namespace {

using winplat::testing::FreshMachine;

// One image as the script reports it. Pixels are stored row by row, top first, so pixel (x, y)
// sits at index y * width + x.
struct Sample {
  std::string name;
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;  // rows top first
};

// Runs bmp_samples.py on the folder, which writes the BMP files there and prints one line per
// file: name, width, height, then one r,g,b triple per pixel. Each line becomes a Sample in the
// order printed.
std::vector<Sample> WriteSamples(const std::string& folder) {
  std::istringstream lines(qtest::Shell(qtest::PythonCommand("bmp_samples.py") + " " + qtest::Quote(folder)));
  std::vector<Sample> samples;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    Sample s;
    fields >> s.name >> s.width >> s.height;
    std::string rgb;
    while (fields >> rgb) {
      int r = 0, g = 0, b = 0;
      // A triple that does not parse leaves its missing parts at 0, giving black for those
      // components.
      std::sscanf(rgb.c_str(), "%d,%d,%d", &r, &g, &b);
      s.pixels.push_back(RGB(r, g, b));
    }
    samples.push_back(s);
  }
  return samples;
}

// The file's headers handed to CreateDIBitmap as a BMP reader does, from an aligned copy
// of what follows the file header.
HBITMAP FromFile(const std::string& bytes) {
  BITMAPFILEHEADER file;
  // Input shorter than the file header plus an info header gives null without calling
  // CreateDIBitmap.
  if (bytes.size() < sizeof file + sizeof(BITMAPINFOHEADER)) return nullptr;
  std::memcpy(&file, bytes.data(), sizeof file);
  // The bytes after the file header are copied into DWORDs, rounded up, so the info header cast
  // below is 4-byte aligned. For example, 56 remaining bytes take 14 DWORDs and 57 take 15.
  std::vector<DWORD> rest((bytes.size() - sizeof file + 3) / 4);
  std::memcpy(rest.data(), bytes.data() + sizeof file, bytes.size() - sizeof file);
  const auto* info = reinterpret_cast<const BITMAPINFO*>(rest.data());
  // bfOffBits counts from the start of the file, so the file header's size is subtracted to find
  // the pixels inside rest.
  const auto* bits = reinterpret_cast<const BYTE*>(rest.data()) + (file.bfOffBits - sizeof file);
  // The screen DC serves only as the reference for the new bitmap and is released before
  // returning.
  HDC screen = GetDC(nullptr);
  HBITMAP made = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return made;
}

TEST(GdiDib, BitmapsFromBmpFilesShowWhatPillowReads) {
  FreshMachine machine;
  qtest::TempDir folder("bmp");
  const std::vector<Sample> samples = WriteSamples(folder.Path());
  // Six files are expected. The two named below are the ones that must be refused.
  ASSERT_EQ(samples.size(), 6u);
  for (const Sample& s : samples) {
    const std::string bytes = qtest::ReadFile(folder.File(s.name));
    HBITMAP bitmap = FromFile(bytes);
    if (s.name == "sixteen.bmp" || s.name == "rgba.bmp") {
      EXPECT_EQ(bitmap, nullptr) << s.name;
      // The refusal itself sets the last error; nothing in this loop resets it first.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
      continue;
    }
    ASSERT_NE(bitmap, nullptr) << s.name;
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, s.width);
    EXPECT_EQ(info.bmHeight, s.height);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Every mismatching pixel is counted, but only the first three are reported, because wrong++ <
    // 3 is true only while wrong is 0, 1 or 2. The check after the loops still fails on any count.
    int wrong = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        const COLORREF expected = s.pixels[static_cast<size_t>(y * s.width + x)];
        if (GetPixel(dc, x, y) != expected && wrong++ < 3)
          ADD_FAILURE() << s.name << " at " << x << "," << y << ": " << std::hex << GetPixel(dc, x, y) << " not "
                        << expected;
      }
    EXPECT_EQ(wrong, 0) << s.name;
    // The previous bitmap goes back into the DC before DC and bitmap are deleted, so the bitmap is
    // no longer selected when it is destroyed.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
}

TEST(GdiDib, TopDownRowsUninitialisedBitmapsAndRefusals) {
  FreshMachine machine;
  // Two rows of a 2 x 2 24-bit image, top-down: red green / blue white.
  struct {
    BITMAPINFOHEADER header;
    // Each row holds two pixels of blue, green and red bytes (6 bytes) plus 2 bytes of padding to
    // a 4-byte boundary. The height of -2 makes the first row the top one.
    BYTE rows[16];
  } dib{{sizeof(BITMAPINFOHEADER), 2, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0},
        {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}};
  // The header is the first member, and a 24-bit image has no colour table, so the header alone
  // can stand as the BITMAPINFO.
  const auto* info = reinterpret_cast<const BITMAPINFO*>(&dib.header);
  HBITMAP bitmap = CreateDIBitmap(nullptr, &dib.header, CBM_INIT, dib.rows, info, DIB_RGB_COLORS);
  ASSERT_NE(bitmap, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  // Without CBM_INIT, the bits and info arguments may be null; the bitmap takes only its size from
  // the header.
  bitmap = CreateDIBitmap(nullptr, &dib.header, 0, nullptr, nullptr, DIB_RGB_COLORS);
  ASSERT_NE(bitmap, nullptr) << "no CBM_INIT: a black bitmap of the size";
  old = SelectObject(dc, bitmap);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 0));
  SelectObject(dc, old);
  DeleteObject(bitmap);

  // Each header below differs from an accepted one in the field its name gives, and each must give
  // null with its error.
  struct Refusal {
    const char* what;
    BITMAPINFOHEADER header;
    DWORD init;
    UINT usage;
    DWORD error;
  } refusals[] = {
      {"32 bits", {40, 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, CBM_INIT, DIB_RGB_COLORS, ERROR_INVALID_PARAMETER},
      {"2 bits", {40, 2, 2, 1, 2, BI_RGB, 0, 0, 0, 0, 0}, CBM_INIT, DIB_RGB_COLORS, ERROR_INVALID_PARAMETER},
      {"run-length",
       {40, 2, 2, 1, 8, 1 /* BI_RLE8 */, 0, 0, 0, 0, 0},
       CBM_INIT,
       DIB_RGB_COLORS,
       ERROR_INVALID_PARAMETER},
      {"palette indexes",
       {40, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0},
       CBM_INIT,
       1 /* DIB_PAL_COLORS */,
       ERROR_INVALID_PARAMETER},
      {"no width", {40, 0, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, CBM_INIT, DIB_RGB_COLORS, ERROR_INVALID_PARAMETER},
      {"too high", {40, 2, 20000, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, CBM_INIT, DIB_RGB_COLORS, ERROR_INVALID_PARAMETER},
      {"core header", {12, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, CBM_INIT, DIB_RGB_COLORS, ERROR_INVALID_PARAMETER},
      {"more colours than the depth has",
       {40, 2, 2, 1, 1, BI_RGB, 0, 0, 0, 3, 0},
       CBM_INIT,
       DIB_RGB_COLORS,
       ERROR_INVALID_PARAMETER},
  };
  // The error is cleared before each call so a code left by an earlier refusal cannot make a case
  // pass.
  for (const Refusal& r : refusals) {
    SetLastError(0);
    // None of these headers has a colour table after it, so the cast gives a BITMAPINFO with only
    // a header.
    const auto* as_info = reinterpret_cast<const BITMAPINFO*>(&r.header);
    EXPECT_EQ(CreateDIBitmap(nullptr, &r.header, r.init, dib.rows, as_info, r.usage), nullptr) << r.what;
    EXPECT_EQ(GetLastError(), r.error) << r.what;
  }
  // CBM_INIT promises pixel bits, so passing none is refused.
  EXPECT_EQ(CreateDIBitmap(nullptr, &dib.header, CBM_INIT, nullptr, info, DIB_RGB_COLORS), nullptr)
      << "CBM_INIT without bits";
  EXPECT_EQ(CreateDIBitmap(dc, nullptr, 0, nullptr, nullptr, DIB_RGB_COLORS), nullptr);
  DeleteDC(dc);
  // dc was deleted on the line before, so using it as the reference must fail with
  // ERROR_INVALID_HANDLE.
  EXPECT_EQ(CreateDIBitmap(dc, &dib.header, 0, nullptr, nullptr, DIB_RGB_COLORS), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Every bitmap made in this test was deleted, so no GDI object may remain live.
  EXPECT_EQ(winplat::LiveGdiObjectCount(), 0u);
}

}  // namespace

}  // namespace dib_test
