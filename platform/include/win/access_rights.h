// The generic access rights, shared by the file calls (kernel) and the registry and
// security calls (advapi).
#pragma once

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_ALL 0x10000000u
