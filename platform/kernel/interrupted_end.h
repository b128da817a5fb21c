// The end of a program that a console signal ends (Ctrl+C, a closed console, SIGTERM).
#pragma once

namespace winplat {

// Ends the process with `exitCode` (Linux keeps its low 8 bits) from the console-signal
// thread, while the program's own threads go on: it waits no longer than a bounded time
// for a lock they may hold, and touches no stdio stream one of them holds (a main thread
// blocked reading a line holds standard input's, one blocked writing to a stalled pipe
// standard output's). When the machine's lock comes within half a second, it writes
// the store changes the process holds and gives back the room it kept in reserves,
// keeping the lock to the end so that no thread changes the machine behind it; without
// the lock it leaves what a kill leaves (the room goes back at the machine's next
// write). Standard output and error are flushed when no thread holds them and they
// take bytes. Whatever it still waits for a second after its start, the process ends
// then. A process that has not used its machine yet touches none.
[[noreturn]] void EndInterruptedProcess(unsigned exitCode);

}  // namespace winplat
