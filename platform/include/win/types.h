// Windows integer, character, handle and structure types at their Windows widths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#define WINAPI
#define CALLBACK
#define APIENTRY
#define WINAPIV

// Wide literals: u"..." here, L"..." on Windows.
#define W16(s) u##s

typedef unsigned char BYTE;
typedef unsigned short WORD;
// Fixed-width types keep DWORD, UINT, ULONG and LONG at 32 bits even where the host's long is 64
// bits, so structures built from them keep their Windows sizes.
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef int32_t INT;
typedef int32_t BOOL;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef short SHORT;
typedef unsigned short USHORT;
// WCHAR is a 16-bit UTF-16 unit, matching the u"..." literals W16 makes, not the host's wchar_t.
typedef char16_t WCHAR;
typedef BYTE BOOLEAN;
typedef void VOID;

typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
// WPARAM, LPARAM and LRESULT follow the pointer width, so a pointer fits in an LPARAM and a
// result.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* PVOID;
typedef BYTE* LPBYTE;
typedef BYTE* PBYTE;
typedef DWORD* LPDWORD;
typedef DWORD* PDWORD;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef ULONG* PULONG;
typedef BOOL* LPBOOL;

typedef std::basic_string<WCHAR> WString;

// Handles: distinct opaque types, so that the compiler catches mix-ups.
typedef void* HANDLE;
// For example, WINPLAT_DECLARE_HANDLE(HWND) declares struct HWND__ and makes HWND an HWND__*, so
// an HDC cannot be passed where an HWND is wanted.
#define WINPLAT_DECLARE_HANDLE(name) \
  struct name##__ {                  \
    int unused;                      \
  };                                 \
  typedef struct name##__* name
WINPLAT_DECLARE_HANDLE(HINSTANCE);
WINPLAT_DECLARE_HANDLE(HWND);
WINPLAT_DECLARE_HANDLE(HKEY);
WINPLAT_DECLARE_HANDLE(HDC);
WINPLAT_DECLARE_HANDLE(HLOCAL);
WINPLAT_DECLARE_HANDLE(HRSRC);
WINPLAT_DECLARE_HANDLE(HGLOBAL);
// HMODULE is the same type as HINSTANCE, so the two convert without a cast.
typedef HINSTANCE HMODULE;
typedef HKEY* PHKEY;

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260
// The -1 goes through LONG_PTR so that every bit of the pointer is set, which keeps it apart from
// a null handle.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

// COM-style results, also kept as error codes by non-COM code.
typedef LONG HRESULT;
// Failures have the high bit set; 0x8007xxxx carries a Windows error in the low 16 bits, so
// E_INVALIDARG is error 87 (0x57).
#define E_NOTIMPL (static_cast<HRESULT>(0x80004001u))
#define E_FAIL (static_cast<HRESULT>(0x80004005u))
#define E_UNEXPECTED (static_cast<HRESULT>(0x8000FFFFu))
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057u))

typedef struct _GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
} GUID;

// One 64-bit count split into halves, low half first: the value is (dwHighDateTime << 32) |
// dwLowDateTime.
typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *LPFILETIME, *PFILETIME;

typedef struct _SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME, *PSYSTEMTIME;

#define MAX_LEADBYTES 12
#define MAX_DEFAULTCHAR 2
typedef struct _cpinfo {
  UINT MaxCharSize;
  BYTE DefaultChar[MAX_DEFAULTCHAR];
  BYTE LeadByte[MAX_LEADBYTES];
} CPINFO, *LPCPINFO;

#define EXCEPTION_MAXIMUM_PARAMETERS 15
typedef struct _EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  struct _EXCEPTION_RECORD* ExceptionRecord;
  PVOID ExceptionAddress;
  DWORD NumberParameters;
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
} EXCEPTION_RECORD, *PEXCEPTION_RECORD;

typedef struct _CONTEXT {
  DWORD ContextFlags;
} CONTEXT, *PCONTEXT;

typedef struct _EXCEPTION_POINTERS {
  PEXCEPTION_RECORD ExceptionRecord;
  PCONTEXT ContextRecord;
} EXCEPTION_POINTERS, *PEXCEPTION_POINTERS;

// bInheritHandle decides whether a handle made with these attributes reaches a program started
// with inheritHandles set.
typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;
