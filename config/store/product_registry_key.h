// The server's registry key under HKEY_LOCAL_MACHINE "SOFTWARE\Quarvel\<instance>": opened,
// or created with an access list of its own that admits only Local System and the
// Administrators. Texts are in the ANSI code page.
#pragma once

#include "VoRarEzu/containers/datavect.h"
#include "VoRarEzu/text/text.h"
#include "win/advapi.h"
#include "win/types.h"
#include "zizer/win_security.h"

// A growable list of explicit-access records; a full list grows to twice its capacity
// plus 2 records.
class ExplicitAccessList {
 public:
  // Appends one record; a record that cannot be stored throws WException
  // "ExplicitAccessList: no memory for an access entry".
  ExplicitAccessList& Add(DWORD accessMode, DWORD permissions, DWORD inheritance, const TrusteeEntry& trustee);
  ULONG Count() const { return m_entries.Size(); }
  PEXPLICIT_ACCESS_A Entries() { return m_entries.Begin(); }

 private:
  datavect<EXPLICIT_ACCESS_A> m_entries;
};

// The path of an instance's key: "SOFTWARE\Quarvel" and the instance joined by exactly one "\".
CodePageText ProductKeyPathOf(const CodePageText& instance);

// Opens the instance's key; mode 1 asks query and set access, other modes query access.
// When the open fails, mode 0 throws SystemError("RegOpenKeyEx for <path>", status);
// other modes build the access list (its failures throw WException before any key is
// made), create "SOFTWARE\Quarvel" (default security) and then the instance key
// with the protected two-entry access list (an existing key keeps its own), returning a
// handle with full access. A failed create throws SystemError("RegCreateKeyEx() for
// <path>", status); the security steps throw WException. The caller closes the handle.
HKEY OpenProductRegistryKey(const CodePageText& instance, int mode);
