// The Query tab page of the top-level settings window: a console for the settings
// language. A line typed into the input runs as an instruction against the owner, or,
// when its first word is "q", as a query; the line and its answer or error go to the
// results pane. Up and Down recall earlier lines.
#pragma once

#include <string>

#include "evaluators/root_evaluator.h"
#include "win/win.h"

// The colour of an error (and of an answer that is no result).
inline constexpr COLORREF kQueryErrorColor = RGB(255, 50, 0);

HWND CreateQueryTab(HWND rootWindow, DLGPROC procedure, RootEvaluator& root);
INT_PTR CALLBACK QueryTabProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK QueryInputProc(HWND input, UINT message, WPARAM wParam, LPARAM lParam);
// Appends text (ANSI code page) to the results pane in the colour, bold or not, and
// scrolls to the end.
void AppendResult(const SettingsWindowState& window, const std::string& text, COLORREF color, bool bold);
// Runs one entered line: the echo, the answer or error, the history.
void RunQueryLine(RootEvaluator& root, const WString& line);
