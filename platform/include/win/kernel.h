// kernel32: errors, processes and modules, code pages, structured exceptions.
#pragma once

#include "win/errors.h"
#include "win/kernel_commit.h"
#include "win/kernel_compare.h"
#include "win/kernel_events.h"
#include "win/kernel_files.h"
#include "win/kernel_fold.h"
#include "win/kernel_folders.h"
#include "win/kernel_identity.h"
#include "win/kernel_memory.h"
#include "win/kernel_messages.h"
#include "win/kernel_modules.h"
#include "win/kernel_process.h"
#include "win/kernel_profile.h"
#include "win/kernel_resources.h"
#include "win/kernel_sync.h"
#include "win/kernel_time.h"
#include "win/kernel_version.h"
#include "win/kernel_volumes.h"
#include "win/types.h"

// Last error, per thread.
DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD code);

// Processes, threads, modules.
DWORD WINAPI GetCurrentProcessId();
DWORD WINAPI GetCurrentThreadId();
[[noreturn]] void WINAPI ExitThread(DWORD exitCode);
[[noreturn]] void WINAPI ExitProcess(UINT exitCode);
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// Console control: Ctrl+C, a closed console, a shutdown. Handlers run on a thread of
// their own, the last added first; when none returns TRUE (and always for the events
// after CTRL_C_EVENT and CTRL_BREAK_EVENT), the process ends as ExitProcess(0xC000013A).
// SetConsoleCtrlHandler(NULL, TRUE) makes the process ignore CTRL_C_EVENT. Removing a
// handler that was not added fails with 87.
#define CTRL_C_EVENT 0
#define CTRL_BREAK_EVENT 1
#define CTRL_CLOSE_EVENT 2
#define CTRL_LOGOFF_EVENT 5
#define CTRL_SHUTDOWN_EVENT 6
typedef BOOL(WINAPI* PHANDLER_ROUTINE)(DWORD ctrlType);
BOOL WINAPI SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);

// Code pages.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF7 65000
#define CP_UTF8 65001
UINT WINAPI GetACP();
UINT WINAPI GetOEMCP();
UINT WINAPI GetConsoleCP();
UINT WINAPI GetConsoleOutputCP();
BOOL WINAPI GetCPInfo(UINT codePage, LPCPINFO info);
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteLength, LPWSTR wide,
                               int wideLength);
int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR multiByte,
                               int multiByteLength, LPCSTR defaultChar, LPBOOL usedDefaultChar);

// number x numerator / denominator through 64 bits, rounded half away from zero; -1 when
// the denominator is 0 or the result does not fit.
int WINAPI MulDiv(int number, int numerator, int denominator);

// Structured exceptions: raised explicitly; see win/crt.h for the translator.
#define EXCEPTION_NONCONTINUABLE 0x1
#define EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define EXCEPTION_DATATYPE_MISALIGNMENT 0x80000002u
#define EXCEPTION_BREAKPOINT 0x80000003u
#define EXCEPTION_SINGLE_STEP 0x80000004u
#define EXCEPTION_ARRAY_BOUNDS_EXCEEDED 0xC000008Cu
#define EXCEPTION_FLT_DENORMAL_OPERAND 0xC000008Du
#define EXCEPTION_FLT_DIVIDE_BY_ZERO 0xC000008Eu
#define EXCEPTION_FLT_INEXACT_RESULT 0xC000008Fu
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090u
#define EXCEPTION_FLT_OVERFLOW 0xC0000091u
#define EXCEPTION_FLT_STACK_CHECK 0xC0000092u
#define EXCEPTION_FLT_UNDERFLOW 0xC0000093u
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094u
#define EXCEPTION_INT_OVERFLOW 0xC0000095u
#define EXCEPTION_PRIV_INSTRUCTION 0xC0000096u
#define EXCEPTION_IN_PAGE_ERROR 0xC0000006u
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Du
#define EXCEPTION_NONCONTINUABLE_EXCEPTION 0xC0000025u
#define EXCEPTION_STACK_OVERFLOW 0xC00000FDu
#define EXCEPTION_INVALID_DISPOSITION 0xC0000026u
#define EXCEPTION_GUARD_PAGE 0x80000001u
#define EXCEPTION_INVALID_HANDLE 0xC0000008u
void WINAPI RaiseException(DWORD code, DWORD flags, DWORD numberOfArguments, const ULONG_PTR* arguments);
