// Ctrl+C and a closed console end a program of the machine through ExitProcess.
#pragma once

namespace winplat {

// From now on SIGINT (Ctrl+C), SIGHUP (the console closed) and SIGTERM end this process
// as the console's default handler does, with STATUS_CONTROL_C_EXIT: on a thread of its
// own, the handlers of SetConsoleCtrlHandler run first, then EndInterruptedProcess, which
// writes what the process holds of the machine and gives back its room when the
// machine's lock comes in time, and ends the process within a second whatever its
// threads do. A signal ignored when this is called stays ignored; a second one while the
// end is under way, or one in a child forked without exec, ends the process as the
// signal's default does. Once per process; process.cpp calls it at program start.
void EndOnConsoleSignals();

// From HoldConsoleEnd to the matching ReleaseConsoleEnd (holds of several threads
// count), the signals above are only kept, however many come: no end starts and no
// default action ends the process. ReleaseConsoleEnd of the last hold serves each kind
// kept once, as if it came then. HoldConsoleEnd does not return while an end is under
// way: that end ends the process (within its second), so held work never begins.
// For a stretch that waits on nothing another program holds.
void HoldConsoleEnd();
void ReleaseConsoleEnd();

}  // namespace winplat
