// The dialog lines of UI scripts: `dialog "<caption>": action; action ...`, from
// Ui().RunScript and then ROOT/ui-script.txt.
#pragma once

#include <string>

#include "win/user.h"

namespace winplat::user {

// Runs the first unused dialog line for the caption on the dialog; false when none
// is left.
bool RunDialogScript(HWND dialog, const std::string& caption);

}  // namespace winplat::user
