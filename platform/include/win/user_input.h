// user32: focus, activation, capture, the keyboard and mouse state, hooks and
// accelerators. Input itself comes only from tests (winplat/ui.h).
#pragma once

#include "win/types.h"
#include "win/ui_types.h"
#include "win/user_messages.h"
#include "win/user_windows.h"

WINPLAT_DECLARE_HANDLE(HHOOK);
WINPLAT_DECLARE_HANDLE(HACCEL);

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

// Mouse message key flags.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

// The wheel: WM_MOUSEWHEEL's delta for one notch (positive away from the user), and
// the signed delta and the key flags of its wParam.
#define WHEEL_DELTA 120
#define GET_WHEEL_DELTA_WPARAM(wParam) (static_cast<short>(HIWORD(wParam)))
#define GET_KEYSTATE_WPARAM(wParam) (LOWORD(wParam))

// Focus and activation: SetFocus sends WM_KILLFOCUS to the old and WM_SETFOCUS to the
// new window, activating its top-level window first; it returns the old focus.
HWND WINAPI SetFocus(HWND window);
HWND WINAPI GetFocus();
HWND WINAPI SetActiveWindow(HWND window);
HWND WINAPI GetActiveWindow();
BOOL WINAPI SetForegroundWindow(HWND window);
HWND WINAPI GetForegroundWindow();
// Returns whether the window was disabled before; disabling the focus window (or an
// ancestor of it) takes the focus away.
BOOL WINAPI EnableWindow(HWND window, BOOL enable);
BOOL WINAPI IsWindowEnabled(HWND window);

// Capture: mouse messages go to the capture window wherever the pointer is.
HWND WINAPI SetCapture(HWND window);
BOOL WINAPI ReleaseCapture();
HWND WINAPI GetCapture();

// The keyboard as the thread last read it: bit 15 while down, bit 0 toggled.
SHORT WINAPI GetKeyState(int key);
SHORT WINAPI GetAsyncKeyState(int key);

// The pointer and the cursor shape.
BOOL WINAPI GetCursorPos(LPPOINT point);
HCURSOR WINAPI SetCursor(HCURSOR cursor);
HCURSOR WINAPI GetCursor();

#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
#define TME_CANCEL 0x80000000
#define HOVER_DEFAULT 0xFFFFFFFF
typedef struct tagTRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
} TRACKMOUSEEVENT, *LPTRACKMOUSEEVENT;
// TME_LEAVE: WM_MOUSELEAVE once the pointer leaves the window.
BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT track);

// Hooks of the calling thread: WH_GETMESSAGE inside GetMessageA and
// PeekMessageA(PM_REMOVE), WH_MSGFILTER inside dialog loops (MSGF_DIALOGBOX). Other
// kinds and other threads fail with 1426; newest first.
#define WH_MSGFILTER (-1)
#define WH_GETMESSAGE 3
#define HC_ACTION 0
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
HHOOK WINAPI SetWindowsHookExA(int kind, HOOKPROC procedure, HINSTANCE module, DWORD threadId);
LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
BOOL WINAPI UnhookWindowsHookEx(HHOOK hook);
BOOL WINAPI CallMsgFilterA(LPMSG message, int code);

// Accelerators. An entry with FVIRTKEY matches a virtual key with its FSHIFT,
// FCONTROL and FALT state; one without matches a character exactly: WM_CHAR, or
// WM_SYSCHAR when it has FALT. A match sends WM_COMMAND (cmd, 1) with lParam 0.
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10
typedef struct tagACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
} ACCEL, *LPACCEL;
HACCEL WINAPI CreateAcceleratorTableA(LPACCEL entries, int count);
BOOL WINAPI DestroyAcceleratorTable(HACCEL table);
int WINAPI TranslateAcceleratorA(HWND window, HACCEL table, LPMSG message);
