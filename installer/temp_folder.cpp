/*
 * Asks GetTempPathA for the temporary folder and grows the buffer until the reported length fits.
 */
#include "installer/temp_folder.h"

#include <vector>

#include "win/win.h"

std::string GetTempFolder() {
  std::vector<char> folder(265);
  for (;;) {
    const DWORD length = GetTempPathA(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0) return "";
    if (length < folder.size()) return std::string(folder.data(), length);
    // When the buffer is too short, the call reports the size it needs.
    folder.resize(length + 1);
  }
}
