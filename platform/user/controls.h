// The window procedures of the standard controls and the dialog class.
#pragma once

#include "win/user.h"

namespace winplat::user {

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The registered spelling of the dialog class.
extern const char* const kDialogClass;
constexpr ATOM kDialogAtom = 0x8002;

}  // namespace winplat::user
