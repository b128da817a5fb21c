// Umbrella header: the Windows types and every area the system calls.
#pragma once

#include "win/types.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/user.h"
#include "win/advapi.h"
#include "win/gdi.h"
#include "win/gdi_pixels.h"
#include "win/uxtheme.h"
#include "win/commctrl.h"
#include "win/richedit.h"
#include "win/ole.h"
#include "win/shell.h"
#include "win/ui_types.h"
#include "win/crt.h"
#include "win/dll_version.h"
