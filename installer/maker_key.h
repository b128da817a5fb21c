// The maker's registry key, HKEY_LOCAL_MACHINE\SOFTWARE\Quarvel.
#pragma once

// Prints "Creating Quarvel registry key" and creates the key; on Windows NT a key that
// existed already gets the access list of HKEY_LOCAL_MACHINE\SOFTWARE (a new one keeps
// what it inherited). Never throws for a failure: it reports it and either goes on
// (unattended with -force as an administrator; interactive when the administrator
// answers Yes) or ends the run with exit code 106 (SilentExit).
void CreateMakerRegistryKey();
