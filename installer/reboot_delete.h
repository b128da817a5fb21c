// Deletion at the next start of Windows. NT keeps the schedule in the registry value
// "PendingFileRenameOperations" of the Session Manager (MoveFileExA with
// MOVEFILE_DELAY_UNTIL_REBOOT), Windows 9x in the section [Rename] of WININIT.INI
// ("NUL=" and the short path). Neither function throws; paths are narrow text in the
// ANSI code page.
#pragma once

#include <string>

// Schedules the deletion of a file or an empty folder (a folder that still holds files
// then is removed only if it is empty by that time). True when it is scheduled, on 9x
// also when it already was; on failure the last error says why (111 when the 9x
// section would reach 32,767 bytes).
bool ScheduleDeleteOnReboot(const std::string& path);

// Whether a deletion of the path is scheduled, compared as ClearPendingDelete does; false
// also when the schedule cannot be read.
bool IsDeletionPending(const std::string& path);

// Removes every scheduled deletion of the path, comparing short (8.3) forms without
// regard to case; renames are left alone. True when one was found and removed; false
// otherwise, also on every failure (a path that does not exist has no short form).
bool ClearPendingDelete(const std::string& path);
// Takes back what ScheduleDeleteOnReboot scheduled for a path the run made, as
// ClearPendingDelete does; on NT also once nothing is at the path (scheduled before it
// was made, or removed since), comparing full paths with the scheduled sources where
// nothing is either. A list it leaves empty goes, as it was before anything was
// scheduled.
bool TakeBackDeleteOnReboot(const std::string& path);
