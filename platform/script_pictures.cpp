// The pictures the dialog script asks for (`picture "NAME"`): the user area calls this,
// which brings the picture area into every program without the user area linking it.
#include "winplat/picture.h"

namespace winplat {

bool ScriptPicture(HWND window, const std::string& path) { return SavePng(window, path); }

}  // namespace winplat
