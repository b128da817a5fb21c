/*
 * Collects what winplat finds wrong in a window's picture as text lines. Under WINPLAT_KEEP_ROOT
 * it first saves the picture below the machine root.
 */
#include "testing/picture_faults.h"

#include <cstdlib>
#include <filesystem>

#include "winplat/machine.h"
#include "winplat/picture.h"

namespace qtest {

std::vector<std::string> PictureFaults(HWND window, const std::string& name) {
  std::vector<std::string> faults;
  if (std::getenv("WINPLAT_KEEP_ROOT") != nullptr) {
    const std::string folder = winplat::RootFile("pictures");
    std::error_code error;
    // The error_code form means a folder that cannot be made throws nothing; SavePng then fails,
    // and that is reported as a fault.
    std::filesystem::create_directories(folder, error);
    if (!winplat::SavePng(window, folder + "/" + name + ".png")) faults.push_back(name + ": no picture");
  }
  for (const winplat::TextOverlap& o : winplat::OverlappingTexts(window))
    faults.push_back(name + ": \"" + o.firstText + "\" over \"" + o.secondText + "\"");
  for (const winplat::ClippedLabel& l : winplat::ClippedLabels(window))
    faults.push_back(name + ": " + std::to_string(l.id) + " \"" + l.text + "\" " + std::to_string(l.measured) + " > " +
                     std::to_string(l.room));
  return faults;
}

std::string FaultLines(const std::vector<std::string>& faults) {
  std::string lines;
  for (const std::string& fault : faults) lines += fault + "\n";
  return lines;
}

}  // namespace qtest
