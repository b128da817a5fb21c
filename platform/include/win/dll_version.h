// The version record that system DLLs report through their DllGetVersion export.
#pragma once

#include "win/types.h"

typedef struct _DllVersionInfo {
  DWORD cbSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformID;
} DLLVERSIONINFO;

// The signature of DllGetVersion: S_OK (0) when the record's size is known.
typedef LONG(WINAPI* DLLGETVERSIONPROC)(DLLVERSIONINFO* info);

static_assert(sizeof(DLLVERSIONINFO) == 20, "DLLVERSIONINFO has the Windows layout");
