// Whether the process token holds the Administrators or the Power Users group. A group
// counts only when it is enabled and not held for deny only.
#pragma once

// TokenHasAdministratorsGroup, or `defaultAnswer` when that throws any std::exception.
bool IsAdministrator(bool defaultAnswer);
// TokenHasPowerUsersGroup, or `defaultAnswer` when that throws any std::exception.
bool IsPowerUser(bool defaultAnswer);

// Off Windows NT every user counts as an administrator (and as a power user). The calls
// come by name from "Advapi32.dll" in the system folder. Failures throw InstallError
// ("OpenProcessToken() failed: " and the Windows error text, and the like); running
// out of memory for the group list throws std::bad_alloc ("bad allocation").
bool TokenHasAdministratorsGroup();
bool TokenHasPowerUsersGroup();
