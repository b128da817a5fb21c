// Work that the console's end (Ctrl+C, a closed console, a shutdown) may not cut in two.
#pragma once

// While one lives, the process's end on a console event waits for it: the console
// control handler of this file, added before the program starts and so asked after
// every handler the program adds, waits until no hold lives and then lets the end go
// on (it takes no event). Once an end is under way, a new hold waits there for the
// end, which ends the process: work that has not begun is not begun (a hold inside
// another of its thread does not wait). Holds of several threads live at once; a hold
// neither takes nor waits for a lock of the machine.
class ConsoleEndHold {
 public:
  ConsoleEndHold();
  ~ConsoleEndHold();
  ConsoleEndHold(const ConsoleEndHold&) = delete;
  ConsoleEndHold& operator=(const ConsoleEndHold&) = delete;
};
