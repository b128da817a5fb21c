// kernel32: the program's own resources, from the table winplat-rc made for it.
#pragma once

#include "win/types.h"

// A numeric resource id or type in the place of a name.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)

#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)
#define RT_MANIFEST MAKEINTRESOURCEA(24)

// A resource of the main module (`module` NULL) by id or name and by type ("BINARY",
// RT_DIALOG; names compare without case, "#130" is the number 130). Fails (NULL) with
// 1813 for a type the program lacks, 1814 for a name or id it lacks under the type,
// 1812 for another module.
HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
// The resource's data handle; fails (NULL) with 6 for a handle FindResourceA did not give.
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
// The resource's bytes, valid for the life of the process (also for an empty one);
// fails (NULL) with 6.
LPVOID WINAPI LockResource(HGLOBAL data);
// The resource's size in bytes: 0 for an empty one, and with 6 for a bad handle.
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
