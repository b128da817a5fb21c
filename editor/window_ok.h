// What the settings window's OK checks on the whole tree before it sends IDOK, after
// every page's stored values passed: everything saving runs (the owner's
// CheckForSaving), then, when a list still holds an entry handed back out of it, the
// user's word that the settings are to be saved without it.
#pragma once

#include <vector>

#include "evaluators/root_evaluator.h"
#include "win/win.h"

// True when the settings of the window may be saved. A failed check is shown in a
// message box titled as the window (MB_ICONERROR); a waiting entry is asked about in
// one (Yes: save without it; No: back to the window). False leaves the window as it is.
bool ReadyToSave(RootEvaluator& root, HWND window);

// The instruction paths ("server.bindings", "access.winGroups.2.shares") of the lists
// under `node` whose pending entry was handed back out of the list, in tree order;
// `path` is the node's own path.
std::vector<WString> ListsWithWaitingEntries(Evaluator& node, const WString& path = WString());
