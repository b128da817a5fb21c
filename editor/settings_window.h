// The settings window of a RootEvaluator: the top-level window (kind 0) with the
// Configuration and Query tabs, OK, Cancel and a size grip, or an entry dialog (kind 1)
// showing one list entry's page. Both run SettingsDialogProc with the root as DWLP_USER.
#pragma once

#include <cstdint>

#include "VoRarEzu/containers/datavect.h"
#include "evaluators/root_evaluator.h"
#include "win/win.h"

// The minimum tracking size of both kinds; wider where a member page of the window
// needs it (RequiredWindowWidth), higher where a list page does (RequiredWindowHeight).
inline constexpr int kSettingsMinWidth = 500;
inline constexpr int kSettingsMinHeight = 240;
// The default push-button id; no control has it, so Enter arrives as this command.
inline constexpr WORD kEnterCommand = 8;

// The window's template bytes for the root's kind and title.
datavect<BYTE> BuildSettingsTemplate(const RootEvaluator& root);
INT_PTR CALLBACK SettingsDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The root stored in a window's DWLP_USER (null before WM_INITDIALOG).
RootEvaluator* RootOfWindow(HWND window);
// At WM_INITDIALOG: stores the root given as lParam in DWLP_USER and returns it; throws
// CryptoPP::InvalidArgument when there is none.
RootEvaluator& AttachRoot(HWND window, LPARAM lParam);
// A modeless dialog of the template, its procedure getting the root; throws
// CryptoPP::OS_Error "CreateDialogIndirectParam call failed".
HWND CreateRootDialog(RootEvaluator& root, const datavect<BYTE>& bytes, HWND parent, DLGPROC procedure);

// Deletes the tree and has the owner (top-level) or the entry build its pages.
void BuildPages(RootEvaluator& root);
// An entry dialog's first size, from its page or the saved size, centred.
void SetInitialSize(RootEvaluator& root);
// The name the window's size is saved under: "Settings", or the entry's context name.
CodePageText WindowSizeName(const RootEvaluator& root);
// CreateFontIndirectA of the face in DEFAULT_CHARSET; throws CryptoPP::OS_Error "Error
// creating font" (CreateFontIndirect).
HFONT CreateEditorFont(const char* face, LONG height, LONG weight, bool underline);
// Both fonts of the dialogs: "MS Shell Dlg 2" from Windows 2000 on, else "MS Shell Dlg".
const char* ShellDialogFace();
