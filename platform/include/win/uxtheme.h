// uxtheme: the theme calls exist only as exports of "uxtheme.dll", which programs look
// up by name (the library is missing before Windows XP).
#pragma once

#include "win/types.h"

typedef HANDLE HTHEME;

// EnableThemeDialogTexture.
#define ETDT_DISABLE 0x00000001
#define ETDT_ENABLE 0x00000002
#define ETDT_USETABTEXTURE 0x00000004
#define ETDT_ENABLETAB (ETDT_ENABLE | ETDT_USETABTEXTURE)
