// What a picture of a window shows wrong (winplat/picture.h), as lines a test compares
// with what it allows.
#pragma once

#include <string>
#include <vector>

#include "win/win.h"

namespace qtest {

// The faults of the picture of a window: "<name>: \"A\" over \"B\"" for texts over
// other texts, "<name>: <id> \"text\" <measured> > <room>" for labels their control
// cuts. With WINPLAT_KEEP_ROOT set (the machine kept for a look) the picture is saved as
// "<machine root>/pictures/<name>.png" too, and one that cannot be saved is a fault.
std::vector<std::string> PictureFaults(HWND window, const std::string& name);

// Faults one a line, for a test's message.
std::string FaultLines(const std::vector<std::string>& faults);

}  // namespace qtest
