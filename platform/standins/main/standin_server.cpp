// The server stand-in as a Linux program of the machine.
#include "winplat/programs.h"

int main() { winplat::RunStandinMain("server"); }
