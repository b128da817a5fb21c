// A commit of several files, as the emulated machine needs it. These three are no
// Windows functions but the machine's seam: on Windows a rename never waits for another
// program, so a Windows build makes BeginFileCommit and EndFileCommit empty and
// HoldFileCommit a console control handler that waits for the commit.
#pragma once

#include "win/types.h"

// Takes what the thread's renames, deletions and opens of `files` will need from other
// programs of the machine: the gate of each file there (in one order for every
// program; a name that holds no file has none), then the machine's lock. It waits as
// any file call waits, saying after two seconds what it waits for, and a console signal
// meanwhile ends the program as anywhere else. Until EndFileCommit no file call of the
// thread waits for another program: one that meets another program's gate fails with 32
// (ERROR_SHARING_VIOLATION). Fails (FALSE) with the code of the machine's lock when it
// cannot be had, 87 inside another commit of the thread; nothing is held then.
BOOL WINAPI BeginFileCommit(const LPCSTR* files, DWORD count);
// Holds the console's end off until EndFileCommit: every Ctrl+C, closed console and
// SIGTERM meanwhile is kept, however many, and served once the commit ends. Returns
// only when no end is under way: one that began before ends the program. Nothing
// without a commit.
void WINAPI HoldFileCommit();
// Lets go of what BeginFileCommit took, then serves the signals HoldFileCommit kept.
// Nothing without a commit.
void WINAPI EndFileCommit();
