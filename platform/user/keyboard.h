// The profile's keyboard, a US layout: which character a key types.
#pragma once

#include "win/user.h"

namespace winplat::user {

// The character a key types with Shift (and Ctrl) as given; 0 when it types none.
// Letters are upper case with Shift; Ctrl with a letter gives the control character.
char CharOfKey(UINT key, bool shift, bool control);
// The key and the Shift state that type a character; false when no key types it.
bool KeyOfChar(char character, UINT* key, bool* shift);

}  // namespace winplat::user
