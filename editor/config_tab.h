// The Configuration tab page of a settings window: the navigation tree at the left, a
// splitter, and over the page area the page title, the path label, the description and
// the "Load Defaults" link. Each tree item's lParam is the evaluator whose page it shows.
#pragma once

#include "evaluators/root_evaluator.h"
#include "win/win.h"

// Disabled tree items are drawn in this colour.
inline constexpr COLORREF kDisabledItemColor = RGB(172, 168, 153);
// Pixels the splitter keeps from either edge of the tab page.
inline constexpr int kSplitterMargin = 120;

// Creates the tab page under the root window with `procedure` and the root as parameter.
HWND CreateConfigTab(HWND rootWindow, DLGPROC procedure, RootEvaluator& root);
INT_PTR CALLBACK ConfigTabProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The splitter's window rectangle in the tab page's client coordinates.
RECT GetSplitterRect(const SettingsWindowState& window);
// Tree, header controls and the current page placed by the splitter and the tab size.
void LayoutConfigTab(RootEvaluator& root);
void OnSplitterMoved(RootEvaluator& root);
// The width the window needs so that every member page of its tree fits its rows at
// the splitter's place (a page's scroll bar counted); 0 before the tree is built.
int RequiredWindowWidth(RootEvaluator& root);
// The window's minimum width: kSettingsMinWidth, or more as RequiredWindowWidth says.
int MinimumWindowWidth(RootEvaluator& root);
// The height the window needs so that every list page of its tree shows its header,
// its description, its buttons and ListPage::kMinimumRows rows, at any width down to
// the minimum (the descriptions wrapped as there, the splitter where it is); 0 before
// the tree is built or without list pages.
int RequiredWindowHeight(RootEvaluator& root);
// The height of a page's description wrapped at `width` in the dialog font, as the
// header shows it; 0 for none.
int DescriptionHeight(const SettingsWindowState& window, const WString& text, int width);
// The x of the "Load Defaults" link from the widths of the link, the tree, the title
// and the tab page.
int LoadDefaultsLinkX(int linkWidth, int treeWidth, int titleWidth, int tabWidth);
